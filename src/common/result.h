#pragma once

// A small value-or-error type. Subsystems return it instead of throwing, so a
// failure always arrives as a value the caller has to look at.

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace brindova {

// What kind of failure an error is, for callers that act on it; the message
// is for people.
enum class ErrorKind : std::uint8_t {
    Other = 0,
    Unsupported,  // the platform or engine cannot do this at all
    Io,           // a file or folder could not be read, written or made
    Network,      // a request failed or was refused
    Parse,        // bytes from outside are not what they should be
};

struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::Other;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }
inline Error make_error(ErrorKind kind, std::string message) { return Error{std::move(message), kind}; }

// The same failure, its message preceded by what was being done.
inline Error with_context(std::string_view context, const Error& cause) {
    return Error{std::string(context) + cause.message, cause.kind};
}

// "unsupported", "I/O", ... for log lines.
constexpr std::string_view error_kind_name(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Unsupported: return "unsupported";
        case ErrorKind::Io: return "I/O";
        case ErrorKind::Network: return "network";
        case ErrorKind::Parse: return "parse";
        case ErrorKind::Other: break;
    }
    return "other";
}

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(state_); }
    const T& value() const& { assert(ok()); return std::get<0>(state_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const& { assert(!ok()); return std::get<1>(state_); }
    Error&& error() && { assert(!ok()); return std::get<1>(std::move(state_)); }

    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Error& error() const { assert(!ok_); return error_; }

private:
    Error error_{};
    bool ok_ = true;
};

using Status = Result<void>;

inline Status ok_status() { return Status{}; }

}  // namespace brindova
