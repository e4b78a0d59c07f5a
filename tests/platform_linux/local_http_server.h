#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// A small HTTP server on 127.0.0.1 for the tests' pages. Each connection is
// answered on a thread of its own, so the main loop never waits for it.
class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool started() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }
    // host is "127.0.0.1" or "localhost": two origins on one server.
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;

    void set_page(const std::string& path, std::string html);
    // Requests for this path are accepted and never answered.
    void set_silent(const std::string& path);

    // Called on the server's threads.
    std::string response_for(const std::string& request_line, bool& silent);

private:
    struct Page {
        std::string html;
        bool silent = false;
    };
    std::mutex mutex_;
    std::map<std::string, Page> pages_;
    struct Service;
    std::unique_ptr<Service> service_;
    std::uint16_t port_ = 0;
};
