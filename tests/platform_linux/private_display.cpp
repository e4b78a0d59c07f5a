/*
 * Starts a private Xvfb in a forked child and learns its display number through a pipe. Xvfb
 * writes the number to the pipe's write end, named by -displayfd. The parent reads it into name_,
 * or records in why_ the reason it could not.
 */
#include "private_display.h"

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

constexpr int START_LIMIT_MS = 30000;

}  // namespace

PrivateDisplay::PrivateDisplay() {
    int ready[2];
    if (::pipe(ready) != 0) {
        why_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const std::string ready_fd = std::to_string(ready[1]);
    const pid_t test_process = ::getpid();
    server_ = ::fork();
    if (server_ == 0) {
        // The server goes when the test process goes, even when it is
        // killed for a time-out.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the test process ended before prctl took effect, no signal would ever arrive, so the
        // child quits instead.
        if (::getppid() != test_process) ::_exit(1);
        ::close(ready[0]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", ready_fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
                 "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    if (server_ < 0) {
        why_ = std::string("fork: ") + std::strerror(errno);
        ::close(ready[0]);
        return;
    }
    // Xvfb writes its display number and a newline once it takes clients.
    std::string number;
    pollfd waiting{ready[0], POLLIN, 0};
    // The parent has closed its own copy of the write end, so read returns 0 as soon as Xvfb exits
    // without writing.
    while (number.empty() || number.back() != '\n') {
        if (::poll(&waiting, 1, START_LIMIT_MS) <= 0) {
            why_ = "Xvfb gave no display number within 30 s";
            break;
        }
        char chunk[16];
        const ssize_t got = ::read(ready[0], chunk, sizeof chunk);
        if (got <= 0) {
            why_ = "Xvfb ended before it took clients (is it installed?)";
            break;
        }
        number.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(ready[0]);
    if (why_.empty()) {
        // Drops the trailing newline, so "99\n" becomes ":99".
        number.pop_back();
        name_ = ":" + number;
    }
}
