#pragma once

// JSON writer for the program's files and page scripts.
//
// Pretty layout: every member and element on a line of its own, two spaces of
// indent per level, ": " after a key, an empty container as [] or {}, and no
// line break after the last closing bracket. Compact layout: no white space.
// Strings escape the quotation mark, the backslash and U+0000 to U+001F
// (\b \t \n \f \r by name, the rest as \u00XX in lower case); every other
// character stands as UTF-8. Bytes that are not well-formed UTF-8 are written
// as U+FFFD, so the output always reads back.
//
//   json::Writer out(json::Layout::Pretty);
//   out.begin_object();
//   out.key("entries");
//   out.begin_array();
//   out.end_array();
//   out.end_object();
//   std::string text = out.take();  // "{\n  \"entries\": []\n}"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindova::json {

// `text` as a quoted JSON string.
std::string json_escape_string(std::string_view text);
void append_escaped_string(std::string& out, std::string_view text);

// The shortest text that reads back as the same float, with at least one
// digit after the point in plain notation ("1.0", "0.55"); large and tiny
// values may use an exponent. Non-finite values have no JSON form: nullopt.
std::optional<std::string> float_text(float value);

enum class Layout { Pretty, Compact };

class Writer {
public:
    explicit Writer(Layout layout) : layout_(layout) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);

    void string(std::string_view text);
    void boolean(bool value);
    void unsigned_integer(std::uint64_t value);
    void null();
    // Absent or non-finite values are written as null.
    void optional_float(std::optional<float> value);

    // A key and its value in one call.
    void string_member(std::string_view name, std::string_view text);
    void boolean_member(std::string_view name, bool value);
    void unsigned_member(std::string_view name, std::uint64_t value);
    void optional_float_member(std::string_view name, std::optional<float> value);

    std::string take() { return std::move(out_); }

private:
    void before_value();
    void open(char bracket);
    void close(char bracket);
    void new_line(std::size_t depth);

    struct Level {
        std::size_t count = 0;
    };

    Layout layout_;
    std::string out_;
    std::vector<Level> levels_;
    bool after_key_ = false;
};

}  // namespace brindova::json
