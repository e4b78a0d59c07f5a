#pragma once

// The update client: the HTTPS agent that the release check and the package
// download build for themselves, and a stream view of a response body.

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <streambuf>

#include "common/result.h"
#include "platform/http_client.h"

namespace brindova::updater {

inline constexpr std::uint64_t UPDATE_CHECK_TIMEOUT_SECS = 15;
inline constexpr std::uint64_t UPDATE_DOWNLOAD_TIMEOUT_SECS = 120;

struct HttpAgentPolicy {
    // Refuse any address that is not https, redirects included.
    bool https_only = false;
    // Tests only: trust this authority file instead of the system's roots.
    std::filesystem::path trusted_ca_file;
};

// An agent with the given whole-request time limit and the user agent
// "Brindova/{APP_VERSION}". Fails with "Falha ao inicializar TLS: {}".
Result<std::unique_ptr<platform::HttpAgent>> build_http_agent(std::uint64_t timeout_secs,
                                                              const HttpAgentPolicy& policy = {});

// Reads a response body through std::istream as it arrives, at most `limit`
// bytes of it as the client delivers them (inflated). A read failure or a body
// longer than the limit ends the stream; read_error() then tells why.
class HttpBodyStreambuf final : public std::streambuf {
public:
    explicit HttpBodyStreambuf(platform::HttpResponse& response,
                               std::uint64_t limit = std::numeric_limits<std::uint64_t>::max())
        : response_(response), limit_(limit) {}

    const std::optional<Error>& read_error() const { return read_error_; }

protected:
    int_type underflow() override;

private:
    platform::HttpResponse& response_;
    std::uint64_t limit_;
    std::uint64_t received_ = 0;
    std::array<char, 16 * 1024> buffer_{};
    std::optional<Error> read_error_;
};

}  // namespace brindova::updater
