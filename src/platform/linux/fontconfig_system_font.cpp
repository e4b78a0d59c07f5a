/*
 * Finds the file of a regular, upright interface font by loading the system's font configuration
 * and asking it for each wanted family in order, returning the first match that really is that
 * family and holds every required character. Nothing is returned when the configuration cannot be
 * loaded or no family qualifies.
 */
#include "platform/system_font.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <memory>
#include <string_view>

namespace brindova::platform {
namespace {

// Families wanted, best first. Fontconfig always answers with some font, so
// a match only counts when it is the family asked for.
constexpr std::array<std::string_view, 2> FAMILIES{"DejaVu Sans", "Noto Sans"};

// Characters of the interface's texts that a font must hold.
constexpr std::array<FcChar32, 6> REQUIRED{0x00E3, 0x00E7, 0x00F5, 0x00E9, 0x00ED, 0x00D7};

// The deleters let the configuration and every pattern be destroyed on each early return.
struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDeleter>;
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

const FcChar8* fc_text(std::string_view text) { return reinterpret_cast<const FcChar8*>(text.data()); }

// The pattern gets the configuration's and the default substitutions, which fill in what was not
// asked for, before the best match is taken.
std::optional<std::filesystem::path> match_family(FcConfig* config, std::string_view family) {
    PatternPtr pattern(FcPatternCreate());
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern.get(), FC_FAMILY, fc_text(family));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(config, pattern.get(), &result));
    if (!match || result != FcResultMatch) return std::nullopt;

    FcChar8* matched_family = nullptr;
    // A match of another family, which fontconfig gives when the one asked for is absent, is
    // rejected so that the next family is tried.
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &matched_family) != FcResultMatch ||
        family != reinterpret_cast<const char*>(matched_family)) {
        return std::nullopt;
    }
    FcCharSet* characters = nullptr;
    // The character set points into the match and is used only while the match lives.
    if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &characters) != FcResultMatch) return std::nullopt;
    for (FcChar32 c : REQUIRED) {
        if (!FcCharSetHasChar(characters, c)) return std::nullopt;
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    // The file name points into the match, so it is copied into the path before the match is
    // destroyed on return.
    return std::filesystem::path(reinterpret_cast<const char*>(file));
}

}  // namespace

std::optional<std::filesystem::path> interface_font_path() {
    // A fresh configuration is loaded at each call and destroyed when the call returns.
    ConfigPtr config(FcInitLoadConfigAndFonts());
    if (!config) return std::nullopt;
    for (std::string_view family : FAMILIES) {
        if (auto path = match_family(config.get(), family)) return path;
    }
    return std::nullopt;
}

}  // namespace brindova::platform
