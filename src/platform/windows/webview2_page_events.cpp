/*
 * Connects one WebView2 view to the player's callbacks through event handlers. These cover page
 * messages, navigation and load progress, new-window requests, clipboard-read permissions, frame
 * creation, downloads, process failures and, on the controller, shortcut keys. Each handler holds
 * only a weak_ptr to the PageEventTarget and locks it per event, so a target that is gone gets no
 * calls. Permission and download requests are still answered in that case. add_page_event_handlers
 * registers the view's handlers in a fixed order and stops at the first failure; the shortcut
 * handler is registered separately through add_shortcut_key_handler.
 */
#include "platform/windows/webview2_page_events.h"

#include <utility>

#include "platform/windows/webview2_callback.h"
#include "platform/windows/webview2_permissions.h"
#include "platform/windows/webview2_support.h"
#include "platform/windows/win32_key_map.h"

namespace brindova::platform::webview2 {
namespace {

using WeakTarget = std::weak_ptr<PageEventTarget>;

Status add_message_handler(ICoreWebView2* webview, const WeakTarget& weak) {
    EventToken token{};
    auto handler = make_callback<ICoreWebView2WebMessageReceivedEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            auto target = weak.lock();
            // Every path returns S_OK, so the runtime never sees a failure from this handler;
            // unusable events are simply dropped.
            if (!target || !target->callbacks.on_ipc_message || args == nullptr) return S_OK;
            LPWSTR text = nullptr;
            // Messages that are not strings are not part of the protocol.
            if (FAILED(args->TryGetWebMessageAsString(&text)) || text == nullptr) return S_OK;
            std::string received = take_text(text);
            // The address of the document that sent it, as the runtime knows
            // it; the page cannot choose it.
            LPWSTR source = nullptr;
            // A message whose source address cannot be read is dropped rather than passed on
            // without one.
            if (FAILED(args->get_Source(&source)) || source == nullptr) return S_OK;
            target->callbacks.on_ipc_message(std::move(received), take_text(source));
            return S_OK;
        });
    // The registration token is a local that goes out of scope here, so the handler is not removed
    // through it later.
    return check("WebMessageReceived", webview->add_WebMessageReceived(handler.get(), &token));
}

Status add_navigation_handlers(ICoreWebView2* webview, const WeakTarget& weak) {
    EventToken token{};
    auto starting = make_callback<ICoreWebView2NavigationStartingEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            auto target = weak.lock();
            if (!target || !target->callbacks.on_navigation_starting || args == nullptr) return S_OK;
            LPWSTR uri = nullptr;
            if (FAILED(args->get_Uri(&uri))) return S_OK;
            // A callback that returns false cancels the navigation; when there is no callback, the
            // navigation proceeds.
            if (!target->callbacks.on_navigation_starting(take_text(uri))) args->put_Cancel(TRUE);
            return S_OK;
        });
    // Registrations run in order, and the first failure is returned at once. Handlers added
    // earlier stay registered, and later ones are never added.
    if (Status added = check("NavigationStarting", webview->add_NavigationStarting(starting.get(), &token)); !added) {
        return added;
    }

    auto loading = make_callback<ICoreWebView2ContentLoadingEventHandler>(
        [weak](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
            auto target = weak.lock();
            if (!target || !target->callbacks.on_page_load) return S_OK;
            // Both load events report the sender's current source address rather than anything in
            // the event arguments.
            target->callbacks.on_page_load(PageLoadKind::Started, current_source(sender));
            return S_OK;
        });
    if (Status added = check("ContentLoading", webview->add_ContentLoading(loading.get(), &token)); !added) {
        return added;
    }

    auto completed = make_callback<ICoreWebView2NavigationCompletedEventHandler>(
        [weak](ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs*) {
            auto target = weak.lock();
            if (!target || !target->callbacks.on_page_load) return S_OK;
            target->callbacks.on_page_load(PageLoadKind::Finished, current_source(sender));
            return S_OK;
        });
    if (Status added = check("NavigationCompleted", webview->add_NavigationCompleted(completed.get(), &token));
        !added) {
        return added;
    }

    auto new_window = make_callback<ICoreWebView2NewWindowRequestedEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            auto target = weak.lock();
            if (!target || !target->callbacks.on_new_window_request || args == nullptr) return S_OK;
            LPWSTR uri = nullptr;
            if (FAILED(args->get_Uri(&uri))) return S_OK;
            // Returning true marks the request handled, and the runtime opens no window of its
            // own; false leaves the runtime's default behaviour.
            if (target->callbacks.on_new_window_request(take_text(uri))) args->put_Handled(TRUE);
            return S_OK;
        });
    return check("NewWindowRequested", webview->add_NewWindowRequested(new_window.get(), &token));
}

bool is_clipboard_read(ICoreWebView2PermissionRequestedEventArgs* args) {
    PermissionKind kind{};
    // A null argument or an unreadable kind counts as a different kind of request, and the runtime
    // handles it.
    return args != nullptr && SUCCEEDED(args->get_PermissionKind(&kind)) && kind == PERMISSION_KIND_CLIPBOARD_READ;
}

// Every other kind of request keeps the runtime's own handling.
Status add_permission_handler(ICoreWebView2* webview, const WeakTarget& weak) {
    EventToken token{};
    auto handler = make_callback<ICoreWebView2PermissionRequestedEventHandler>(
        [weak](ICoreWebView2* sender, ICoreWebView2PermissionRequestedEventArgs* args) {
            // This test runs before the target is locked, so requests of other kinds are left
            // untouched even when no target remains.
            if (!is_clipboard_read(args)) return S_OK;
            auto target = weak.lock();
            LPWSTR uri = nullptr;
            // When the requester's address cannot be read, it is judged as an empty string.
            const std::string requester = SUCCEEDED(args->get_Uri(&uri)) ? take_text(uri) : std::string();
            const std::string top_document = current_source(sender);
            // The request is judged on the requester, the top-level document's address and
            // allow_clipboard_read. When no target is left, the request is denied.
            const bool allowed = target && may_read_clipboard({false, requester, top_document},
                                                              target->allow_clipboard_read);
            args->put_State(allowed ? PERMISSION_STATE_ALLOW : PERMISSION_STATE_DENY);
            return S_OK;
        });
    return check("PermissionRequested", webview->add_PermissionRequested(handler.get(), &token));
}

// A frame's requests would reach the top-level event too, looking like the
// page's own when the frame shares its origin; they are answered here, for
// the frame and the frames inside it, and go no further.
HRESULT deny_frame_clipboard(ICoreWebView2Frame3* frame) {
    EventToken token{};
    auto handler = make_callback<ICoreWebView2FramePermissionRequestedEventHandler>(
        [](ICoreWebView2Frame*, ICoreWebView2PermissionRequestedEventArgs2* args) {
            if (!is_clipboard_read(args)) return S_OK;
            // Frame requests are always denied, whatever the top-level setting allows.
            args->put_State(PERMISSION_STATE_DENY);
            args->put_Handled(TRUE);
            return S_OK;
        });
    return frame->add_PermissionRequested(handler.get(), &token);
}

// Runtimes without frame events (before ICoreWebView2_4) leave only the
// origin check of the top-level event.
Status add_frame_handler(ICoreWebView2* webview) {
    // An older runtime without ICoreWebView2_4 is not an error; registration succeeds with no
    // frame handler.
    ComRef<ICoreWebView2_4> with_frames = ComRef<ICoreWebView2>::share(webview).query<ICoreWebView2_4>();
    if (!with_frames) return ok_status();
    EventToken token{};
    auto handler = make_callback<ICoreWebView2FrameCreatedEventHandler>(
        [](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) {
            ComRef<ICoreWebView2Frame> frame;
            if (args == nullptr || FAILED(args->get_Frame(frame.put())) || !frame) return S_OK;
            // Frames that lack ICoreWebView2Frame3 get no handler, and the result of the
            // registration is not checked.
            if (auto frame3 = frame.query<ICoreWebView2Frame3>()) deny_frame_clipboard(frame3.get());
            return S_OK;
        });
    return check("FrameCreated", with_frames->add_FrameCreated(handler.get(), &token));
}

// No slot ever writes a file: WebView2 would save what a page or any of its
// frames answers as an attachment into the user's download folder. Every
// download is cancelled before it starts, also for a browser that is going
// away, and its address is handed on.
Status add_download_handler(ICoreWebView2* webview, const WeakTarget& weak) {
    // Downloads share the same interface version as frame events, so both are skipped together on
    // older runtimes.
    ComRef<ICoreWebView2_4> with_downloads = ComRef<ICoreWebView2>::share(webview).query<ICoreWebView2_4>();
    // Runtimes older than the event ask the player where to save instead.
    if (!with_downloads) return ok_status();
    EventToken token{};
    auto handler = make_callback<ICoreWebView2DownloadStartingEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
            if (args == nullptr) return S_OK;
            // Cancel and Handled are set before the target is checked or the address is read, so
            // no early return lets the download go ahead.
            args->put_Cancel(TRUE);
            args->put_Handled(TRUE);
            auto target = weak.lock();
            if (!target || !target->callbacks.on_download_requested) return S_OK;
            ComRef<ICoreWebView2DownloadOperation> operation;
            LPWSTR uri = nullptr;
            // If the operation or its address cannot be read, the download stays cancelled and is
            // not reported.
            if (FAILED(args->get_DownloadOperation(operation.put())) || !operation || FAILED(operation->get_Uri(&uri))) {
                return S_OK;
            }
            target->callbacks.on_download_requested(take_text(uri));
            return S_OK;
        });
    return check("DownloadStarting", with_downloads->add_DownloadStarting(handler.get(), &token));
}

Status add_process_handler(ICoreWebView2* webview, const WeakTarget& weak) {
    EventToken token{};
    auto handler = make_callback<ICoreWebView2ProcessFailedEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
            ProcessFailedKind kind{};
            // A kind that cannot be read means there is nothing to report.
            if (args == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
            std::optional<ProcessFailedReason> reason;
            ComRef<ICoreWebView2ProcessFailedEventArgs> shared = ComRef<ICoreWebView2ProcessFailedEventArgs>::share(args);
            // Only runtimes that offer the second arguments interface give a reason. Without one
            // the reason stays empty, and reason_text yields "ended".
            if (auto args2 = shared.query<ICoreWebView2ProcessFailedEventArgs2>()) {
                ProcessFailedReason value{};
                if (SUCCEEDED(args2->get_Reason(&value))) reason = value;
            }
            std::optional<ProcessFailure> failure = describe_process_failure(kind, reason);
            auto target = weak.lock();
            // Failures that describe_process_failure leaves out, such as a frame's page process
            // exiting, reach no callback.
            if (!failure || !target || !target->callbacks.on_process_failed) return S_OK;
            target->callbacks.on_process_failed(failure->kind, std::move(failure->reason));
            return S_OK;
        });
    return check("ProcessFailed", webview->add_ProcessFailed(handler.get(), &token));
}

// Builds the verb phrase of the failure message. No reason gives "ended"; UNEXPECTED, and any
// number not listed, fall through to "ended unexpectedly".
std::string reason_text(std::optional<ProcessFailedReason> reason) {
    if (!reason) return "ended";
    switch (*reason) {
        case PROCESS_FAILED_REASON_UNRESPONSIVE: return "stopped answering";
        case PROCESS_FAILED_REASON_TERMINATED: return "was ended";
        case PROCESS_FAILED_REASON_CRASHED: return "crashed";
        case PROCESS_FAILED_REASON_LAUNCH_FAILED: return "could not start";
        case PROCESS_FAILED_REASON_OUT_OF_MEMORY: return "ran out of memory";
        case PROCESS_FAILED_REASON_PROFILE_DELETED: return "lost its profile folder";
        case PROCESS_FAILED_REASON_UNEXPECTED: break;
    }
    return "ended unexpectedly";
}

}  // namespace

std::optional<ProcessFailure> describe_process_failure(ProcessFailedKind kind,
                                                       std::optional<ProcessFailedReason> reason) {
    // For example, BROWSER_PROCESS_EXITED with reason CRASHED gives BrowserProcess and "the
    // browser process crashed". RENDER_PROCESS_EXITED with no reason gives PageProcess and "the
    // page process ended".
    switch (kind) {
        case PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
            return ProcessFailure{ProcessFailureKind::BrowserProcess, "the browser process " + reason_text(reason)};
        case PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
            return ProcessFailure{ProcessFailureKind::PageProcess, "the page process " + reason_text(reason)};
        case PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
            // The reason is ignored here; this kind always gets the fixed text.
            return ProcessFailure{ProcessFailureKind::PageProcess, "the page process stopped answering"};
        case PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED:
            // A frame's page process ending, or any unknown kind, produces no failure.
            break;
    }
    return std::nullopt;
}

Status add_shortcut_key_handler(ICoreWebView2Controller* controller, const std::weak_ptr<PageEventTarget>& target) {
    EventToken token{};
    auto handler = make_callback<ICoreWebView2AcceleratorKeyPressedEventHandler>(
        [weak = target](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
            auto locked = weak.lock();
            if (!locked || !locked->callbacks.on_shortcut_key || args == nullptr) return S_OK;
            KeyEventKind kind{};
            UINT virtual_key = 0;
            if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&virtual_key))) return S_OK;
            // A release is swallowed only when its press was taken, so the page gets the release
            // of every key it saw pressed.
            if (kind == KEY_EVENT_KIND_KEY_UP) {
                if (locked->shortcut_keys_down.erase(virtual_key) > 0) args->put_Handled(TRUE);
                return S_OK;
            }
            // System key events, such as those with Alt, are left to the page.
            if (kind != KEY_EVENT_KIND_KEY_DOWN) return S_OK;
            // Held down, a taken key repeats; the shortcut toggles a view, so
            // it acts once per press, and the page sees none of the repeats.
            INT key_lparam = 0;
            // Bit 30 of the keystroke lParam is the previous key state; it is set when the key was
            // already down, which marks an auto-repeat. If the lParam cannot be read, the event is
            // treated as a fresh press.
            const bool repeat = SUCCEEDED(args->get_KeyEventLParam(&key_lparam)) && (key_lparam & (1 << 30)) != 0;
            // A repeat of a key that was not taken falls through and is checked like a new press.
            if (repeat && locked->shortcut_keys_down.contains(virtual_key)) {
                args->put_Handled(TRUE);
                return S_OK;
            }
            const std::optional<char> character = win32::ctrl_key_character(virtual_key, win32::current_modifiers());
            // The mapped character must appear in ctrl_shortcut_keys. If ctrl_shortcut_keys holds
            // "fr" and the press maps to 'f', it is taken; 'x' goes to the page.
            if (!character || locked->ctrl_shortcut_keys.find(*character) == std::string::npos) {
                // Pressed again without Control: this press, and its release,
                // are the page's.
                locked->shortcut_keys_down.erase(virtual_key);
                return S_OK;
            }
            // Recording the key lets its repeats and its release be swallowed later.
            locked->shortcut_keys_down.insert(virtual_key);
            args->put_Handled(TRUE);
            // The callback gets the shortcut as a one-character string.
            locked->callbacks.on_shortcut_key(std::string(1, *character));
            return S_OK;
        });
    return check("AcceleratorKeyPressed", controller->add_AcceleratorKeyPressed(handler.get(), &token));
}

// The order is fixed, and the first failing registration ends the sequence with its Status. An
// interface that the runtime lacks does not count as a failure.
Status add_page_event_handlers(ICoreWebView2* webview, const std::weak_ptr<PageEventTarget>& target) {
    if (Status added = add_message_handler(webview, target); !added) return added;
    if (Status added = add_navigation_handlers(webview, target); !added) return added;
    if (Status added = add_permission_handler(webview, target); !added) return added;
    if (Status added = add_frame_handler(webview); !added) return added;
    if (Status added = add_download_handler(webview, target); !added) return added;
    return add_process_handler(webview, target);
}

}  // namespace brindova::platform::webview2
