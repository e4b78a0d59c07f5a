/*
 * Tests the external link path. accept_external_url decides which page-supplied texts may reach
 * the system browser and trims whitespace around them. open_external_url filters a text and hands
 * what it accepts to the given opener. open_external_url_thread reports opener failures through a
 * BurstLimitedLog. FakeUrlOpener records every address it receives and can be set to fail with a
 * message.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_url_opener.h"
#include "webview_manager/external_url.h"

namespace brindova {
namespace {

// Accepted: http or https in any letter case, then "//" and at least one more character.
// Whitespace, including Unicode spaces, is trimmed at the ends but refused inside. Every other
// scheme, a relative path or a text without a scheme is refused.
TEST(AcceptExternalUrl, OnlyAbsoluteHttpAddressesWithoutWhiteSpace) {
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"https://a.test/x?y=1", "https://a.test/x?y=1"},
        {"http://a.test", "http://a.test"},
        {"HTTP://A.test/Path", "HTTP://A.test/Path"},
        {"hTtPs://a", "hTtPs://a"},
        {"http://a", "http://a"},
        {" \t\nhttps://a.test/x \r\n", "https://a.test/x"},
        {"\xC2\xA0https://a.test\xE2\x80\x83", "https://a.test"},  // no-break space, em space
        {"https://", std::nullopt},
        {"HTTPS://", std::nullopt},
        {"http://", std::nullopt},
        {"  https://  ", std::nullopt},
        {"", std::nullopt},
        {"https://a.test/a b", std::nullopt},
        {"https://a.test/a\xC2\xA0" "b", std::nullopt},
        {"https://a.test/a\tb", std::nullopt},
        {"https://a.test/a\xE2\x80\xA8" "b", std::nullopt},  // line separator
        {"mailto:ana@a.test", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"about:blank", std::nullopt},
        {"/relative/path", std::nullopt},
        {"a.test/page", std::nullopt},
        {"ftp://a.test/file", std::nullopt},
        {"https:/a.test", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(accept_external_url(c.text), c.expected);
    }
}

// The javascript text never reaches the opener. The accepted one arrives trimmed with its letter
// case kept. wait_for is needed because the opener is not called on this thread.
TEST(OpenExternalUrl, OpensAcceptedAddressesOnAWorkerAndDropsTheRest) {
    platform::fake::FakeUrlOpener opener;
    open_external_url("javascript:alert(1)", opener.opener());
    open_external_url("  HTTPS://a.test/Page  ", opener.opener());

    ASSERT_TRUE(opener.wait_for(1));
    EXPECT_EQ(opener.opened(), std::vector<std::string>{"HTTPS://a.test/Page"});
}

// The failing addresses are still passed to the opener, as opened() shows at the end.
TEST(OpenExternalUrlThread, WritesTheOpenersFailureOncePerBurst) {
    platform::fake::FakeUrlOpener opener;
    opener.fail_with("no handler for https");
    // The failure-line prefix given to the log. The log is shared by the calls below, so the
    // second failure within the burst writes nothing.
    BurstLimitedLog failures{std::string(EXTERNAL_URL_FAILURE)};

    ::testing::internal::CaptureStderr();
    open_external_url_thread("https://a.test/x", opener.opener(), failures);
    open_external_url_thread("https://a.test/x2", opener.opener(), failures);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Falha ao abrir URL externa no navegador padrão (https://a.test/x): no handler for https\n");

    opener.fail_with(std::nullopt);
    ::testing::internal::CaptureStderr();
    // A successful open writes nothing.
    open_external_url_thread("https://a.test/y", opener.opener(), failures);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(opener.opened(), (std::vector<std::string>{"https://a.test/x", "https://a.test/x2", "https://a.test/y"}));
}

// A page can post an address megabytes long; a failure names it by its start.
TEST(ExternalUrlFailureLine, NamesAPageSizedAddressByItsStart) {
    const std::string address = "https://a.test/" + std::string(100000, 'x');
    const std::string line = "Falha ao abrir URL externa no navegador padrão (https://a.test/" +
                             std::string(300 - 15, 'x') + "...): no handler\n";
    platform::fake::FakeUrlOpener opener;
    opener.fail_with("no handler");
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    // A fresh log, so its first failure is written in full.
    BurstLimitedLog failures{std::string(EXTERNAL_URL_FAILURE)};
    const Case cases[] = {
        {"on the calling thread", [&] { open_external_url(address, opener.opener()); }},
        {"on the link worker", [&] { open_external_url_thread(address, opener.opener(), failures); }},
    };
    // Both paths must write the same shortened line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        c.open();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);
    }
}

}  // namespace
}  // namespace brindova
