/*
 * Keeps every download of a web context from reaching the disk and tells which navigation
 * responses would become downloads. cancel_every_download hooks the context's download-started
 * signal. Each new download is cancelled at once and also gets a decide-destination handler that
 * cancels it again, so no path is ever chosen for it. is_download looks at a response policy
 * decision in a fixed order: first an attachment header, then whether WebKit can show the MIME
 * type, then the status code.
 */
#include "platform/linux/webkit_downloads.h"

#include <string_view>

namespace brindova::platform::linux_gtk {
namespace {

// Asked of a download that is still waiting for one: none, ever.
gboolean refuse_destination(WebKitDownload* download, gchar*, gpointer) noexcept {
    webkit_download_cancel(download);
    // Returning TRUE stops other handlers, so WebKit's default handler, which would choose a file
    // in the download folder, never runs.
    return TRUE;
}

void cancel_download(WebKitWebContext*, WebKitDownload* download, gpointer) noexcept {
    g_signal_connect(download, "decide-destination", G_CALLBACK(refuse_destination), nullptr);
    webkit_download_cancel(download);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// As WebKit reads Content-Disposition: the kind before any parameter.
bool is_attachment(const char* content_disposition) {
    if (content_disposition == nullptr) return false;
    std::string_view kind(content_disposition);
    // Example: "attachment; filename=a.pdf" is cut to "attachment", and " Attachment " also
    // matches after trimming, since case is ignored.
    kind = kind.substr(0, kind.find(';'));
    while (!kind.empty() && is_blank(kind.front())) kind.remove_prefix(1);
    while (!kind.empty() && is_blank(kind.back())) kind.remove_suffix(1);
    constexpr std::string_view ATTACHMENT = "attachment";
    return kind.size() == ATTACHMENT.size() && g_ascii_strncasecmp(kind.data(), ATTACHMENT.data(), kind.size()) == 0;
}

}  // namespace

void cancel_every_download(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(cancel_download), nullptr);
}

bool is_download(WebKitResponsePolicyDecision* decision) {
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    if (response == nullptr) return false;
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    if (headers != nullptr && is_attachment(soup_message_headers_get_one(headers, "Content-Disposition"))) {
        return true;
    }
    if (webkit_response_policy_decision_is_mime_type_supported(decision)) return false;
    // 0 for addresses without HTTP (data:, blob:).
    const guint status = webkit_uri_response_get_status_code(response);
    // Example: 200 and a data: response (status 0) count as downloads; 204, 301 and 404 do not.
    return status == 0 || (status >= 200 && status < 300 && status != 204 && status != 205);
}

std::string request_address(WebKitURIRequest* request) {
    const gchar* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    // A missing request or a missing URI gives the empty string.
    return uri != nullptr ? uri : "";
}

}  // namespace brindova::platform::linux_gtk
