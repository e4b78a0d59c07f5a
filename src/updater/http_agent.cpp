/*
 * build_http_agent turns the policy and limits into platform options. HttpBodyStreambuf pulls the
 * response body into a fixed buffer only when the istream runs dry, counting bytes against its
 * limit.
 */
#include "updater/http_agent.h"

#include <string>

#include "updater/app_version.h"

namespace brindova::updater {

Result<std::unique_ptr<platform::HttpAgent>> build_http_agent(std::uint64_t timeout_secs,
                                                              const HttpAgentPolicy& policy) {
    platform::HttpAgentOptions options;
    options.timeout_secs = timeout_secs;
    options.user_agent = "Brindova/" + std::string(APP_VERSION);
    options.https_only = policy.https_only;
    options.trusted_ca_file = policy.trusted_ca_file;
    auto agent = platform::create_http_agent(options);
    if (!agent) return make_error("Falha ao inicializar TLS: " + agent.error().message);
    return std::move(agent).value();
}

HttpBodyStreambuf::int_type HttpBodyStreambuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Once an error is recorded the stream stays at its end and the response is not read again.
    if (read_error_) return traits_type::eof();
    auto count = response_.read(buffer_);
    if (!count) {
        read_error_ = count.error();
        return traits_type::eof();
    }
    if (*count == 0) return traits_type::eof();
    // Comparing against the remaining room avoids overflow with the default maximum limit. With a
    // limit of 100, 90 received and 16 arriving, 16 > 10, so the whole chunk is refused rather
    // than partly delivered.
    if (*count > limit_ - received_) {
        read_error_ = make_error("a resposta passa de " + std::to_string(limit_) + " bytes");
        return traits_type::eof();
    }
    received_ += *count;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + *count);
    return traits_type::to_int_type(*gptr());
}

}  // namespace brindova::updater
