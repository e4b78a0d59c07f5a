#pragma once

// HTTPS client: one agent per task, GET only, the body read as a stream.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "common/result.h"

namespace brindova::platform {

struct HttpAgentOptions {
    // Limit for each whole request: from its start through the response head
    // and the reading of the whole body.
    std::uint64_t timeout_secs = 30;
    std::string user_agent;
    // Refuse any address that is not https, redirects included.
    bool https_only = false;
    // Only for tests: trust this PEM file's authorities instead of the
    // system's roots. Empty means the system's roots.
    std::filesystem::path trusted_ca_file;
};

// The body of a response whose head has arrived.
class HttpResponse {
public:
    virtual ~HttpResponse() = default;

    virtual long status() const = 0;
    // Fills the start of `buffer` and returns how many bytes were read; 0 at
    // the end of the body. Fails on a transfer error or when the agent's time
    // limit runs out while the body is read.
    virtual Result<std::size_t> read(std::span<char> buffer) = 0;
};

class HttpAgent {
public:
    virtual ~HttpAgent() = default;

    // Sends a GET request and waits for the final response head, redirects
    // followed, gzip offered and expanded, no proxy. Fails on any request
    // error, and on a status of 400 or more with a text naming the address
    // and the status.
    virtual Result<std::unique_ptr<HttpResponse>> get(const std::string& url) = 0;
};

// Builds an agent with verified TLS (certificate chain and host name). Fails
// only when the TLS layer cannot be set up; the error is its description.
Result<std::unique_ptr<HttpAgent>> create_http_agent(const HttpAgentOptions& options);

}  // namespace brindova::platform
