#pragma once

#include <sys/types.h>

#include <string>

// An X server of the test's own (Xvfb on a display number it picks itself),
// for tests that change what the display holds for everyone, such as its
// keyboard layout. The server ends with the test process, however that ends,
// so nothing it was told outlives the test.
class PrivateDisplay {
public:
    PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N", or empty when the server did not start (why() says why).
    const std::string& name() const { return name_; }
    const std::string& why() const { return why_; }

private:
    pid_t server_ = -1;
    std::string name_;
    std::string why_;
};
