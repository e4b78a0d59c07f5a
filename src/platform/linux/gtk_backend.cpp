#include <cstdio>
#include <optional>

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
        return linux_gtk::create_gtk_event_loop();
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

private:
    // Probed on the first profile, so a program that never opens a page
    // starts no probe.
    const linux_gtk::WebEnginePolicy& engine_policy() {
        if (!policy_) {
            policy_ = linux_gtk::probe_web_engine_policy();
            if (!policy_->sandbox) {
                std::fprintf(stderr, "brindova: web-process sandbox off (%s)\n",
                             policy_->sandbox_off_reason.c_str());
            }
        }
        return *policy_;
    }

    std::optional<linux_gtk::WebEnginePolicy> policy_;
};

}  // namespace

std::unique_ptr<Backend> create_native_backend() { return std::make_unique<GtkWebKitBackend>(); }

}  // namespace brindova::platform
