/*
 * Feeds release-list JSON texts through report_for_feed and checks which release, if any, it
 * offers. The helpers build release and asset objects as strings padded with keys the reader has
 * to skip. evaluate wraps a text in a stream and passes the Windows package suffix unless another
 * one is given. Table-driven cases cover version ordering, tie-breaking, how asset names are
 * matched, and the rule that one malformed entry rejects the whole feed with a message giving its
 * line and column.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <variant>

#include "platform/update_package.h"
#include "updater/app_version.h"
#include "updater/update_check.h"
#include "updater_test_support.h"

namespace brindova::updater {
namespace {

// Default suffix for evaluate, read from the platform's package description so these cases follow
// whatever suffix that description holds.
constexpr std::string_view WINDOWS = platform::WINDOWS_UPDATE_PACKAGE.asset_suffix;

std::string asset(const std::string& name, const std::string& url) {
    // Values are pasted in without escaping, so names and URLs must hold no quotes or backslashes;
    // the id and size keys are extra fields for the reader to skip.
    return R"({"id":7,"name":")" + name + R"(","size":123,"browser_download_url":")" + url + R"("})";
}

// A release object as the server writes it, with keys the reader must skip.
std::string release(const std::string& tag, bool draft, bool prerelease, const std::string& assets) {
    // draft and prerelease are written as JSON booleans; the nested author object and the escaped
    // body string exercise skipping of compound and escaped values.
    return R"({"id":1,"tag_name":")" + tag + R"(","name":"Brindova )" + tag +
           R"(","body":"notas\n","author":{"login":"x","id":3},"draft":)" +
           (draft ? "true" : "false") + R"(,"prerelease":)" + (prerelease ? "true" : "false") +
           R"(,"created_at":"2026-01-01T00:00:00Z","assets":[)" + assets + "]}";
}

std::string windows_release(const std::string& tag, const std::string& url) {
    // A published, non-pre-release entry with one asset ending in the Windows suffix; for example,
    // tag 0.2.0 gives an asset named ...-0.2.0-windows-x86_64.zip.
    return release(tag, false, false, asset("Brindova-" + tag + "-windows-x86_64.zip", url));
}

UpdateCheckReport evaluate(const std::string& feed, std::string_view suffix = WINDOWS) {
    // The reader takes a stream, as it would a response body, so the text is copied into a stream
    // that lives for this call.
    std::istringstream body(feed);
    return report_for_feed(body, suffix);
}

// The report expected when a release is chosen: the version without any leading v, paired with the
// chosen asset's download URL.
UpdateCheckReport offered(const std::string& version, const std::string& url) {
    return CheckAvailable{ReleaseInfo{version, url}};
}

// expected is compared whole, so both the version and the URL must match; what only labels the
// case in failure output.
struct FeedCase {
    std::string what;
    std::string feed;
    UpdateCheckReport expected;
};

// From the cases: only releases that are neither draft nor pre-release and have a matching asset
// count; the highest version above APP_VERSION wins and ties go to the earlier entry; the last
// matching asset in a release wins; 0.2 equals 0.2.0; a tag suffix such as -beta.1 is dropped, so
// 0.1.7-beta.1 is offered as 0.1.7; and tags that are not versions are skipped.
TEST(ReleaseChoice, ChoosesFromFeedTexts) {
    const std::string u1 = "https://dl.example/1.zip";
    const std::string u2 = "https://dl.example/2.zip";
    // The array-form case shows that a release may also be positional, [tag, draft, prerelease,
    // assets] with the assets left out, and that an asset may be [name, url].
    const FeedCase cases[] = {
        {"empty feed", "[]", CheckUpToDate{}},
        {"drafts and pre-releases only",
         "[" + release("0.5.0", true, false, asset("a-windows-x86_64.zip", u1)) + "," +
             release("0.6.0", false, true, asset("a-windows-x86_64.zip", u1)) + "]",
         CheckUpToDate{}},
        {"the running version, with and without v",
         "[" + windows_release("v" + std::string(APP_VERSION), u1) + "," +
             windows_release(std::string(APP_VERSION), u2) + "]",
         CheckUpToDate{}},
        {"older version", "[" + windows_release("0.1.5", u1) + "]", CheckUpToDate{}},
        {"tags without a version",
         "[" + windows_release("latest", u1) + "," + windows_release("release-0.2.0", u2) + "]",
         CheckUpToDate{}},
        {"pre-release tag on a release not marked as one",
         "[" + windows_release("0.1.7-beta.1", u1) + "]", offered("0.1.7", u1)},
        {"only Linux packages",
         "[" + release("0.2.0", false, false,
                       asset("Brindova-0.2.0-linux-x86_64.tar.gz", u1) + "," +
                           asset("brindova_0.2.0_amd64.deb", u2)) +
             "]",
         CheckUpToDate{}},
        {"newest wins, older first",
         "[" + windows_release("0.2.0", u1) + "," + windows_release("0.3.0", u2) + "]",
         offered("0.3.0", u2)},
        {"newest wins, newer first",
         "[" + windows_release("0.3.0", u2) + "," + windows_release("0.2.0", u1) + "]",
         offered("0.3.0", u2)},
        {"equal versions: the first in the feed",
         "[" + windows_release("v0.2.0", u1) + "," + windows_release("0.2", u2) + "]",
         offered("0.2.0", u1)},
        {"two matching assets: the later one",
         "[" + release("0.2.0", false, false,
                       asset("a-windows-x86_64.zip", u1) + "," + asset("b-windows-x86_64.zip", u2)) +
             "]",
         offered("0.2.0", u2)},
        {"suffix compared lower-cased",
         "[" + release("0.2.0", false, false, asset("Brindova-0.2.0-WINDOWS-X86_64.ZIP", u1)) + "]",
         offered("0.2.0", u1)},
        {"no hyphen before the suffix, or a checksum file",
         "[" + release("0.2.0", false, false,
                       asset("windows-x86_64.zip", u1) + "," +
                           asset("Brindova-0.2.0-windows-x86_64.zip.sha256", u2)) +
             "]",
         CheckUpToDate{}},
        {"release without the assets key",
         R"([{"tag_name":"0.2.0","draft":false,"prerelease":false}])", CheckUpToDate{}},
        {"more than five releases are all examined",
         "[" + windows_release("0.1.1", u1) + "," + windows_release("0.1.2", u1) + "," +
             windows_release("0.1.3", u1) + "," + windows_release("0.1.4", u1) + "," +
             windows_release("0.1.5", u1) + "," + windows_release("0.1.6", u1) + "," +
             windows_release("0.1.8", u2) + "]",
         offered("0.1.8", u2)},
        {"array forms of a release and an asset",
         R"([["0.4.0",false,false,[["x-windows-x86_64.zip",")" + u1 + R"("]]],["0.5.0",false,false]])",
         offered("0.4.0", u1)},
        {"white space after the array", "[" + windows_release("0.2.0", u1) + "] \r\n\t ",
         offered("0.2.0", u1)},
        {"address taken as the feed gives it",
         "[" + windows_release("0.2.0", "https://dl.example/a%20b.zip?x=1") + "]",
         offered("0.2.0", "https://dl.example/a%20b.zip?x=1")},
    };
    for (const FeedCase& c : cases) {
        // EXPECT_EQ keeps the loop going, so every case runs and each failing one is labelled by
        // its what text.
        EXPECT_EQ(evaluate(c.feed), c.expected) << c.what;
    }
}

// The same feed yields a different asset for each suffix, so the suffix argument alone decides
// which asset matches.
TEST(ReleaseChoice, UsesThePlatformsSuffix) {
    const std::string feed =
        "[" + release("0.2.0", false, false,
                      asset("b-0.2.0-windows-x86_64.zip", "https://w") + "," +
                          asset("b-0.2.0-linux-x86_64.zip", "https://l")) +
        "]";
    EXPECT_EQ(evaluate(feed, platform::LINUX_UPDATE_PACKAGE.asset_suffix), offered("0.2.0", "https://l"));
    EXPECT_EQ(evaluate(feed, WINDOWS), offered("0.2.0", "https://w"));
}

TEST(ReleaseChoice, SuffixMatchFollowsUnicodeLowerCasing) {
    // The Kelvin sign lower-cases to "k"; the dotted capital I to "i" and a
    // combining dot.
    const std::string feed = "[" +
                             release("0.2.0", false, false,
                                     asset("a-\xE2\x84\xAAit.zip", "https://k") + "," +
                                         asset("a-k\xC4\xB0t.zip", "https://i")) +
                             "]";
    // Only the first asset is offered, so a name is matched after full Unicode lower-casing, and a
    // case change that adds a combining mark breaks the ending.
    EXPECT_EQ(evaluate(feed, "-kit.zip"), offered("0.2.0", "https://k"));
}

struct RejectCase {
    std::string what;
    std::string feed;
    // Searched for inside the message; an empty detail matches any message, for cases where only
    // the prefix, line and column are checked.
    std::string detail;  // expected inside the reader's description
};

// Most feeds start with a valid release, so each case also checks that one bad entry discards the
// valid ones instead of giving a partial choice.
TEST(ReleaseChoice, RejectsTheWholeFeedOnAnyFault) {
    const std::string good = windows_release("0.9.0", "https://dl.example/9.zip");
    const RejectCase cases[] = {
        {"assets given as null", "[" + good + R"(,{"tag_name":"0.2.0","draft":false,"prerelease":false,"assets":null}])", "null"},
        {"draft missing", "[" + good + R"(,{"tag_name":"0.2.0","prerelease":false}])", "draft"},
        {"draft as a string", "[" + good + R"(,{"tag_name":"0.2.0","draft":"false","prerelease":false}])",
         "false"},
        {"a release of the wrong kind", "[" + good + R"(,"0.2.0"])", "struct GiteaRelease"},
        {"an asset of the wrong kind",
         "[" + release("0.2.0", false, false, "42") + "]", "struct GiteaAsset"},
        {"a key given twice", R"([{"tag_name":"0.2.0","tag_name":"0.3.0","draft":false,"prerelease":false}])",
         "tag_name"},
        {"text after the array", "[" + good + "] x", ""},
        {"an HTML page", "<html><body>Not here</body></html>", ""},
        {"not an array", good, ""},
        {"cut short", "[" + good.substr(0, 40), ""},
    };
    for (const RejectCase& c : cases) {
        const UpdateCheckReport report = evaluate(c.feed);
        // get_if gives null unless the report is CheckFailed; the ASSERT ends this test before
        // that pointer is dereferenced.
        const auto* failed = std::get_if<CheckFailed>(&report);
        ASSERT_NE(failed, nullptr) << c.what;
        // Every rejection carries the fixed prefix followed by the reader's own text with its line
        // and column.
        EXPECT_TRUE(failed->message.starts_with("Resposta inválida de releases: ")) << failed->message;
        EXPECT_NE(failed->message.find(" line "), std::string::npos) << failed->message;
        EXPECT_NE(failed->message.find(" column "), std::string::npos) << failed->message;
        EXPECT_NE(failed->message.find(c.detail), std::string::npos) << c.what << ": " << failed->message;
    }
}

}  // namespace
}  // namespace brindova::updater
