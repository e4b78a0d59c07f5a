#include <sys/stat.h>

#include <cstdio>
#include <optional>

#include "common/printable_text.h"
#include "platform/backend.h"
#include "platform/linux/gtk_event_loop.h"
#include "platform/linux/gtk_surface.h"
#include "platform/linux/webkit_browser.h"
#include "platform/linux/webkit_engine_policy.h"

namespace brindova::platform {
namespace {

class GtkWebKitBackend final : public Backend {
public:
    Result<std::unique_ptr<EventLoop>> create_event_loop() override {
        // The environment first: the probe and every process started later
        // read it.
        linux_gtk::settle_bus_environment();
        // What the program and the engine's processes create (cookies, site
        // data, caches, settings) is the user's alone.
        ::umask(077);
        probe_.emplace();
        return linux_gtk::create_gtk_event_loop(!probe_->pages_without_gl());
    }

    Result<std::unique_ptr<Surface>> create_surface(std::shared_ptr<Window> window) override {
        return linux_gtk::create_gtk_surface(std::move(window));
    }

    Result<std::unique_ptr<BrowserContext>> create_browser_context(
        const std::filesystem::path& profile_dir) override {
        return linux_gtk::create_webkit_context(profile_dir, engine_policy());
    }

    Result<std::unique_ptr<Browser>> create_browser(BrowserContext& context, Window& parent,
                                                    BrowserSetup setup) override {
        return linux_gtk::create_webkit_browser(context, parent, std::move(setup), engine_policy());
    }

    // The views' own button and key signals run before the engine's.
    bool reports_player_input() const override { return true; }

private:
    // The probe started with the loop and has run beside the window's
    // creation; the first profile waits for its answer.
    const linux_gtk::WebEnginePolicy& engine_policy() {
        if (!probe_) probe_.emplace();
        const linux_gtk::WebEnginePolicy& policy = probe_->policy();
        if (!policy.sandbox && !sandbox_off_reported_) {
            sandbox_off_reported_ = true;
            std::fprintf(stderr, "brindova: web-process sandbox off (%s)\n",
                         printable_text(policy.sandbox_off_reason).c_str());
        }
        return policy;
    }

    std::optional<linux_gtk::WebEngineProbe> probe_;
    bool sandbox_off_reported_ = false;
};

}  // namespace

std::unique_ptr<Backend> create_native_backend() { return std::make_unique<GtkWebKitBackend>(); }

}  // namespace brindova::platform
