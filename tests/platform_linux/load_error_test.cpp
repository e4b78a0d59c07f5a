/*
 * Tests the page shown when a load fails. The first test feeds text full of markup straight to
 * load_error_page and expects it back escaped. The second loads a refused loopback address in a
 * real browser. It then checks the page's text lines, the contrast of its brightest pixel against
 * the background, and the loads that were reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "backend_fixture.h"
#include "platform/linux/webkit_error_page.h"
#include "screen.h"

using namespace brindova::platform;
using namespace std::chrono_literals;
using brindova::platform::linux_gtk::load_error_page;

namespace {

// Relative luminance of a packed 0xRRGGBB colour: each channel is scaled to 0..1, linearised from
// sRGB and weighted, so black gives 0 and white gives 1.
double luminance(std::uint32_t rgb) {
    auto channel = [](std::uint32_t value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
}

double contrast(std::uint32_t a, std::uint32_t b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The ratio runs from 1 for equal colours to 21 for white on black, since (1 + 0.05) / (0 +
    // 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A port on 127.0.0.1 that nothing listens on: connections to it are
// refused at once.
int closed_port() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // Binding to port 0 lets the kernel pick a free port, which getsockname reads back. The socket
    // never listens and is closed, so nothing answers on that port. If either call fails the
    // result is 0.
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(probe);
    return port;
}

}  // namespace

TEST(LoadErrorPage, AddressAndReasonFromTheNetworkCannotOpenMarkup) {
    // Both the address and the reason carry markup, so each <, >, ", & and ' must come back as an
    // entity rather than as a tag.
    const std::string page = load_error_page("http://evil.example/\"><script>alert(1)</script>",
                                             "Could not resolve \u201c<img src=x onerror=alert(1)>\u201d & 'more'\xff");
    EXPECT_EQ(page.find("<script"), std::string::npos) << page;
    EXPECT_EQ(page.find("<img"), std::string::npos) << page;
    EXPECT_NE(page.find("http://evil.example/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos)
        << page;
    EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;\u201d &amp; &apos;more&apos;"), std::string::npos) << page;
    EXPECT_EQ(page.find('\xff'), std::string::npos) << "bytes that are not UTF-8 are replaced";
}

using LoadErrorTest = BackendFixture;

TEST_F(LoadErrorTest, AnUnreachableAddressShowsReadableTextWithTheAddressAndTheReason) {
    const std::string address = "http://127.0.0.1:" + std::to_string(closed_port()) + "/offline?slot=1";
    // The script posts the visible text as 'text:' plus its non-empty lines joined by '|', giving
    // one part each for the heading, the address and the reason.
    create_browser(address, LogicalBounds{0, 0, 500, 300}, "profile",
                   "addEventListener('DOMContentLoaded', () => window.ipc.postMessage("
                   "'text:' + document.body.innerText.trim().split(/\\n+/).join('|')));");
    driver_.wait_for("error page", [this] { return has_message_starting("text:"); }, 20s);
    std::vector<std::uint32_t> pixels;
    // The window is captured only once its corner shows the background colour and some pixel is
    // bright, so the text is drawn before the contrast is measured.
    driver_.wait_for("error page drawn", [&] {
        if (!window_shows(490, 290, 0x0F1117u)) return false;
        pixels = screen_region(origin_.first, origin_.second, 500, 300);
        return std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return luminance(p) > 0.5; });
    });
    run();

    const auto text = std::find_if(messages_.begin(), messages_.end(),
                                   [](const std::string& m) { return m.starts_with("text:"); });
    ASSERT_NE(text, messages_.end());
    EXPECT_TRUE(text->starts_with("text:Não foi possível abrir a página|" + address + "|")) << *text;
    EXPECT_GT(text->size(), std::string("text:Não foi possível abrir a página|" + address + "|").size() + 5)
        << "the engine's reason is missing: " << *text;
    ASSERT_FALSE(pixels.empty());
    const std::uint32_t brightest =
        *std::max_element(pixels.begin(), pixels.end(), [](auto a, auto b) { return luminance(a) < luminance(b); });
    EXPECT_GE(contrast(brightest, 0x0F1117u), 7.0);
    EXPECT_EQ(loads_.back(), std::pair(PageLoadKind::Finished, address))
        << "the slot keeps the failing address, so that reloading tries it again";
    for (const auto& [kind, url] : loads_) EXPECT_EQ(url, address) << "a load reported without the address";
}
