/*
 * Builds JSON text in one growing string from a sequence of begin, end, key and value calls.
 * Writer keeps a stack of levels, each counting the values written in it, and before_value uses
 * that count to place commas and line breaks. after_key_ makes the value that follows a key stay
 * on the key's line with no comma. Callers must close each container they open and give each key
 * exactly one value, since close reads the innermost level.
 */
#include "common/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>

#include "common/text.h"

namespace brindova::json {

// Decodes one code point at a time; a byte that starts no well-formed sequence becomes U+FFFD and
// only that byte is skipped, so decoding resumes at the next byte.
void append_escaped_string(std::string& out, std::string_view text) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    out.push_back('"');
    while (!text.empty()) {
        const auto decoded = text::decode_utf8(text);
        if (decoded.length == 0) {
            text::append_utf8(out, 0xFFFD);
            text.remove_prefix(1);
            continue;
        }
        const char32_t c = decoded.code_point;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(hex_digits[c >> 4]);
                    out.push_back(hex_digits[c & 0xF]);
                } else {
                    // Copies the code point's original bytes rather than encoding it again.
                    out.append(text.substr(0, decoded.length));
                }
        }
        text.remove_prefix(decoded.length);
    }
    out.push_back('"');
}

std::string json_escape_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_escaped_string(out, text);
    return out;
}

std::optional<std::string> float_text(float value) {
    if (!std::isfinite(value)) return std::nullopt;
    std::array<char, 64> buffer{};
    // Without a format argument, to_chars gives the shortest text that reads back as the same
    // float.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc{}) return std::nullopt;
    std::string text(buffer.data(), end);
    // Shortest form of 1.0f is "1", so ".0" is added; "1e+20" already has an exponent and stays.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

void Writer::new_line(std::size_t depth) {
    if (layout_ == Layout::Compact) return;
    out_.push_back('\n');
    out_.append(depth * 2, ' ');
}

void Writer::before_value() {
    // The value after a key shares its line and takes no comma.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    // Post-increment, so only the second and later values of a level get a comma.
    if (level.count++ > 0) out_.push_back(',');
    // Indent follows the number of open levels: a member of the top object gets two spaces.
    new_line(levels_.size());
}

void Writer::open(char bracket) {
    before_value();
    out_.push_back(bracket);
    levels_.push_back(Level{});
}

void Writer::close(char bracket) {
    // An empty container closes right after its opening bracket, giving "[]" or "{}".
    const bool had_members = levels_.back().count > 0;
    levels_.pop_back();
    if (had_members) new_line(levels_.size());
    out_.push_back(bracket);
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view name) {
    before_value();
    append_escaped_string(out_, name);
    out_ += layout_ == Layout::Pretty ? ": " : ":";
    after_key_ = true;
}

void Writer::string(std::string_view text) {
    before_value();
    append_escaped_string(out_, text);
}

void Writer::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void Writer::unsigned_integer(std::uint64_t value) {
    before_value();
    out_ += std::to_string(value);
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::optional_float(std::optional<float> value) {
    // Absent and non-finite values both end up as "null".
    const std::optional<std::string> text = value ? float_text(*value) : std::nullopt;
    before_value();
    out_ += text ? *text : "null";
}

void Writer::string_member(std::string_view name, std::string_view text) {
    key(name);
    string(text);
}

void Writer::boolean_member(std::string_view name, bool value) {
    key(name);
    boolean(value);
}

void Writer::unsigned_member(std::string_view name, std::uint64_t value) {
    key(name);
    unsigned_integer(value);
}

void Writer::optional_float_member(std::string_view name, std::optional<float> value) {
    key(name);
    optional_float(value);
}

}  // namespace brindova::json
