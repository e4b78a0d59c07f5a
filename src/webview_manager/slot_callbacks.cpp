/*
 * Builds the callbacks a slot's browser runs with. Page events become WebViewEvents sent through a
 * SlotReporter. Pop-ups, downloads and posted links reach the system browser only through an
 * opener wrapped in the slot's LaunchGate. The gate and its drop log sit in a shared SlotLaunches,
 * so player input noted by one callback is spent by a link from another.
 */
#include "webview_manager/slot_callbacks.h"

#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "webview_manager/external_url.h"
#include "webview_manager/page_protocol.h"

namespace brindova {

// The channel copy is sent before the wake-up, so a loop woken by the proxy finds the event
// waiting.
void SlotReporter::report(const WebViewEvent& event) const {
    (void)event_sender.send(event);
    (void)event_proxy.send_event(AppEvent{app_event::WebView{event}});
}

namespace {

// The rate-bound drop line is worded per minute; changing the period without changing that text
// stops the build.
static_assert(RATE_BOUND_PERIOD == std::chrono::minutes(1), "the drop line says \"por minuto\"");

// slot is zero-based, but the line numbers windows from 1, so slot 0 reads as window 1.
std::string dropped_links_kind(std::size_t slot) {
    return "Links externos da janela " + std::to_string(slot + 1) + " descartados";
}

}  // namespace

// drop_line adds the reason for the rule in force, while the kind given to drops, which names its
// burst count, leaves the reason out.
SlotLaunches::SlotLaunches(std::size_t slot, LaunchRule rule)
    : gate(rule),
      drop_line(dropped_links_kind(slot) + (rule == LaunchRule::AfterPlayerInput
                                                ? ": sem clique ou tecla do jogador pouco antes"
                                                : ": mais de " + std::to_string(RATE_BOUND_LAUNCHES) + " por minuto")),
      drops(dropped_links_kind(slot)) {}

platform::UrlOpener gate_url_opener(std::shared_ptr<SlotLaunches> launches, platform::UrlOpener opener) {
    // The lambda shares ownership of launches, so the gate and its log live as long as any opener
    // copy does.
    return [launches = std::move(launches), opener = std::move(opener)](const std::string& url) -> Status {
        if (launches->gate.admit(LaunchGate::Clock::now())) return opener(url);
        (void)launches->drops.write(std::cerr, launches->drop_line);
        return ok_status();
    };
}

void on_ipc_message(std::string_view text, std::string sender, const SlotReporter& reporter,
                    const platform::UrlOpener& opener) {
    PageMessage message = parse_page_message(text);
    // Only these two kinds act; an Ignored message falls through with nothing done.
    if (const auto* link = std::get_if<page_message::OpenExternal>(&message)) {
        open_external_url(link->text, opener);
    } else if (auto* login = std::get_if<page_message::SaveCredentials>(&message)) {
        // The fields are moved out because the parsed message is local and is not read again.
        reporter.report(webview_event::CredentialCaptured{
            std::move(login->payload.origin), std::move(login->payload.username),
            std::move(login->payload.password), reporter.slot, std::move(sender)});
    }
}

void on_page_load(platform::PageLoadKind kind, std::string url, const SlotReporter& reporter) {
    const bool started = kind == platform::PageLoadKind::Started;
    // Content starts loading once the new document has committed.
    if (started) reporter.report(webview_event::Committed{url, reporter.slot});
    // A finished load sends only Loading(false) and UrlChanged.
    reporter.report(webview_event::Loading{reporter.slot, started});
    // url is moved only here, after Committed took its own copy.
    reporter.report(webview_event::UrlChanged{std::move(url), reporter.slot});
}

bool on_navigation_starting(std::string url, const SlotReporter& reporter) {
    reporter.report(webview_event::Leaving{reporter.slot});
    reporter.report(webview_event::UrlChanged{std::move(url), reporter.slot});
    return true;
}

void on_process_failed(platform::ProcessFailureKind kind, std::string reason, const SlotReporter& reporter) {
    reporter.report(webview_event::ProcessFailed{reporter.slot, kind, std::move(reason)});
}

bool on_new_window_request(std::string_view url, const platform::UrlOpener& opener) {
    open_external_url(url, opener);
    // Returns true even when the address is rejected or the gate drops it, so no window opens
    // either way.
    return true;
}

void on_download_requested(std::string_view url, BurstLimitedLog& cancelled, const platform::UrlOpener& opener) {
    // The cancellation is logged before the gate decides, so a download is logged even when its
    // address is then dropped.
    cancelled.write(std::cerr, cancelled.kind() + ": " + address_for_log(url));
    open_external_url(url, opener);
}

std::string cancelled_download_kind(std::size_t slot) {
    return "Download cancelado na janela " + std::to_string(slot + 1);
}

platform::BrowserCallbacks make_slot_callbacks(const SlotReporter& reporter,
                                               const platform::UrlOpener& page_opener,
                                               const std::shared_ptr<SlotLaunches>& launches,
                                               std::shared_ptr<BurstLimitedLog> cancelled_downloads) {
    // One gated opener is made and copied into each callback that takes links, so pop-ups, posted
    // links and downloads all spend from the same gate.
    const platform::UrlOpener opener = gate_url_opener(launches, page_opener);
    platform::BrowserCallbacks callbacks;
    callbacks.on_ipc_message = [reporter, opener](std::string text, std::string sender) {
        on_ipc_message(text, std::move(sender), reporter, opener);
    };
    callbacks.on_page_load = [reporter](platform::PageLoadKind kind, std::string url) {
        on_page_load(kind, std::move(url), reporter);
    };
    callbacks.on_navigation_starting = [reporter](std::string url) {
        return on_navigation_starting(std::move(url), reporter);
    };
    callbacks.on_new_window_request = [opener](std::string url) {
        return on_new_window_request(url, opener);
    };
    callbacks.on_process_failed = [reporter](platform::ProcessFailureKind kind, std::string reason) {
        on_process_failed(kind, std::move(reason), reporter);
    };
    // The cancelled-downloads log is moved into this callback alone, the only one that writes to
    // it.
    callbacks.on_download_requested = [cancelled = std::move(cancelled_downloads), opener](std::string url) {
        on_download_requested(url, *cancelled, opener);
    };
    // The input is stamped when the backend reports it; under RateBound the gate keeps the stamp,
    // but admit never reads it.
    callbacks.on_player_input = [launches] { launches->gate.note_player_input(LaunchGate::Clock::now()); };
    callbacks.on_shortcut_key = [reporter](std::string key) {
        reporter.report(webview_event::Shortcut{std::move(key)});
    };
    return callbacks;
}

}  // namespace brindova
