/*
 * Checks the updater's version handling. parse_version turns a tag text into a Version, or nullopt
 * when it refuses the text. is_newer orders two parsed versions, and version_text writes one back
 * as major.minor.patch. The last test requires that the build's APP_VERSION survives a parse and a
 * print unchanged.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "updater/app_version.h"
#include "updater/version.h"

namespace brindova::updater {
namespace {

// One row of the parse table: an input text and the Version it must give, or nullopt when it must
// be refused.
struct ParseCase {
    std::string text;
    std::optional<Version> expected;
};

TEST(ParseVersion, ReadsTagTexts) {
    // The rows show these rules. Surrounding whitespace, including non-ASCII spaces, and any run
    // of v or V before the first digit are skipped. At least two numeric parts are needed, and a
    // missing patch becomes 0. Text after the third number is ignored, and leading zeros are
    // dropped. Each part must fit in 64 bits, so 18446744073709551615 passes and one more fails. A
    // non-ASCII digit is refused.
    const ParseCase cases[] = {
        {"0.1.6", Version{0, 1, 6}},
        {"  v1.2 \t", Version{1, 2, 0}},
        {"\xC2\xA0v1.2\xE3\x80\x80", Version{1, 2, 0}},  // no-break and ideographic space
        {"V2.0.1-beta.3", Version{2, 0, 1}},
        {"1.4.0+build.7", Version{1, 4, 0}},
        {"01.002.0003", Version{1, 2, 3}},
        {"1.2.3.4", Version{1, 2, 3}},
        {"1.2.3.x", Version{1, 2, 3}},
        {"vV2.0", Version{2, 0, 0}},
        {"0.1.7-beta.1", Version{0, 1, 7}},
        {"18446744073709551615.0", Version{18446744073709551615ULL, 0, 0}},
        {"v1", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.", std::nullopt},
        {"1.2.x", std::nullopt},
        {"release-1.2.3", std::nullopt},
        {"1. 2", std::nullopt},
        {"", std::nullopt},
        {"v", std::nullopt},
        {"latest", std::nullopt},
        {"v1.v2", std::nullopt},
        {"1.+2", std::nullopt},
        {"99999999999999999999.0.0", std::nullopt},
        {"1.99999999999999999999", std::nullopt},
        {"18446744073709551616.0", std::nullopt},
        {" 1.2 .3", std::nullopt},
        {"1.-2", std::nullopt},
        {"x1.2", std::nullopt},
        {"\xD9\xA1.2", std::nullopt},  // Arabic-Indic digit one
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parse_version(c.text), c.expected) << "text: \"" << c.text << "\"";
    }
}

TEST(VersionOrder, ComparesNumbersMajorFirst) {
    struct OrderCase {
        std::string a;
        std::string b;
        bool a_newer;
    };
    // "1.0" and "1.0.0" are not newer in either direction, because a missing patch counts as 0.
    // "0.1.10" beats "0.1.9" because the parts compare as numbers, not as text.
    const OrderCase cases[] = {
        {"0.1.10", "0.1.9", true},  {"0.1.9", "0.1.10", false}, {"1.0", "1.0.0", false},
        {"1.0.0", "1.0", false},    {"0.2.0", "0.1.99", true},  {"1.0.0", "0.99.99", true},
    };
    for (const OrderCase& c : cases) {
        const auto a = parse_version(c.a);
        const auto b = parse_version(c.b);
        // A pair that does not parse must be expected as not newer.
        if (!a || !b) {
            EXPECT_FALSE(c.a_newer) << c.a << " vs " << c.b;
            continue;
        }
        EXPECT_EQ(is_newer(*a, *b), c.a_newer) << c.a << " vs " << c.b;
    }
}

TEST(VersionText, DropsWhatParsingIgnored) {
    // The pre-release suffix and the v are lost, a missing patch prints as 0, and leading zeros
    // vanish, so the text printed can differ from the tag.
    EXPECT_EQ(version_text(*parse_version("v0.2.0-rc.1")), "0.2.0");
    EXPECT_EQ(version_text(*parse_version("v0.2")), "0.2.0");
    EXPECT_EQ(version_text(*parse_version("007.010.000")), "7.10.0");
}

// Release tags are compared with the running version and the title shows
// it: whatever the build sets, it must be a plain "major.minor.patch".
TEST(AppVersion, IsAPlainReleaseVersion) {
    const std::optional<Version> running = parse_version(APP_VERSION);
    ASSERT_TRUE(running) << APP_VERSION;
    // The round trip fails for texts such as "v1.2" or "1.2.3-rc", which parse but print
    // differently.
    EXPECT_EQ(version_text(*running), APP_VERSION);
}

}  // namespace
}  // namespace brindova::updater
