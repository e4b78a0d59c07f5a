#include "updater_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/process.h"

namespace brindova::updater::testing {

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = base / ("brindova-updater-test-" + std::to_string(random()) + "-" +
                        std::to_string(counter++));
        if (std::filesystem::create_directory(path_)) return;
    }
    throw std::runtime_error("no unique temporary folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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

RefusingPort::~RefusingPort() { ::close(socket_); }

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

void TestHttpsServer::serve(const std::string& name, const std::string& bytes) const {
    write_file(dir_.path() / "www" / name, bytes);
}

std::string TestHttpsServer::received_user_agents() const {
    return read_file(dir_.path() / "user-agents");
}

}  // namespace brindova::updater::testing
