#pragma once

#include <string_view>

namespace brindova {

// Set for the own process before any slot browser exists, replacing any
// inherited value, so that every browser starts with these switches.
inline constexpr std::string_view BROWSER_ARGUMENTS_VARIABLE = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
inline constexpr std::string_view ADDITIONAL_BROWSER_ARGUMENTS =
    "--disable-background-timer-throttling --disable-renderer-backgrounding "
    "--disable-backgrounding-occluded-windows --disable-features=CalculateNativeWinOcclusion";

}  // namespace brindova
