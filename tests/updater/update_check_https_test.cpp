// The release check against a local HTTPS server whose certificate comes from
// a test authority trusted only by these tests.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>

#include "updater/app_version.h"
#include "updater/update_check.h"
#include "updater_test_support.h"

namespace brindova::updater {
namespace {

using testing::TestHttpsServer;

const std::string GOOD_FEED =
    R"([{"id":3,"tag_name":"v0.2.0","draft":false,"prerelease":false,"assets":[)"
    R"({"name":"Brindova-0.2.0-windows-x86_64.zip","browser_download_url":"https://dl/w.zip"},)"
    R"({"name":"Brindova-0.2.0-linux-x86_64.zip","browser_download_url":"https://dl/l.zip"}]},)"
    R"({"id":2,"tag_name":"v0.1.6","draft":false,"prerelease":false,"assets":[]}])";

class UpdateCheckOverHttps : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.started()) << "test HTTPS server did not start"; }

    UpdateCheckReport check(const std::string& path, std::uint64_t timeout_secs = 15,
                            std::uint64_t body_limit = RELEASE_FEED_BODY_LIMIT) {
        CheckSetup setup;
        setup.feed_url = server.url(path);
        setup.asset_suffix = "-windows-x86_64.zip";
        setup.timeout_secs = timeout_secs;
        setup.body_limit = body_limit;
        setup.trusted_ca_file = server.trusted_ca();
        return check_for_update(setup);
    }

    static std::string failure(const UpdateCheckReport& report) {
        const auto* failed = std::get_if<CheckFailed>(&report);
        return failed ? failed->message : std::string("(no failure)");
    }

    TestHttpsServer server;
};

TEST_F(UpdateCheckOverHttps, GoodFeedSentCompressedOffersTheRelease) {
    server.serve("releases.json", GOOD_FEED);
    // The gzip route answers only when the client offers gzip.
    EXPECT_EQ(check("/gzip/releases.json"), UpdateCheckReport(CheckAvailable{{"0.2.0", "https://dl/w.zip"}}));
    EXPECT_EQ(check("/releases.json"), UpdateCheckReport(CheckAvailable{{"0.2.0", "https://dl/w.zip"}}));
}

TEST_F(UpdateCheckOverHttps, EmptyFeedIsUpToDate) {
    server.serve("empty.json", "[]\n");
    EXPECT_EQ(check("/empty.json"), UpdateCheckReport(CheckUpToDate{}));
}

TEST_F(UpdateCheckOverHttps, ErrorStatusFailsTheRequestNamingAddressAndStatus) {
    const std::string message = failure(check("/status/404"));
    EXPECT_TRUE(message.starts_with("Falha ao consultar atualizações: ")) << message;
    EXPECT_NE(message.find(server.url("/status/404")), std::string::npos) << message;
    EXPECT_NE(message.find("404"), std::string::npos) << message;
}

TEST_F(UpdateCheckOverHttps, HtmlPageWithStatus200IsAnInvalidFeed) {
    server.serve("page.html", "<!DOCTYPE html>\n<html><body>Gitea</body></html>\n");
    const std::string message = failure(check("/page.html"));
    EXPECT_TRUE(message.starts_with("Resposta inválida de releases: ")) << message;
    EXPECT_NE(message.find("line 1 column 1"), std::string::npos) << message;
}

TEST_F(UpdateCheckOverHttps, ServerSilentPastTheLimitFailsTheRequest) {
    const std::string message = failure(check("/stall-head", 1));
    EXPECT_TRUE(message.starts_with("Falha ao consultar atualizações: ")) << message;
    EXPECT_NE(message.find("timed out"), std::string::npos) << message;
}

TEST_F(UpdateCheckOverHttps, BodyStalledPastTheLimitIsAnInvalidFeed) {
    const std::string message = failure(check("/stall-body", 3));
    EXPECT_TRUE(message.starts_with("Resposta inválida de releases: ")) << message;
    EXPECT_NE(message.find("timed out"), std::string::npos) << message;
}

TEST_F(UpdateCheckOverHttps, CertificateFromAnotherAuthorityIsRefused) {
    server.serve("releases.json", GOOD_FEED);
    CheckSetup setup;
    setup.feed_url = server.url("/releases.json");
    setup.trusted_ca_file = server.other_ca();
    const std::string message = failure(check_for_update(setup));
    EXPECT_TRUE(message.starts_with("Falha ao consultar atualizações: ")) << message;
    EXPECT_NE(message.find("certificate"), std::string::npos) << message;
}

TEST_F(UpdateCheckOverHttps, HostNameMustMatchTheCertificate) {
    server.serve("releases.json", GOOD_FEED);
    CheckSetup setup;
    std::string url = server.url("/releases.json");
    url.replace(url.find("127.0.0.1"), 9, "localhost");  // the certificate names only 127.0.0.1
    setup.feed_url = url;
    setup.trusted_ca_file = server.trusted_ca();
    const std::string message = failure(check_for_update(setup));
    EXPECT_TRUE(message.starts_with("Falha ao consultar atualizações: ")) << message;
}

TEST_F(UpdateCheckOverHttps, SendsTheProductUserAgentAndIgnoresProxyVariables) {
    // ctest runs this binary with proxy variables pointing at a closed port.
    server.serve("empty.json", "[]");
    EXPECT_EQ(check("/empty.json"), UpdateCheckReport(CheckUpToDate{}));
    EXPECT_EQ(server.received_user_agents(), "Brindova/" + std::string(APP_VERSION) + "\n");
}

TEST_F(UpdateCheckOverHttps, RedirectsAreFollowed) {
    server.serve("releases.json", GOOD_FEED);
    EXPECT_EQ(check("/redirect?to=" + server.url("/releases.json")),
              UpdateCheckReport(CheckAvailable{{"0.2.0", "https://dl/w.zip"}}));
}

// A forged feed could name any package; it must come from the release server
// over TLS as the package does.
TEST_F(UpdateCheckOverHttps, FeedOverPlainHttpIsRefusedRedirectsIncluded) {
    server.serve("releases.json", GOOD_FEED);
    std::string plain = server.url("/releases.json");
    plain.replace(0, 5, "http");
    for (const std::string& path : {std::string("/redirect?to=") + plain, std::string()}) {
        CheckSetup setup;
        setup.feed_url = path.empty() ? plain : server.url(path);
        setup.trusted_ca_file = server.trusted_ca();
        const std::string message = failure(check_for_update(setup));
        EXPECT_TRUE(message.starts_with("Falha ao consultar atualizações: ")) << message;
        EXPECT_NE(message.find("Protocol \"http\""), std::string::npos) << message;
    }
}

// Hostile feeds that never end: each is cut at a limit, whether sent plain or
// as a gzip bomb. The body limit is made small here so that sanitizer builds
// read little; the product's limit is far above the four-megabyte feed below.
TEST_F(UpdateCheckOverHttps, EndlessFeedsStopAtTheirLimits) {
    struct Case {
        std::string path;
        std::string reason;
    };
    const std::string release_start = "%5B%7B%22tag_name%22%3A%22";           // [{"tag_name":"
    const std::string small_release = "%5B%22%22%2Cfalse%2Cfalse%5D%2C";      // ["",false,false],
    const std::string assets_start = "%5B%5B%22v1.0%22%2Cfalse%2Cfalse%2C%5B";  // [["v1.0",false,false,[
    const Case cases[] = {
        {"/gzip-endless?prefix=%5B&fill=" + small_release, "a resposta passa de 2097152 bytes"},
        {"/endless?prefix=%5B&fill=" + small_release, "a resposta passa de 2097152 bytes"},
        {"/gzip-endless?prefix=%5B&fill=%20", "more than 1048576 bytes of white space, brackets and literals"},
        {"/gzip-endless?prefix=" + release_start + "&fill=a", "a string is longer than 1048576 bytes"},
        {"/endless?prefix=" + release_start + "&fill=b", "a string is longer than 1048576 bytes"},
        {"/gzip-endless?prefix=%5B%7B%22x%22%3A&fill=%5B", "nested deeper than 64 levels"},  // [{"x":[[[
        {"/gzip-endless?prefix=" + assets_start + "&fill=%5B%22%22%2C%22%22%5D%2C",     // ["",""],
         "invalid length 1001, expected at most 1000 elements of struct GiteaAsset"},
    };
    for (const Case& c : cases) {
        // Generous time: this is about the size limits, on any build.
        const std::string message = failure(check(c.path, 120, 2 * 1024 * 1024));
        EXPECT_TRUE(message.starts_with("Resposta inválida de releases: ")) << c.path << ": " << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.path << ": " << message;
    }
}

// The limit covers the whole exchange: a body that keeps arriving, slowly,
// ends with it.
TEST_F(UpdateCheckOverHttps, BodyThatNeverEndsEndsWithTheTimeLimit) {
    const auto start = std::chrono::steady_clock::now();
    const std::string message = failure(check("/drip", 2));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(message.starts_with("Resposta inválida de releases: ")) << message;
    EXPECT_NE(message.find("timed out"), std::string::npos) << message;
    EXPECT_LT(elapsed, std::chrono::seconds(30));  // generous; without a limit it never ends
}

// A feed far larger than a real one (some tens of kilobytes) still passes.
TEST_F(UpdateCheckOverHttps, FourMegabyteFeedPasses) {
    std::string feed = "[";
    const std::string notes(790'000, 'n');
    for (int i = 0; i < 5; ++i) {
        feed += R"({"tag_name":"v0.1.)" + std::to_string(i) + R"(","draft":false,"prerelease":false,"body":")" +
                notes + R"(","assets":[]},)";
    }
    feed += GOOD_FEED.substr(1);
    ASSERT_GT(feed.size(), 3'950'000u);
    server.serve("big.json", feed);
    // Generous time for sanitizer builds; the size is what is tested here.
    EXPECT_EQ(check("/gzip/big.json", 120), UpdateCheckReport(CheckAvailable{{"0.2.0", "https://dl/w.zip"}}));
}

}  // namespace
}  // namespace brindova::updater
