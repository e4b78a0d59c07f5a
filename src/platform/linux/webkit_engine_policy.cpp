#include "platform/linux/webkit_engine_policy.h"

#include <glib.h>

#include <cstdlib>
#include <string_view>

namespace brindova::platform::linux_gtk {
namespace {

// The namespaces and mounts WebKit asks bubblewrap for when it starts a web
// process; where these work, the sandboxed web process starts too.
std::string probe_sandbox() {
    gchar* bwrap = g_find_program_in_path("bwrap");
    if (bwrap == nullptr) return "bwrap not found";
    const gchar* argv[] = {bwrap, "--unshare-user-try", "--unshare-pid", "--unshare-ipc",
                           "--unshare-net", "--unshare-uts", "--unshare-cgroup-try",
                           "--die-with-parent", "--ro-bind", "/", "/", "--proc", "/proc",
                           "--dev", "/dev", "true", nullptr};
    gint status = 0;
    gchar* errors = nullptr;
    GError* error = nullptr;
    const gboolean spawned = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                                          G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr,
                                          &errors, &status, &error);
    g_free(bwrap);
    std::string reason;
    if (!spawned) {
        reason = error != nullptr ? error->message : "bwrap could not be started";
    } else if (!g_spawn_check_wait_status(status, nullptr)) {
        reason = errors != nullptr ? g_strstrip(errors) : "bwrap failed";
        if (reason.empty()) reason = "bwrap failed";
    }
    if (error != nullptr) g_error_free(error);
    g_free(errors);
    return reason;
}

bool has_gpu_render_node() {
    GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
    if (dir == nullptr) return false;
    bool found = false;
    while (const gchar* name = g_dir_read_name(dir)) {
        if (std::string_view(name).starts_with("renderD")) {
            found = true;
            break;
        }
    }
    g_dir_close(dir);
    return found;
}

bool gl_forced_to_software() {
    const char* value = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

}  // namespace

WebEnginePolicy probe_web_engine_policy() {
    WebEnginePolicy policy;
    policy.sandbox_off_reason = probe_sandbox();
    policy.sandbox = policy.sandbox_off_reason.empty();
    policy.acceleration_off = !has_gpu_render_node() || gl_forced_to_software();
    return policy;
}

}  // namespace brindova::platform::linux_gtk
