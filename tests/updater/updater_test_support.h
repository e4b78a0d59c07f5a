#pragma once

// Shared by the updater tests: a unique temporary folder per test, files, and
// a local HTTPS server with a test authority.

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "updater/update_workers.h"

namespace brindova::updater {

// Readable reports in test failures.
inline void PrintTo(const CheckAvailable& report, std::ostream* out) {
    *out << "Available(" << report.release.version << ", " << report.release.windows_zip_url << ")";
}
inline void PrintTo(const CheckUpToDate&, std::ostream* out) { *out << "UpToDate"; }
inline void PrintTo(const CheckFailed& report, std::ostream* out) {
    *out << "Failed(" << report.message << ")";
}

}  // namespace brindova::updater

namespace brindova::updater::testing {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

// Polls until `done` holds or the time is up; returns the last answer.
template <class Predicate>
bool wait_until(Predicate done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The two loopback servers below are defined for Linux only
// (https_server_support.cpp).

// A TCP port on 127.0.0.1 that refuses every connection: a socket bound to it
// and never listening, so no other process can take the port meanwhile.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

// https_test_server.py on 127.0.0.1 with a port chosen by the system. It
// lives until this test process ends.
class TestHttpsServer {
public:
    TestHttpsServer();

    // https://127.0.0.1:{port}{path}
    std::string url(const std::string& path) const;
    // Puts a file where the server serves it as "/{name}".
    void serve(const std::string& name, const std::string& bytes) const;
    // The authority that signed the server's certificate.
    std::filesystem::path trusted_ca() const { return dir_.path() / "ca.pem"; }
    // An authority that signed nothing the server uses.
    std::filesystem::path other_ca() const { return dir_.path() / "other-ca.pem"; }
    // The User-Agent headers received so far, one a line.
    std::string received_user_agents() const;
    // Whether a "/drip" answer has been flowing for a while.
    bool drip_flowing() const;
    bool started() const { return port_ != 0; }

private:
    TempDir dir_;
    int port_ = 0;
};

}  // namespace brindova::updater::testing
