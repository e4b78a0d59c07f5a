/*
 * Serves fixed pages over HTTP/1.1 on a loopback port picked at construction, using a GLib
 * threaded socket service whose run signal calls serve on a worker thread for each connection.
 * serve reads up to the blank line that ends the headers and asks response_for for the answer to
 * the request line. It then writes that answer and closes, or, for a silent page, holds the
 * connection open. pages_ is written by the setters on the test's thread and read on the workers,
 * so every access takes mutex_.
 */
#include "local_http_server.h"

#include <gio/gio.h>

#include <chrono>
#include <thread>

struct LocalHttpServer::Service {
    GSocketService* service = nullptr;
    GCancellable* stop = nullptr;
};

namespace {

gboolean serve(GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer user_data) noexcept {
    auto* server = static_cast<LocalHttpServer*>(user_data);
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const gssize got = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
        // The peer closed or the read failed before the headers ended, so nothing is sent.
        if (got <= 0) return TRUE;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    bool silent = false;
    const std::string response = server->response_for(request.substr(0, request.find("\r\n")), silent);
    if (silent) {
        // Holds the connection open without a byte until the peer goes away.
        while (g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr) > 0) {
        }
        return TRUE;
    }
    g_output_stream_write_all(out, response.data(), response.size(), nullptr, nullptr, nullptr);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
}

}  // namespace

LocalHttpServer::LocalHttpServer() : service_(std::make_unique<Service>()) {
    // At most 16 worker threads run at once; further connections wait for a free one.
    service_->service = g_threaded_socket_service_new(16);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* effective = nullptr;
    // Port 0 makes the system pick a free port, which is read back from the effective address. If
    // binding fails, port_ stays 0 and started() reports false.
    if (g_socket_listener_add_address(G_SOCKET_LISTENER(service_->service), address, G_SOCKET_TYPE_STREAM,
                                      G_SOCKET_PROTOCOL_TCP, nullptr, &effective, nullptr)) {
        port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective));
        g_object_unref(effective);
    }
    g_object_unref(address);
    g_object_unref(loopback);
    // this is passed to serve as user_data, and the destructor disconnects the handler by that
    // same pointer.
    g_signal_connect(service_->service, "run", G_CALLBACK(serve), this);
    g_socket_service_start(service_->service);
}

LocalHttpServer::~LocalHttpServer() {
    g_socket_service_stop(service_->service);
    g_socket_listener_close(G_SOCKET_LISTENER(service_->service));
    g_signal_handlers_disconnect_by_data(service_->service, this);
    g_object_unref(service_->service);
}

std::string LocalHttpServer::url(const std::string& path, const std::string& host) const {
    return "http://" + host + ":" + std::to_string(port_) + path;
}

void LocalHttpServer::set_page(const std::string& path, std::string html) {
    std::lock_guard lock(mutex_);
    pages_[path] = Page{std::move(html), false};
}

void LocalHttpServer::set_silent(const std::string& path) {
    std::lock_guard lock(mutex_);
    pages_[path] = Page{{}, true};
}

std::string LocalHttpServer::response_for(const std::string& request_line, bool& silent) {
    const auto first_space = request_line.find(' ');
    const auto second_space = request_line.find(' ', first_space + 1);
    // Takes the text between the first two spaces, so "GET /count.html?x=1 HTTP/1.1" gives
    // "/count.html?x=1". The query is then cut off, so any query matches the bare path.
    std::string path = request_line.substr(first_space + 1, second_space - first_space - 1);
    if (const auto query = path.find('?'); query != std::string::npos) path.resize(query);
    std::lock_guard lock(mutex_);
    const auto found = pages_.find(path);
    if (found == pages_.end()) {
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    // A silent page still yields a 200 response here; serve checks silent and never writes it.
    silent = found->second.silent;
    const std::string& body = found->second.html;
    // no-store makes the engine fetch the page again on reload instead of reusing a copy, and
    // Connection: close matches serve closing after one answer.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
