// HTTP client on libcurl. A request is driven through the multi interface so
// that the caller pulls the body at its own pace: the head is awaited in
// get(), the body arrives through read().

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/http_client.h"

namespace brindova::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long MAX_REDIRECTS = 10;
constexpr int POLL_MS = 1000;
// Body bytes held for the caller before the transfer is paused. Without a
// pause curl hands over everything it inflates from what it has received,
// which for a compressed body of zeros is a thousand times as much.
constexpr std::size_t PENDING_LIMIT = 256 * 1024;
// curl's receive buffer: what one received piece can inflate to while the
// transfer is paused is bounded by a multiple of it.
constexpr long RECEIVE_BUFFER = 16 * 1024;

Status global_init() {
    static std::once_flag once;
    static CURLcode init_result = CURLE_OK;
    std::call_once(once, [] { init_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (init_result != CURLE_OK) return make_error(curl_easy_strerror(init_result));
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0 || info->ssl_version == nullptr) {
        return make_error("libcurl sem suporte a TLS");
    }
    return ok_status();
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

class CurlResponse final : public HttpResponse {
public:
    explicit CurlResponse(std::string url) : url_(std::move(url)) { error_text_[0] = '\0'; }
    ~CurlResponse() override {
        if (multi_ && easy_) curl_multi_remove_handle(multi_.get(), easy_.get());
    }
    CurlResponse(const CurlResponse&) = delete;
    CurlResponse& operator=(const CurlResponse&) = delete;

    Status start(const HttpAgentOptions& options) {
        limit_ = std::chrono::seconds(std::min<std::uint64_t>(options.timeout_secs, 24 * 3600));
        deadline_ = Clock::now() + limit_;
        easy_.reset(curl_easy_init());
        multi_.reset(curl_multi_init());
        if (!easy_ || !multi_) return make_error("não foi possível criar a requisição");
        const char* protocols = options.https_only ? "https" : "http,https";
        const std::string ca_file = options.trusted_ca_file.string();
        CURL* e = easy_.get();
        bool ok = true;
        auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
        set(curl_easy_setopt(e, CURLOPT_URL, url_.c_str()));
        set(curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
        set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
        set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text_));
        set(curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(std::min<std::uint64_t>(
                                                      options.timeout_secs, 24 * 3600))));
        set(curl_easy_setopt(e, CURLOPT_USERAGENT, options.user_agent.c_str()));
        set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L));
        set(curl_easy_setopt(e, CURLOPT_MAXREDIRS, MAX_REDIRECTS));
        set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols));
        set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols));
        set(curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""));
        set(curl_easy_setopt(e, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER));
        set(curl_easy_setopt(e, CURLOPT_PROXY, ""));
        set(curl_easy_setopt(e, CURLOPT_NOPROXY, "*"));
        set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
        set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
        if (!ca_file.empty()) {
            set(curl_easy_setopt(e, CURLOPT_CAINFO, ca_file.c_str()));
            set(curl_easy_setopt(e, CURLOPT_CAPATH, nullptr));
        }
        set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlResponse::on_header));
        set(curl_easy_setopt(e, CURLOPT_HEADERDATA, this));
        set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlResponse::on_body));
        set(curl_easy_setopt(e, CURLOPT_WRITEDATA, this));
        if (!ok) return make_error("opção de requisição não suportada pelo libcurl");
        if (curl_multi_add_handle(multi_.get(), e) != CURLM_OK) {
            return make_error("não foi possível iniciar a requisição");
        }
        return wait_for_head();
    }

    long status() const override { return status_; }

    Result<std::size_t> read(std::span<char> buffer) override {
        // The limit covers the whole body, also what the caller spends on
        // each piece and what is already held here.
        if (Status in_time = check_deadline(); !in_time) return in_time.error();
        if (Status driven = drive_until([this] { return pending_offset_ < pending_.size(); }); !driven) {
            return driven.error();
        }
        if (pending_offset_ < pending_.size()) {
            const std::size_t count = std::min(buffer.size(), pending_.size() - pending_offset_);
            std::memcpy(buffer.data(), pending_.data() + pending_offset_, count);
            pending_offset_ += count;
            if (pending_offset_ == pending_.size()) {
                pending_.clear();
                pending_offset_ = 0;
                if (Status resumed = resume(); !resumed) return resumed.error();
            }
            return count;
        }
        if (result_ != CURLE_OK) return transfer_error();
        return std::size_t{0};
    }

private:
    // The final head has arrived once a header block ends that curl will not
    // follow further, or once the transfer is over.
    Status wait_for_head() {
        if (Status driven = drive_until([this] { return head_complete_; }); !driven) return driven;
        if (!head_complete_ && result_ != CURLE_OK) return transfer_error();
        long code = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
        status_ = code;
        if (status_ >= 400) {
            return make_error(ErrorKind::Network, url_ + ": status code " + std::to_string(status_));
        }
        return ok_status();
    }

    // Lets curl work, sleeping in poll while there is nothing to do, until
    // `done` holds or the transfer is over.
    template <class Predicate>
    Status drive_until(Predicate done) {
        while (!done() && !finished_) {
            if (Status in_time = check_deadline(); !in_time) return in_time;
            int running = 0;
            if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) {
                return make_error("falha interna do libcurl");
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    finished_ = true;
                    result_ = message->data.result;
                }
            }
            if (done() || finished_) break;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
            const int wait_ms = static_cast<int>(std::clamp<long long>(left, 1, POLL_MS));
            if (curl_multi_poll(multi_.get(), nullptr, 0, wait_ms, nullptr) != CURLM_OK) {
                return make_error("falha interna do libcurl");
            }
        }
        return ok_status();
    }

    // curl checks its own limit only while it works on the transfer; a paused
    // transfer or a slow reader would outlast it.
    Status check_deadline() const {
        if (Clock::now() < deadline_) return ok_status();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit_).count();
        return make_error("Operation timed out after " + std::to_string(ms) + " milliseconds (" + url_ + ")");
    }

    // Lets a transfer paused for a full buffer go on; curl may hand over
    // the data it kept back at once.
    Status resume() {
        if (!paused_) return ok_status();
        paused_ = false;
        if (curl_easy_pause(easy_.get(), CURLPAUSE_CONT) != CURLE_OK) {
            return make_error("falha interna do libcurl");
        }
        return ok_status();
    }

    Error transfer_error() const {
        std::string text = error_text_[0] != '\0' ? error_text_ : curl_easy_strerror(result_);
        return make_error(ErrorKind::Network, text + " (" + url_ + ")");
    }

    // A 3xx head with a Location header is followed by curl, so it is not the
    // final one.
    void header_line(std::string_view line) {
        if (line != "\r\n" && line != "\n") {
            constexpr std::string_view LOCATION = "location:";
            if (line.size() >= LOCATION.size() &&
                std::equal(LOCATION.begin(), LOCATION.end(), line.begin(),
                           [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
                block_has_location_ = true;
            }
            return;
        }
        const bool has_location = block_has_location_;
        block_has_location_ = false;
        long code = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
        if (code < 200) return;  // interim response
        if (code >= 300 && code < 400 && code != 304 && has_location) return;
        head_complete_ = true;
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) noexcept {
        try {
            static_cast<CurlResponse*>(self)->header_line(std::string_view(data, size * count));
            return size * count;
        } catch (...) {
            return 0;
        }
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) noexcept {
        try {
            auto* response = static_cast<CurlResponse*>(self);
            response->head_complete_ = true;
            if (response->pending_.size() - response->pending_offset_ >= PENDING_LIMIT) {
                response->paused_ = true;
                return CURL_WRITEFUNC_PAUSE;
            }
            response->pending_.append(data, size * count);
            return size * count;
        } catch (...) {
            return 0;
        }
    }

    std::string url_;
    std::unique_ptr<CURL, EasyDeleter> easy_;
    std::unique_ptr<CURLM, MultiDeleter> multi_;
    char error_text_[CURL_ERROR_SIZE];
    std::string pending_;
    std::size_t pending_offset_ = 0;
    bool head_complete_ = false;
    bool block_has_location_ = false;
    bool finished_ = false;
    bool paused_ = false;
    std::chrono::seconds limit_{0};
    Clock::time_point deadline_;
    CURLcode result_ = CURLE_OK;
    long status_ = 0;
};

class CurlAgent final : public HttpAgent {
public:
    explicit CurlAgent(HttpAgentOptions options) : options_(std::move(options)) {}

    Result<std::unique_ptr<HttpResponse>> get(const std::string& url) override {
        auto response = std::make_unique<CurlResponse>(url);
        if (Status started = response->start(options_); !started) return started.error();
        return std::unique_ptr<HttpResponse>(std::move(response));
    }

private:
    HttpAgentOptions options_;
};

}  // namespace

Result<std::unique_ptr<HttpAgent>> create_http_agent(const HttpAgentOptions& options) {
    if (Status init = global_init(); !init) return init.error();
    if (!options.trusted_ca_file.empty()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(options.trusted_ca_file, error)) {
            return make_error("arquivo de autoridades não encontrado: " +
                              options.trusted_ca_file.string());
        }
    }
    return std::unique_ptr<HttpAgent>(std::make_unique<CurlAgent>(options));
}

}  // namespace brindova::platform
