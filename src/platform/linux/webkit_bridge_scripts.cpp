/*
 * Builds the two bridge scripts by filling placeholders in JavaScript templates with the event
 * names and the handler name. The page-world script gives the page window.ipc and sends each
 * string as a custom DOM event. The isolated-world script catches those events and posts each
 * string, with the document's origin, to the program's handler.
 */
#include "platform/linux/webkit_bridge_scripts.h"

#include <string_view>
#include <utility>

namespace brindova::platform::linux_gtk {
namespace {

// Both worlds share the DOM but not their JavaScript objects; an event's
// string detail crosses between them unchanged. The two scripts start in
// either order at document start, so the page side keeps its messages until
// the isolated side has answered its hello.
constexpr const char* MESSAGE_EVENT = "__brindova_ipc_message";
// The page side sends hello when it starts, and the isolated side sends ready when it starts and
// again on each hello. If the isolated side starts first, the page's hello brings a second ready.
// If the page starts first, the isolated side's starting ready reaches it.
constexpr const char* HELLO_EVENT = "__brindova_ipc_hello";
constexpr const char* READY_EVENT = "__brindova_ipc_ready";

// Replaces every occurrence of each placeholder, searching again from the start after each
// replacement.
std::string fill(std::string text) {
    const std::pair<const char*, const char*> names[] = {
        {"@MESSAGE@", MESSAGE_EVENT}, {"@HELLO@", HELLO_EVENT}, {"@READY@", READY_EVENT},
        {"@HANDLER@", IPC_HANDLER_NAME}};
    for (const auto& [placeholder, value] : names) {
        for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder)) {
            text.replace(at, std::string_view(placeholder).size(), value);
        }
    }
    return text;
}

}  // namespace

// The dispatch and listen functions and the event constructors are captured at document start, so
// later changes the page makes to them do not reach the bridge. Non-string messages are dropped,
// and repeated ready events flush the queue only once.
std::string page_world_bridge_script() {
    return fill(R"JS((() => {
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const Message = CustomEvent;
  const Plain = Event;
  const target = window;
  const waiting = [];
  let ready = false;
  const send = (text) => { dispatch.call(target, new Message('@MESSAGE@', { detail: text })); };
  listen.call(target, '@READY@', () => {
    if (ready) return;
    ready = true;
    for (const text of waiting.splice(0)) send(text);
  }, true);
  const postMessage = (text) => {
    if (typeof text !== 'string') return;
    if (ready) send(text); else waiting.push(text);
  };
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({ postMessage }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
  dispatch.call(target, new Plain('@HELLO@'));
})();
)JS");
}

// Listeners use the capture phase; the reply to hello is the same ready event that was sent at
// start.
std::string isolated_world_bridge_script() {
    return fill(R"JS((() => {
  const handler = window.webkit.messageHandlers.@HANDLER@;
  const announce = () => window.dispatchEvent(new Event('@READY@'));
  // The page cannot reach this world's objects, so the origin read here is
  // the sending document's own, read as the message leaves it.
  window.addEventListener('@MESSAGE@', (event) => {
    if (typeof event.detail === 'string') handler.postMessage([location.origin, event.detail]);
  }, true);
  window.addEventListener('@HELLO@', announce, true);
  announce();
})();
)JS");
}

}  // namespace brindova::platform::linux_gtk
