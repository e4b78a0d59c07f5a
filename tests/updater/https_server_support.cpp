// The loopback servers of the HTTPS tests, which run on Linux only: the
// server is a Linux program (the Windows client meets it through
// tests/platform_windows/with_https_server.py instead).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/process.h"
#include "updater_test_support.h"

namespace brindova::updater::testing {

// Binds a TCP socket to a loopback port the kernel picks but never listens, so connections to that
// port are refused while the port stays reserved for this object's life; getsockname reads back
// the picked number. On failure the socket is closed before throwing, since no destructor runs for
// a half-built object.
RefusingPort::RefusingPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ < 0) throw std::runtime_error("no socket for a refusing port");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(socket_);
        throw std::runtime_error("cannot bind a refusing port");
    }
    port_ = ntohs(address.sin_port);
}

// Closing the socket releases the port.
RefusingPort::~RefusingPort() { ::close(socket_); }

// Starts the Python server detached with its work folder and this process's id, then waits up to
// 20 s for it to write its port number into the port file. If either step fails the constructor
// returns early and port_ keeps the value it had before.
TestHttpsServer::TestHttpsServer() {
    platform::DetachedCommand command;
    command.program = "python3";
    command.arguments = {BRINDOVA_TEST_HTTPS_SERVER, dir_.path().string(),
                         std::to_string(platform::current_process_id())};
    if (!platform::start_detached_process(command)) return;
    const std::filesystem::path port_file = dir_.path() / "port";
    if (!wait_until([&] { return std::filesystem::exists(port_file); }, std::chrono::seconds(20))) {
        return;
    }
    port_ = std::stoi(read_file(port_file));
}

std::string TestHttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

// Writes the bytes under the www subfolder of the server's folder, using the name as given.
void TestHttpsServer::serve(const std::string& name, const std::string& bytes) const {
    write_file(dir_.path() / "www" / name, bytes);
}

// Read from the user-agents file in the server's folder.
std::string TestHttpsServer::received_user_agents() const {
    return read_file(dir_.path() / "user-agents");
}

// True once a drip-flowing file exists in the server's folder.
bool TestHttpsServer::drip_flowing() const { return std::filesystem::exists(dir_.path() / "drip-flowing"); }

}  // namespace brindova::updater::testing
