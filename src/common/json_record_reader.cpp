#include "common/json_record_reader.h"

#include <charconv>
#include <cmath>
#include <deque>
#include <exception>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>

namespace brindova::json::detail {
namespace {

// [SECTION] Input with line and column
//
// nlohmann's SAX callbacks carry no position, so the input is fed through an
// iterator that counts what the lexer has consumed. Columns count bytes, as
// most JSON tools do.

class PositionTracker {
public:
    void consume(char c) {
        previous_line_ = line_;
        previous_column_ = column_;
        last_ = c;
        if (c == '\n') {
            ++line_;
            column_ = 0;
        } else {
            ++column_;
        }
    }

    std::string describe() const { return describe(line_, column_); }
    bool consumed_nul() const { return last_ == '\0' && column_ > 0; }

    // The lexer reads one character past a number before it reports it; a
    // number always ends in a digit, so anything else is that lookahead.
    std::string describe_number_end() const {
        if (last_ >= '0' && last_ <= '9') return describe();
        return describe(previous_line_, previous_column_);
    }

private:
    static std::string describe(std::size_t line, std::size_t column) {
        return " at line " + std::to_string(line) + " column " + std::to_string(column);
    }

    std::size_t line_ = 1;
    std::size_t column_ = 0;
    std::size_t previous_line_ = 1;
    std::size_t previous_column_ = 0;
    char last_ = '\0';
};

// [SECTION] Size limits
//
// The library collects a whole string or number before it reports it, keeps
// every character it read since the last one started (white space, brackets
// and literals included) and counts no depth. So the limits are kept on the
// characters it consumes: once one is passed the input ends there for the
// library, which then fails inside the unfinished value, and the reader
// reports the limit instead.

// Characters in a row that are neither in a string nor in a number; JSON
// written by anyone but an attacker has far fewer.
constexpr std::size_t MAX_RUN_WITHOUT_VALUE = 1024 * 1024;

bool is_number_character(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Whether JSON text read one character at a time stands inside a string, so
// that what a string holds is never taken for a number, bracket or literal.
struct JsonStringCursor {
    bool in_string = false;
    bool escaped = false;

    // For a character read inside a string: follows escapes and ends the
    // string at its closing quote, which it reports.
    bool closes(char c) {
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            in_string = false;
            return true;
        }
        return false;
    }
};

class SizeGuard {
public:
    void consume(char c) {
        if (string_.in_string) {
            if (string_.closes(c)) {
                previous_ = c;
                return;
            }
            if (++string_bytes_ > MAX_STRING_BYTES) {
                exceeded_ = "a string is longer than " + std::to_string(MAX_STRING_BYTES) + " bytes";
            }
            return;
        }
        const bool after_letter = previous_ >= 'a' && previous_ <= 'z';
        previous_ = c;
        // An "e" after a letter belongs to a literal (true, false).
        if (is_number_character(c) && !(c == 'e' && after_letter)) {
            other_bytes_ = 0;
            if (++number_bytes_ > MAX_STRING_BYTES) {
                exceeded_ = "a number is longer than " + std::to_string(MAX_STRING_BYTES) + " bytes";
            }
            return;
        }
        number_bytes_ = 0;
        if (c == '"') {
            other_bytes_ = 0;
            string_.in_string = true;
            string_bytes_ = 0;
            return;
        }
        if (++other_bytes_ > MAX_RUN_WITHOUT_VALUE) {
            exceeded_ = "more than " + std::to_string(MAX_RUN_WITHOUT_VALUE) +
                        " bytes of white space, brackets and literals in a row";
        }
        if (c == '[' || c == '{') {
            if (++depth_ > MAX_NESTING_DEPTH) {
                exceeded_ = "nested deeper than " + std::to_string(MAX_NESTING_DEPTH) + " levels";
            }
        } else if ((c == ']' || c == '}') && depth_ > 0) {
            --depth_;
        }
    }

    const std::optional<std::string>& exceeded() const { return exceeded_; }

private:
    JsonStringCursor string_;
    char previous_ = '\0';
    std::size_t string_bytes_ = 0;
    std::size_t number_bytes_ = 0;
    std::size_t other_bytes_ = 0;
    std::size_t depth_ = 0;
    std::optional<std::string> exceeded_;
};

class TextSource {
public:
    explicit TextSource(std::string_view text) : text_(text) {}
    bool at_end() { return index_ >= text_.size() || guard_.exceeded(); }
    char peek() { return text_[index_]; }
    // The character `offset` places ahead, or nothing past the end or past
    // what the size limits let through.
    std::optional<char> peek_ahead(std::size_t offset) {
        if (offset > MAX_STRING_BYTES || offset >= text_.size() - index_) return std::nullopt;
        return text_[index_ + offset];
    }
    void advance() {
        guard_.consume(text_[index_]);
        tracker_.consume(text_[index_++]);
    }
    bool failed() const { return false; }
    const PositionTracker& tracker() const { return tracker_; }
    const SizeGuard& guard() const { return guard_; }

private:
    std::string_view text_;
    std::size_t index_ = 0;
    PositionTracker tracker_;
    SizeGuard guard_;
};

// Reads the stream's buffer directly: the stream's own peek and get set up a
// sentry for every character, which costs more than the whole lexer. A
// buffer that throws ends the input and counts as a failed read, as the
// stream would have recorded it.
class StreamSource {
public:
    using Traits = std::istream::traits_type;

    explicit StreamSource(std::istream& in) : in_(in), buffer_(in.good() ? in.rdbuf() : nullptr) {}
    bool at_end() { return guard_.exceeded() || (ahead_.empty() && next() == Traits::eof()); }
    char peek() { return ahead_.empty() ? Traits::to_char_type(next()) : ahead_.front(); }
    std::optional<char> peek_ahead(std::size_t offset) {
        if (offset > MAX_STRING_BYTES) return std::nullopt;
        while (ahead_.size() <= offset) {
            const auto c = take();
            if (c == Traits::eof()) return std::nullopt;
            ahead_.push_back(Traits::to_char_type(c));
        }
        return ahead_[offset];
    }
    void advance() {
        char c = '\0';
        if (ahead_.empty()) {
            c = Traits::to_char_type(take());
        } else {
            c = ahead_.front();
            ahead_.pop_front();
        }
        guard_.consume(c);
        tracker_.consume(c);
    }
    bool failed() const { return failed_ || in_.bad(); }
    const PositionTracker& tracker() const { return tracker_; }
    const SizeGuard& guard() const { return guard_; }

private:
    Traits::int_type next() { return read([](std::streambuf& buffer) { return buffer.sgetc(); }); }
    Traits::int_type take() { return read([](std::streambuf& buffer) { return buffer.sbumpc(); }); }

    template <class Read>
    Traits::int_type read(Read from) {
        if (buffer_ == nullptr || failed_) return Traits::eof();
        try {
            return from(*buffer_);
        } catch (...) {
            failed_ = true;
            in_.setstate(std::ios::badbit);
            return Traits::eof();
        }
    }

    std::istream& in_;
    std::streambuf* buffer_;
    bool failed_ = false;
    std::deque<char> ahead_;  // read from the stream, not yet handed to the lexer
    PositionTracker tracker_;
    SizeGuard guard_;
};

// [SECTION] Numbers as written
//
// A float member is the nearest float of the number's decimal text, so the
// reader keeps that text: the library hands over a double (rounding twice)
// and no text for integers, and it refuses a number beyond the double range
// outright. Such a number reaches the library as a zero of the same sign;
// the handler reads its text instead.

bool is_digit(std::optional<char> c) { return c && *c >= '0' && *c <= '9'; }

template <class Inner>
class NumberTextSource {
public:
    explicit NumberTextSource(Inner& inner) : inner_(inner) {}

    bool at_end() { return !substituting() && inner_.at_end(); }
    char peek() {
        if (!substituting()) notice_number();
        return substituting() ? substitute_[substitute_index_] : inner_.peek();
    }
    void advance() {
        if (!substituting()) notice_number();
        if (substituting()) {
            if (++substitute_index_ < substitute_.size()) return;
            for (std::size_t i = 0; i < number_.size(); ++i) inner_.advance();
            substitute_ = {};
            substitute_index_ = 0;
            after_number_ = true;
            return;
        }
        const char c = inner_.peek();
        inner_.advance();
        follow(c);
    }
    bool failed() const { return inner_.failed(); }
    const PositionTracker& tracker() const { return inner_.tracker(); }
    const SizeGuard& guard() const { return inner_.guard(); }

    // The text of the number the lexer read last.
    const std::string& number_text() const { return number_; }

private:
    bool substituting() const { return !substitute_.empty(); }

    // Strings are followed only so that digits inside them are not taken for
    // numbers; the lexer itself judges the text.
    void follow(char c) {
        if (string_.in_string) {
            string_.closes(c);
            after_number_ = false;
            return;
        }
        string_.in_string = c == '"';
        after_number_ = is_number_character(c);
    }

    // At the first character of a number: read the whole of it ahead, by the
    // JSON grammar, the way the lexer will.
    void notice_number() {
        if (string_.in_string || after_number_ || inner_.at_end()) return;
        const char first = inner_.peek();
        if (first != '-' && !(first >= '0' && first <= '9')) return;
        std::size_t length = first == '-' ? 1 : 0;
        const auto at = [&](std::size_t offset) { return inner_.peek_ahead(offset); };
        if (at(length) == '0') {
            ++length;
        } else if (is_digit(at(length))) {
            while (is_digit(at(length))) ++length;
        } else {
            return;
        }
        if (at(length) == '.' && is_digit(at(length + 1))) {
            length += 2;
            while (is_digit(at(length))) ++length;
        }
        if (at(length) == 'e' || at(length) == 'E') {
            std::size_t exponent = length + 1;
            if (at(exponent) == '+' || at(exponent) == '-') ++exponent;
            if (is_digit(at(exponent))) {
                length = exponent;
                while (is_digit(at(length))) ++length;
            }
        }
        number_.clear();
        for (std::size_t i = 0; i < length; ++i) number_.push_back(*at(i));
        double value = 0.0;
        const auto [end, error] = std::from_chars(number_.data(), number_.data() + number_.size(), value);
        if (error == std::errc::result_out_of_range) substitute_ = first == '-' ? "-0.0" : "0.0";
        after_number_ = true;
    }

    Inner& inner_;
    std::string number_;
    std::string_view substitute_;
    std::size_t substitute_index_ = 0;
    JsonStringCursor string_;
    bool after_number_ = false;
};

template <class Source>
class SourceIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    SourceIterator() = default;
    explicit SourceIterator(Source* source) : source_(source) {}

    char operator*() const { return source_->peek(); }
    SourceIterator& operator++() {
        source_->advance();
        return *this;
    }
    SourceIterator operator++(int) {
        SourceIterator before = *this;
        source_->advance();
        return before;
    }
    friend bool operator==(const SourceIterator& a, const SourceIterator& b) { return a.done() == b.done(); }
    friend bool operator!=(const SourceIterator& a, const SourceIterator& b) { return !(a == b); }

private:
    bool done() const { return source_ == nullptr || source_->at_end(); }

    Source* source_ = nullptr;
};

// [SECTION] Values as the reader met them

struct Scalar {
    enum class Type { Null, Boolean, Negative, Unsigned, Float, String } type = Type::Null;
    bool boolean = false;
    std::int64_t negative = 0;
    std::uint64_t unsigned_value = 0;
    std::string text;  // the string, or the number as written
};

std::string quote_for_message(const std::string& text) {
    constexpr std::size_t limit = 64;
    std::string shown = text.size() > limit ? text.substr(0, limit) + "..." : text;
    return "\"" + shown + "\"";
}

std::string describe(const Scalar& value) {
    switch (value.type) {
        case Scalar::Type::Null: return "null";
        case Scalar::Type::Boolean: return std::string("boolean `") + (value.boolean ? "true" : "false") + "`";
        case Scalar::Type::Negative: return "integer `" + std::to_string(value.negative) + "`";
        case Scalar::Type::Unsigned: return "integer `" + std::to_string(value.unsigned_value) + "`";
        case Scalar::Type::Float: return "floating point `" + value.text + "`";
        case Scalar::Type::String: return "string " + quote_for_message(value.text);
    }
    return "value";
}

std::string expected(const ValueSchema& schema) {
    switch (schema.kind) {
        case ValueKind::Boolean: return "a boolean";
        case ValueKind::Unsigned: return "u64";
        case ValueKind::String: return "a string";
        case ValueKind::OptionalFloat: return "f32 or null";
        case ValueKind::Record: return "struct " + schema.record->struct_name;
        case ValueKind::Sequence: return "a sequence";
    }
    return "a value";
}

// Where the decimal point of the number's first significant digit stands:
// 0 for 1 to 9.99..., -1 for 0.1 to 0.99... Nothing for a zero.
std::optional<std::int64_t> decimal_magnitude(std::string_view number) {
    constexpr std::int64_t limit = std::int64_t{1} << 40;
    const std::size_t exponent_at = number.find_first_of("eE");
    std::int64_t exponent = 0;
    if (exponent_at != std::string_view::npos) {
        std::string_view digits = number.substr(exponent_at + 1);
        const bool negative = digits.starts_with('-');
        if (negative || digits.starts_with('+')) digits.remove_prefix(1);
        for (char c : digits) exponent = std::min(limit, exponent * 10 + (c - '0'));
        if (negative) exponent = -exponent;
        number = number.substr(0, exponent_at);
    }
    if (number.starts_with('-')) number.remove_prefix(1);
    const std::size_t point = std::min(number.find('.'), number.size());
    for (std::size_t i = 0; i < number.size(); ++i) {
        if (number[i] == '.' || number[i] == '0') continue;
        const auto position = static_cast<std::int64_t>(i);
        const auto point_position = static_cast<std::int64_t>(point);
        return exponent + (i < point ? point_position - position - 1 : point_position - position);
    }
    return std::nullopt;
}

// The nearest float of a JSON number's text, rounded once. Beyond the float
// range a number rounds to infinity, below it to zero, keeping its sign.
float nearest_float(const std::string& number) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc::result_out_of_range) return value;
    const auto magnitude = decimal_magnitude(number);
    const float rounded = magnitude && *magnitude >= 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    return number.starts_with('-') ? -rounded : rounded;
}

// [SECTION] The SAX handler

template <class Source>
class RecordHandler final : public nlohmann::json_sax<nlohmann::json> {
public:
    RecordHandler(const ValueSchema& root, void* target, const Source& source)
        : root_(root), root_target_(target), source_(source) {}

    const std::optional<std::string>& error() const { return error_; }

    bool null() override { return on_scalar(Scalar{}); }

    bool boolean(bool value) override {
        Scalar scalar;
        scalar.type = Scalar::Type::Boolean;
        scalar.boolean = value;
        return on_scalar(scalar);
    }

    bool number_integer(number_integer_t value) override {
        Scalar scalar;
        scalar.type = Scalar::Type::Negative;
        scalar.negative = value;
        scalar.text = source_.number_text();
        return on_scalar(scalar, true);
    }

    bool number_unsigned(number_unsigned_t value) override {
        Scalar scalar;
        scalar.type = Scalar::Type::Unsigned;
        scalar.unsigned_value = value;
        scalar.text = source_.number_text();
        return on_scalar(scalar, true);
    }

    bool number_float(number_float_t, const string_t&) override {
        Scalar scalar;
        scalar.type = Scalar::Type::Float;
        scalar.text = source_.number_text();
        return on_scalar(scalar, true);
    }

    bool string(string_t& value) override {
        Scalar scalar;
        scalar.type = Scalar::Type::String;
        scalar.text = std::move(value);
        return on_scalar(scalar);
    }

    bool binary(binary_t&) override { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) override {
        Slot slot;
        if (!begin_container(slot)) return false;
        if (slot.schema == nullptr) return true;
        if (slot.schema->kind != ValueKind::Record) return fail("invalid type: map, expected " + expected(*slot.schema));
        const RecordSchema& record = *slot.schema->record;
        record.reset(slot.target);
        Frame frame;
        frame.type = Frame::Type::Object;
        frame.record = &record;
        frame.target = slot.target;
        frame.seen.assign(record.members.size(), false);
        stack_.push_back(std::move(frame));
        return true;
    }

    bool key(string_t& key) override {
        if (skip_depth_ > 0) return true;
        Frame& frame = stack_.back();
        const auto& members = frame.record->members;
        frame.pending = no_member;
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (members[i].key != key) continue;
            if (frame.seen[i]) return fail("duplicate field `" + key + "`");
            frame.seen[i] = true;
            frame.pending = i;
            break;
        }
        return true;
    }

    bool end_object() override {
        if (skip_depth_ > 0) return leave_skipped();
        const Frame& frame = stack_.back();
        const auto& members = frame.record->members;
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (!frame.seen[i] && members[i].presence == Presence::Required) {
                return fail("missing field `" + members[i].key + "`");
            }
        }
        stack_.pop_back();
        finish_value();
        return true;
    }

    bool start_array(std::size_t) override {
        Slot slot;
        if (!begin_container(slot)) return false;
        if (slot.schema == nullptr) return true;
        Frame frame;
        frame.target = slot.target;
        if (slot.schema->kind == ValueKind::Record) {
            frame.type = Frame::Type::RecordArray;
            frame.record = slot.schema->record.get();
            frame.record->reset(slot.target);
        } else if (slot.schema->kind == ValueKind::Sequence) {
            frame.type = Frame::Type::Sequence;
            frame.sequence = slot.schema;
            frame.record = slot.schema->record.get();
            frame.element.kind = ValueKind::Record;
            frame.element.record = slot.schema->record;
            slot.schema->clear_sequence(slot.target);
        } else {
            return fail("invalid type: sequence, expected " + expected(*slot.schema));
        }
        stack_.push_back(std::move(frame));
        return true;
    }

    bool end_array() override {
        if (skip_depth_ > 0) return leave_skipped();
        const Frame& frame = stack_.back();
        if (frame.type == Frame::Type::RecordArray) {
            const auto& members = frame.record->members;
            for (std::size_t i = frame.index; i < members.size(); ++i) {
                if (members[i].presence == Presence::Required) {
                    return fail("invalid length " + std::to_string(frame.index) + ", expected struct " +
                                frame.record->struct_name + " with " + std::to_string(i + 1) + " elements");
                }
            }
        } else if (frame.index < frame.sequence->count.min) {
            return fail("invalid length " + std::to_string(frame.index) + ", expected " + describe_count(*frame.sequence));
        }
        stack_.pop_back();
        finish_value();
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        return fail(shorten_last_read(strip_library_prefix(ex.what())));
    }

private:
    static constexpr std::size_t no_member = static_cast<std::size_t>(-1);

    struct Frame {
        enum class Type { Object, RecordArray, Sequence } type = Type::Object;
        const RecordSchema* record = nullptr;
        const ValueSchema* sequence = nullptr;
        void* target = nullptr;
        std::vector<bool> seen;          // Object: members met so far
        std::size_t pending = no_member;  // Object: the member whose value comes next
        std::size_t index = 0;           // RecordArray, Sequence: elements read so far
        ValueSchema element;             // Sequence: what each element is
    };

    // Where the next value goes; a null schema means the value is skipped.
    struct Slot {
        const ValueSchema* schema = nullptr;
        void* target = nullptr;
    };

    // Where a container that starts now goes; a null schema means it is
    // skipped, and skipping has begun.
    bool begin_container(Slot& slot) {
        if (skip_depth_ > 0) {
            ++skip_depth_;
            slot = Slot{};
            return true;
        }
        if (!take_slot(slot, false)) return false;
        if (slot.schema == nullptr) skip_depth_ = 1;
        return true;
    }

    bool take_slot(Slot& slot, bool is_number) {
        if (stack_.empty()) {
            slot = Slot{&root_, root_target_};
            return true;
        }
        Frame& frame = stack_.back();
        switch (frame.type) {
            case Frame::Type::Object:
                if (frame.pending != no_member) {
                    const MemberSchema& member = frame.record->members[frame.pending];
                    slot = Slot{&member.value, member.locate(frame.target)};
                } else {
                    slot = Slot{};
                }
                return true;
            case Frame::Type::RecordArray: {
                const auto& members = frame.record->members;
                if (frame.index >= members.size()) {
                    return fail("invalid length " + std::to_string(frame.index + 1) + ", expected struct " +
                                    frame.record->struct_name + " with at most " + std::to_string(members.size()) +
                                    " elements",
                                is_number);
                }
                const MemberSchema& member = members[frame.index];
                slot = Slot{&member.value, member.locate(frame.target)};
                return true;
            }
            case Frame::Type::Sequence: {
                const ValueSchema& sequence = *frame.sequence;
                void* element = frame.index < sequence.count.max
                                    ? sequence.sequence_element(frame.target, frame.index)
                                    : nullptr;
                if (element == nullptr) {
                    return fail("invalid length " + std::to_string(frame.index + 1) + ", expected " +
                                    describe_count(sequence),
                                is_number);
                }
                slot = Slot{&frame.element, element};
                return true;
            }
        }
        return fail("internal reader state");
    }

    static std::string describe_count(const ValueSchema& sequence) {
        const std::string what = "struct " + sequence.record->struct_name;
        if (sequence.count.min == sequence.count.max) {
            return std::to_string(sequence.count.min) + " elements of " + what;
        }
        if (sequence.count.max != std::numeric_limits<std::size_t>::max()) {
            return "at most " + std::to_string(sequence.count.max) + " elements of " + what;
        }
        return "at least " + std::to_string(sequence.count.min) + " elements of " + what;
    }

    bool on_scalar(const Scalar& value, bool is_number = false) {
        if (skip_depth_ > 0) return true;
        Slot slot;
        if (!take_slot(slot, is_number)) return false;
        if (slot.schema != nullptr && !store(*slot.schema, slot.target, value)) {
            return fail_with(value, *slot.schema, is_number);
        }
        finish_value();
        return true;
    }

    static bool store(const ValueSchema& schema, void* target, const Scalar& value) {
        switch (schema.kind) {
            case ValueKind::Boolean:
                if (value.type != Scalar::Type::Boolean) return false;
                *static_cast<bool*>(target) = value.boolean;
                return true;
            case ValueKind::Unsigned:
                // "-0" arrives as a signed zero: written without fraction and not below 0.
                if (value.type == Scalar::Type::Negative && value.negative == 0) {
                    *static_cast<std::uint64_t*>(target) = 0;
                    return true;
                }
                if (value.type != Scalar::Type::Unsigned) return false;
                *static_cast<std::uint64_t*>(target) = value.unsigned_value;
                return true;
            case ValueKind::String:
                if (value.type != Scalar::Type::String) return false;
                *static_cast<std::string*>(target) = value.text;
                return true;
            case ValueKind::OptionalFloat: {
                auto& zoom = *static_cast<std::optional<float>*>(target);
                switch (value.type) {
                    case Scalar::Type::Null: zoom.reset(); return true;
                    case Scalar::Type::Negative:
                    case Scalar::Type::Unsigned:
                    case Scalar::Type::Float: zoom = nearest_float(value.text); return true;
                    default: return false;
                }
            }
            case ValueKind::Record:
            case ValueKind::Sequence: return false;
        }
        return false;
    }

    bool fail_with(const Scalar& value, const ValueSchema& schema, bool is_number) {
        const bool wrong_value = schema.kind == ValueKind::Unsigned && value.type == Scalar::Type::Negative;
        return fail(std::string(wrong_value ? "invalid value: " : "invalid type: ") + describe(value) + ", expected " +
                        expected(schema),
                    is_number);
    }

    void finish_value() {
        if (stack_.empty()) return;
        Frame& frame = stack_.back();
        if (frame.type == Frame::Type::Object) {
            frame.pending = no_member;
        } else {
            ++frame.index;
        }
    }

    bool leave_skipped() {
        if (--skip_depth_ == 0) finish_value();
        return true;
    }

    // The library quotes everything it read since the last string or number
    // began, up to a mebibyte; the end of it is what places the fault.
    static std::string shorten_last_read(const std::string& message) {
        constexpr std::string_view LAST_READ = "last read: '";
        constexpr std::size_t kept = 64;
        const auto open = message.find(LAST_READ);
        if (open == std::string::npos) return message;
        const std::size_t start = open + LAST_READ.size();
        auto close = message.rfind("'; expected ");
        if (close == std::string::npos || close < start) close = message.rfind('\'');
        if (close == std::string::npos || close < start || close - start <= kept) return message;
        return message.substr(0, start) + "..." + message.substr(close - kept);
    }

    static std::string strip_library_prefix(const std::string& what) {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: <detail>"
        const auto column = what.find(", column ");
        if (column != std::string::npos) {
            const auto colon = what.find(": ", column);
            if (colon != std::string::npos) return what.substr(colon + 2);
        }
        const auto bracket = what.find("] ");
        return bracket == std::string::npos ? what : what.substr(bracket + 2);
    }

    bool fail(const std::string& message, bool at_number_end = false) {
        if (!error_) {
            error_ = message +
                     (at_number_end ? source_.tracker().describe_number_end() : source_.tracker().describe());
        }
        return false;
    }

    const ValueSchema& root_;
    void* root_target_;
    const Source& source_;
    std::vector<Frame> stack_;
    std::size_t skip_depth_ = 0;
    std::optional<std::string> error_;
};

template <class Source>
Status read_from(Source& source, const ValueSchema& schema, void* target) {
    if (!source.at_end() && static_cast<unsigned char>(source.peek()) == 0xEF) {
        return make_error(ErrorKind::Parse, "a byte-order mark is not allowed at line 1 column 1");
    }
    RecordHandler<Source> handler(schema, target, source);
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(SourceIterator<Source>(&source), SourceIterator<Source>(), &handler,
                                           nlohmann::json::input_format_t::json, true, false);
    } catch (const std::exception& ex) {
        return make_error(ErrorKind::Io, std::string("failed to read the input: ") + ex.what() + source.tracker().describe());
    }
    if (source.failed()) return make_error(ErrorKind::Io, "failed to read the input" + source.tracker().describe());
    if (source.guard().exceeded()) {
        return make_error(ErrorKind::Parse, *source.guard().exceeded() + source.tracker().describe());
    }
    if (handler.error()) return make_error(ErrorKind::Parse, *handler.error());
    if (!parsed) return make_error(ErrorKind::Parse, "invalid JSON" + source.tracker().describe());
    // The library takes a NUL byte for the end of the text; here it is a
    // character after the value like any other.
    if (source.tracker().consumed_nul() || !source.at_end()) {
        return make_error(ErrorKind::Parse, "trailing characters" + source.tracker().describe());
    }
    return ok_status();
}

}  // namespace

Status read_value(std::string_view text, const ValueSchema& schema, void* target) {
    TextSource text_source(text);
    NumberTextSource source(text_source);
    return read_from(source, schema, target);
}

Status read_value(std::istream& in, const ValueSchema& schema, void* target) {
    StreamSource stream_source(in);
    NumberTextSource source(stream_source);
    return read_from(source, schema, target);
}

}  // namespace brindova::json::detail
