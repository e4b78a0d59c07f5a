#include "webview_manager/slot_bounds.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace brindova {
namespace {

// Rounds and clamps in double, where every 32-bit integer is exact, so the
// final conversion can never overflow.
template <class Int>
Int rounded_saturated(float value, Int nan_value, double lowest) {
    if (std::isnan(value)) return nan_value;
    double whole = std::round(static_cast<double>(value));
    if (whole < lowest) whole = lowest;
    const double highest = static_cast<double>(std::numeric_limits<Int>::max());
    if (whole > highest) whole = highest;
    return static_cast<Int>(whole);
}

}  // namespace

platform::LogicalBounds whole_bounds(const LogicalRect& rect) {
    constexpr double int_lowest = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    return platform::LogicalBounds{
        rounded_saturated<std::int32_t>(rect.x, 0, int_lowest),
        rounded_saturated<std::int32_t>(rect.y, 0, int_lowest),
        rounded_saturated<std::uint32_t>(rect.width, 1, 1.0),
        rounded_saturated<std::uint32_t>(rect.height, 1, 1.0),
    };
}

}  // namespace brindova
