// HTTP client on WinHTTP (synchronous mode). TLS goes through the system's
// security provider with its chain and host-name checks left on. WinHTTP has
// only per-step time limits, so each blocking step gets what is left of the
// request's overall limit.

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <string>

#include "platform/http_client.h"
#include "platform/windows/win32_error_text.h"
#include "platform/windows/win32_wide_text.h"

namespace brindova::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Deleter for WinHTTP handles, used for the unique connection and request handles and for the
// shared session.
struct HandleCloser {
    void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, HandleCloser>;

// WinHTTP keeps the descriptions of its own codes in its module.
std::string winhttp_error_text(DWORD code) {
    // Codes in WinHTTP's range are looked up in winhttp.dll's message table; any other code goes
    // to the general Win32 text.
    if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST) {
        wchar_t* buffer = nullptr;
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
            GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        std::wstring_view message(buffer != nullptr ? buffer : L"", length);
        // Trims trailing CR, LF and spaces, so a message that ends in a line break fits inside a
        // longer error string.
        while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
            message.remove_suffix(1);
        }
        // If no text is found, the message falls back to the bare code number.
        std::string text = message.empty() ? "erro WinHTTP " + std::to_string(code) : win32::to_utf8(message);
        if (buffer != nullptr) LocalFree(buffer);
        return text;
    }
    return win32::error_text(code);
}

// Handles one GET request; start() must succeed before status() or read() mean anything. By member
// order, the request handle closes before the connection, and this response's share of the session
// is released last.
class WinHttpResponse final : public HttpResponse {
public:
    WinHttpResponse(std::shared_ptr<void> session, std::string url, Clock::time_point deadline)
        : session_(std::move(session)), url_(std::move(url)), deadline_(deadline) {}

    Status start(bool https_only) {
        const std::wstring wide_url = win32::to_utf16(url_);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        // Lengths of -1 make WinHttpCrackUrl point into wide_url instead of copying, so host and
        // target are built while wide_url is still alive.
        parts.dwSchemeLength = static_cast<DWORD>(-1);
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (wide_url.empty() || !WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts)) {
            return make_error("endereço inválido: " + url_);
        }
        const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
        if (https_only && !secure) return make_error("endereço não https recusado: " + url_);
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
        target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (target.empty()) target = L"/";

        connection_.reset(WinHttpConnect(session_.get(), host.c_str(), parts.nPort, 0));
        if (!connection_) return failure();
        request_.reset(WinHttpOpenRequest(connection_.get(), L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                          WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
        if (!request_) return failure();

        // gzip and deflate are offered and expanded by WinHTTP itself
        // (Windows 8.1 and later; older systems simply do not offer them).
        DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
        // The result is not checked, so if this option can't be set the request goes out without
        // it.
        WinHttpSetOption(request_.get(), WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof decompression);
        // Redirects are followed, never from https down to http.
        DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
        if (!WinHttpSetOption(request_.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects)) {
            return failure();
        }

        // A fresh limit is set before each blocking call, so time spent sending shortens what is
        // left for receiving.
        if (Status limited = limit_next_step(); !limited) return limited;
        if (!WinHttpSendRequest(request_.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                                0)) {
            return failure();
        }
        if (Status limited = limit_next_step(); !limited) return limited;
        if (!WinHttpReceiveResponse(request_.get(), nullptr)) return failure();

        DWORD code = 0;
        DWORD size = sizeof code;
        if (!WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX)) {
            return failure();
        }
        status_ = static_cast<long>(code);
        // Any 4xx or 5xx status fails start(), so callers never see an error body.
        if (status_ >= 400) return make_error(ErrorKind::Network, url_ + ": status code " + std::to_string(status_));
        // A redirect that WinHTTP did not follow is a downgrade to http (or
        // one past its limit): for an https-only request that is a refusal.
        if (https_only && status_ >= 300 && status_ < 400 && has_location()) {
            return make_error(ErrorKind::Network, "redirecionamento para endereço não https recusado (" + url_ + ")");
        }
        return ok_status();
    }

    long status() const override { return status_; }

    Result<std::size_t> read(std::span<char> buffer) override {
        if (buffer.empty()) return std::size_t{0};
        // Each read is also bound by the request's single deadline.
        if (Status limited = limit_next_step(); !limited) return limited.error();
        // Capped at 2^30 bytes so the length fits a DWORD. WinHTTP may return fewer, and returns 0
        // at the end of the body.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
        DWORD got = 0;
        if (!WinHttpReadData(request_.get(), buffer.data(), wanted, &got)) return failure();
        return std::size_t{got};
    }

private:
    // Gives every time limit of the coming step what is left of the whole
    // request's limit; fails once nothing is left.
    Status limit_next_step() {
        // Rounded up, so 0.3 ms left becomes 1 ms; the step fails only when nothing at all is
        // left.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        if (left <= 0) return make_error(ErrorKind::Network, winhttp_error_text(ERROR_WINHTTP_TIMEOUT) + " (" + url_ + ")");
        // Clamped to INT_MAX because WinHttpSetTimeouts takes int milliseconds.
        const int ms = static_cast<int>(std::min<long long>(left, INT_MAX));
        DWORD response_ms = static_cast<DWORD>(ms);
        // Sets the resolve, connect, send and receive limits, and the wait for response headers,
        // all to the same value.
        if (!WinHttpSetTimeouts(request_.get(), ms, ms, ms, ms) ||
            !WinHttpSetOption(request_.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_ms,
                              sizeof response_ms)) {
            return failure();
        }
        return ok_status();
    }

    bool has_location() const {
        DWORD size = 0;
        // Asked with no buffer, the call fails with ERROR_INSUFFICIENT_BUFFER only when a Location
        // header exists.
        WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                            WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
        return GetLastError() == ERROR_INSUFFICIENT_BUFFER && size > 0;
    }

    Error failure() const {
        // Must run right after the failing WinHTTP call, before anything else can change the last
        // error.
        const DWORD code = GetLastError();
        return make_error(ErrorKind::Network, winhttp_error_text(code) + " (" + url_ + ")");
    }

    std::shared_ptr<void> session_;
    std::string url_;
    Clock::time_point deadline_;
    InternetHandle connection_;
    InternetHandle request_;
    long status_ = 0;
};

class WinHttpAgent final : public HttpAgent {
public:
    WinHttpAgent(std::shared_ptr<void> session, HttpAgentOptions options)
        : session_(std::move(session)), options_(std::move(options)) {}

    Result<std::unique_ptr<HttpResponse>> get(const std::string& url) override {
        // The overall limit is capped at 24 hours. The deadline is fixed here, so start() and
        // every later read share it.
        const auto limit = std::chrono::seconds(std::min<std::uint64_t>(options_.timeout_secs, 24 * 3600));
        // Each response holds a share of the session, so the session stays open while any response
        // is alive.
        auto response = std::make_unique<WinHttpResponse>(session_, url, Clock::now() + limit);
        if (Status started = response->start(options_.https_only); !started) return started.error();
        return std::unique_ptr<HttpResponse>(std::move(response));
    }

private:
    std::shared_ptr<void> session_;
    HttpAgentOptions options_;
};

}  // namespace

Result<std::unique_ptr<HttpAgent>> create_http_agent(const HttpAgentOptions& options) {
    // Any CA file option is refused outright rather than ignored.
    if (!options.trusted_ca_file.empty()) {
        return make_error("autoridades de teste não são suportadas pelo cliente WinHTTP");
    }
    const std::wstring user_agent = win32::to_utf16(options.user_agent);
    // No proxy: neither the system's setting nor the environment is consulted.
    HINTERNET session = WinHttpOpen(user_agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    if (session == nullptr) return make_error(winhttp_error_text(GetLastError()));
    // The session moves into a shared_ptr with the same deleter. It is closed once the agent and
    // every response have let go.
    std::shared_ptr<void> shared(session, HandleCloser{});
    return std::unique_ptr<HttpAgent>(std::make_unique<WinHttpAgent>(std::move(shared), options));
}

}  // namespace brindova::platform
