#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_url_opener.h"
#include "webview_manager/external_link_queue.h"
#include "webview_manager/external_url.h"

namespace brindova {
namespace {

using namespace std::chrono_literals;

// An opener that stands for a slow system browser: each call waits until
// the test lets it go, and the calls' threads and overlap are recorded.
class GatedOpener {
public:
    platform::UrlOpener opener() {
        return [shared = shared_](const std::string& url) -> Status {
            std::unique_lock lock(shared->mutex);
            shared->opened.push_back(url);
            shared->threads.insert(std::this_thread::get_id());
            ++shared->running;
            shared->max_running = std::max(shared->max_running, shared->running);
            shared->changed.notify_all();
            shared->changed.wait(lock, [&] { return shared->released; });
            --shared->running;
            return ok_status();
        };
    }

    bool wait_for_opened(std::size_t count) {
        std::unique_lock lock(shared_->mutex);
        return shared_->changed.wait_for(lock, 20s, [&] { return shared_->opened.size() >= count; });
    }

    void release() {
        std::lock_guard lock(shared_->mutex);
        shared_->released = true;
        shared_->changed.notify_all();
    }

    void hold() {
        std::lock_guard lock(shared_->mutex);
        shared_->released = false;
    }

    std::vector<std::string> opened() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->opened;
    }
    std::size_t thread_count() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->threads.size();
    }
    int max_running() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->max_running;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> opened;
        std::set<std::thread::id> threads;
        int running = 0;
        int max_running = 0;
        bool released = false;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// Stands in for the standard error stream's buffer while it lives, so that
// a test can wait for what the link worker writes there.
class StderrRecorder : public std::streambuf {
public:
    StderrRecorder() : previous_(std::cerr.rdbuf(this)) {}
    ~StderrRecorder() override { std::cerr.rdbuf(previous_); }
    StderrRecorder(const StderrRecorder&) = delete;
    StderrRecorder& operator=(const StderrRecorder&) = delete;

    // Waits until the text written is `expected` or the time is up; returns
    // whether it is.
    bool wait_for(const std::string& expected) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return text_ == expected; });
    }
    std::string text() const {
        std::lock_guard lock(mutex_);
        return text_;
    }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        xsputn(&byte, 1);
        return c;
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        std::lock_guard lock(mutex_);
        text_.append(bytes, static_cast<std::size_t>(count));
        changed_.notify_all();
        return count;
    }

private:
    std::streambuf* previous_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
};

std::string link(int i) { return "https://a.test/popup/" + std::to_string(i); }

// A page that posts 520 links at once: one opener runs, a few links wait,
// the rest are dropped with a single line, and no thread is started per link.
TEST(ExternalLinkQueue, FloodOpensOneAtATimeAndDropsWhatDoesNotFit) {
    GatedOpener gate;
    const platform::UrlOpener queued = make_queued_url_opener(gate.opener(), 8).open;

    open_external_url(link(0), queued);
    ASSERT_TRUE(gate.wait_for_opened(1));  // the worker is now busy with it
    ::testing::internal::CaptureStderr();
    for (int i = 1; i < 520; ++i) open_external_url(link(i), queued);
    const std::string dropped = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(dropped, "Links externos demais de uma vez; descartado: " + link(9) + "\n");

    gate.release();
    ASSERT_TRUE(gate.wait_for_opened(9));
    std::vector<std::string> expected;
    for (int i = 0; i < 9; ++i) expected.push_back(link(i));
    // Nothing of the flood is still waiting: another link would be opened
    // next; wait for it, then check that nothing else came.
    open_external_url(link(1000), queued);
    expected.push_back(link(1000));
    ASSERT_TRUE(gate.wait_for_opened(10));
    EXPECT_EQ(gate.opened(), expected);
    EXPECT_EQ(gate.max_running(), 1);
    EXPECT_EQ(gate.thread_count(), 1u);
}

TEST(ExternalLinkQueue, AFreshRunOfDropsIsReportedAgainOnceTheBurstIsOver) {
    GatedOpener gate;
    // Any pause ends a burst here, so that each run of drops is one.
    const platform::UrlOpener queued = make_queued_url_opener(gate.opener(), 1, 0s).open;
    open_external_url(link(0), queued);
    ASSERT_TRUE(gate.wait_for_opened(1));
    ::testing::internal::CaptureStderr();
    for (int i = 1; i < 4; ++i) open_external_url(link(i), queued);  // 1 waits, 2 and 3 dropped
    gate.release();
    ASSERT_TRUE(gate.wait_for_opened(2));
    gate.hold();
    open_external_url(link(4), queued);
    ASSERT_TRUE(gate.wait_for_opened(3));
    open_external_url(link(5), queued);  // waits
    open_external_url(link(6), queued);  // dropped, a new run
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Links externos demais de uma vez; descartado: " + link(2) + "\n" +
                  "Links externos demais de uma vez; descartado: " + link(6) + "\n");
    gate.release();
    ASSERT_TRUE(gate.wait_for_opened(4));
    EXPECT_EQ(gate.opened(), (std::vector<std::string>{link(0), link(1), link(4), link(5)}));
}

// The system browser fails every link of a page's last burst: the count
// of the failures comes without a further link, once the quiet gap is over,
// or at once when the program ends before that.
TEST(ExternalLinkQueue, CountOfTheLastBurstIsWrittenWithoutAFurtherLink) {
    struct Case {
        const char* name;
        std::chrono::milliseconds quiet_gap;
        bool program_ends;
    };
    for (const Case c : {Case{"quiet gap over", 1000ms, false}, Case{"program ends", 3600s, true}}) {
        SCOPED_TRACE(c.name);
        platform::fake::FakeUrlOpener browser;
        browser.fail_with("no handler");
        StderrRecorder written;
        const QueuedUrlOpener queued = make_queued_url_opener(browser.opener(), 8, c.quiet_gap);
        for (int i = 0; i < 5; ++i) open_external_url(link(i), queued.open);
        ASSERT_TRUE(browser.wait_for(5));
        if (c.program_ends) {
            // Links are opened in turn, so once a sixth is opened, the fifth
            // failure has been counted.
            browser.fail_with(std::nullopt);
            open_external_url(link(5), queued.open);
            ASSERT_TRUE(browser.wait_for(6));
            queued.write_held_counts();
        }
        EXPECT_TRUE(written.wait_for("Falha ao abrir URL externa no navegador padr\xC3\xA3o (" + link(0) +
                                     "): no handler\n"
                                     "Falha ao abrir URL externa no navegador padr\xC3\xA3o (e mais 4 vezes)\n"))
            << written.text();
    }
}

// A page floods links whose addresses carry terminal commands (erase the
// line, a one-byte and a two-byte CSI, BEL) while the system browser fails
// each one: each kind of line is written once, escaped.
TEST(ExternalLinkQueue, FailingBrowserUnderAHostileFloodWritesOneEscapedLinePerKind) {
    platform::fake::FakeUrlOpener browser;
    browser.fail_with("no handler \x1b[31m\x07");
    const platform::UrlOpener queued = make_queued_url_opener(browser.opener(), 8).open;
    const std::string hostile = "https://a.test/\x1b[2K\x9b\xC2\x9B" "32mBrindova:atualiza\xC3\xA7\xC3\xA3o\x07";

    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 500; ++i) open_external_url(hostile + std::to_string(i), queued);
    ASSERT_TRUE(browser.wait_for(1));
    browser.fail_with(std::nullopt);
    // The worker opens in turn, so once this address is through, every
    // failure before it has been written.
    const std::string done = "https://a.test/done";
    const auto done_opened = [&] { return browser.opened().back() == done; };
    for (int tries = 0; tries < 100 && !done_opened(); ++tries) {
        open_external_url(done, queued);
        browser.wait_for(browser.opened().size() + 1, 200ms);
    }
    const std::string written = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done_opened());

    for (const char c : written) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte != 0x7F && byte != 0x9B)) << "byte " << int(byte);
    }
    const std::string failure_line = "Falha ao abrir URL externa no navegador padr\xC3\xA3o (https://a.test/"
                                     "\\x1b[2K\\x9b\\u009b32mBrindova:atualiza\xC3\xA7\xC3\xA3o\\x070): "
                                     "no handler \\x1b[31m\\x07\n";
    EXPECT_TRUE(written.starts_with(failure_line) || written.find("\n" + failure_line) != std::string::npos)
        << written;
    std::size_t lines = 0;
    for (const char c : written) lines += c == '\n' ? 1 : 0;
    EXPECT_LE(lines, 2u) << written;  // one failure, at most one run of drops
}

}  // namespace
}  // namespace brindova
