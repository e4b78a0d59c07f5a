#include "common/json_record_reader.h"

#include <charconv>
#include <exception>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>

// nlohmann's SAX parser judges the syntax and hands over values one by one;
// the handler below walks the record schema along them. The input beneath the
// parser adds what the library does not give: line and column, the limits,
// and numbers as written.

namespace brindova::json::detail {
namespace {

struct Scalar {
    enum class Type { Null, Boolean, Negative, Unsigned, Float, String } type = Type::Null;
    bool boolean = false;
    std::int64_t negative = 0;
    std::uint64_t unsigned_value = 0;
    std::string text;  // the string, or the number as written
};

std::string describe(const Scalar& value);
std::string expected(const ValueSchema& schema);
float nearest_float(const std::string& number);

// [SECTION] The schema walk

template <class Input>
class RecordHandler final : public nlohmann::json_sax<nlohmann::json> {
public:
    RecordHandler(const ValueSchema& root, void* target, const Input& input)
        : root_(root), root_target_(target), input_(input) {}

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
        return on_number(std::move(scalar));
    }

    bool number_unsigned(number_unsigned_t value) override {
        Scalar scalar;
        scalar.type = Scalar::Type::Unsigned;
        scalar.unsigned_value = value;
        return on_number(std::move(scalar));
    }

    // The library's text holds the locale's decimal point and, for a number
    // the input shortened, not all of its digits: the input's text is used.
    bool number_float(number_float_t, const string_t&) override {
        Scalar scalar;
        scalar.type = Scalar::Type::Float;
        return on_number(std::move(scalar));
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
        --depth_;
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
        --depth_;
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
    // skipped, and skipping has begun. The library keeps a state per open
    // container and counts none, so the depth is limited here.
    bool begin_container(Slot& slot) {
        if (++depth_ > MAX_NESTING_DEPTH) {
            return fail("nested deeper than " + std::to_string(MAX_NESTING_DEPTH) + " levels");
        }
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

    bool on_number(Scalar scalar) {
        scalar.text = input_.number_text();
        return on_scalar(scalar, true);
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

    // A number's value reaches the handler once the library has read the
    // character after it.
    bool fail(const std::string& message, bool at_number_end = false) {
        if (!error_) error_ = message + (at_number_end ? input_.number_end_position() : input_.position());
        return false;
    }

    const ValueSchema& root_;
    void* root_target_;
    const Input& input_;
    std::vector<Frame> stack_;
    std::size_t depth_ = 0;
    std::size_t skip_depth_ = 0;
    std::optional<std::string> error_;
};

// [SECTION] Values in messages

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

// [SECTION] Floats from their decimal text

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

// [SECTION] The input beneath the library
//
// The library collects a whole string or number before it reports it, keeps
// every character read since the last one began (white space, brackets and
// literals included), and refuses a number beyond the double range outright.
// So the limits are kept on the characters it consumes: once one is passed
// the input ends there for the library, which then fails inside the
// unfinished value, and the reader reports the limit instead. Columns count
// bytes, as most JSON tools do.

// Characters in a row that are neither in a string nor in a number; JSON
// written by anyone but an attacker has far fewer.
constexpr std::size_t MAX_RUN_WITHOUT_VALUE = 1024 * 1024;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_number_character(char c) {
    return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A number followed character by character by the JSON grammar, kept as
// written. Digits that would take it near the end of the double range are
// not shown to the library, which would refuse it; the kind it reports
// (integer or not, within 64 bits or not) stays the same. Number characters
// right after the number are no new number: the library fails on them.
class WrittenNumber {
public:
    // Whether `c` belongs to the number or to what directly follows it.
    bool continues(char c) {
        if (part_ == Part::None) return false;
        if (!is_number_character(c)) {
            part_ = Part::None;
            return false;
        }
        if (part_ != Part::Trailing && grammar_takes(c)) {
            text_.push_back(c);
        } else {
            part_ = Part::Trailing;
        }
        ++length_;
        return true;
    }

    bool begins(char c) {
        if (c != '-' && !is_digit(c)) return false;
        text_.assign(1, c);
        length_ = 1;
        part_ = Part::Integer;
        integer_digits_ = is_digit(c) ? 1 : 0;
        exponent_ = 0;
        negative_exponent_ = false;
        return true;
    }

    bool hidden_from_library(char c) const {
        if (!is_digit(c)) return false;
        const std::size_t shown_digits = std::min(integer_digits_, SHOWN_MAGNITUDE);
        if (part_ == Part::Integer) return shown_digits == SHOWN_MAGNITUDE;
        // The exponent's first digit is always shown: without it the library
        // would see no number at all.
        return part_ == Part::Exponent && !negative_exponent_ && is_digit(text_.back()) &&
               shown_digits + exponent_ * 10 + static_cast<std::size_t>(c - '0') > SHOWN_MAGNITUDE;
    }

    const std::string& text() const { return text_; }
    std::size_t length() const { return length_; }  // with what directly follows

private:
    enum class Part { None, Integer, Fraction, Exponent, Trailing };

    // Below the double range's end, 1.8e308, even with one exponent digit
    // (up to 9) more.
    static constexpr std::size_t SHOWN_MAGNITUDE = 298;

    bool grammar_takes(char c) {
        if (is_digit(c) && part_ == Part::Integer) {
            const bool after_leading_zero = integer_digits_ == 1 && text_.back() == '0';
            ++integer_digits_;
            return !after_leading_zero;
        }
        if (is_digit(c) && part_ == Part::Exponent) {
            exponent_ = std::min(exponent_ * 10 + static_cast<std::size_t>(c - '0'), SHOWN_MAGNITUDE + 1);
        }
        if (is_digit(c)) return true;
        if (c == '.' && part_ == Part::Integer) return enter(Part::Fraction);
        if ((c == 'e' || c == 'E') && part_ != Part::Exponent) return enter(Part::Exponent);
        if ((c != '+' && c != '-') || (text_.back() != 'e' && text_.back() != 'E')) return false;
        negative_exponent_ = c == '-';
        return true;
    }

    bool enter(Part part) {
        part_ = part;
        return true;
    }

    std::string text_;
    std::size_t length_ = 0;
    Part part_ = Part::None;
    std::size_t integer_digits_ = 0;
    std::size_t exponent_ = 0;  // so far, stopping past the shown magnitude
    bool negative_exponent_ = false;
};

// Line, column and the limits over the characters consumed.
class ConsumedText {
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
        if (in_string_) {
            follow_string(c);
        } else if (number_.continues(c) || number_.begins(c)) {
            run_ = 0;
            if (number_.length() > MAX_STRING_BYTES) exceed("a number is longer than");
        } else if (c == '"') {
            run_ = 0;
            in_string_ = true;
            string_bytes_ = 0;
        } else if (++run_ > MAX_RUN_WITHOUT_VALUE) {
            exceeded_ = "more than " + std::to_string(MAX_RUN_WITHOUT_VALUE) +
                        " bytes of white space, brackets and literals in a row";
        }
    }

    std::string position() const { return describe(line_, column_); }
    // The library reads one character past a number before it reports it; a
    // number always ends in a digit, so anything else is that lookahead.
    std::string number_end_position() const {
        return is_digit(last_) ? position() : describe(previous_line_, previous_column_);
    }
    bool consumed_nul() const { return last_ == '\0' && column_ > 0; }
    const std::optional<std::string>& exceeded() const { return exceeded_; }
    const WrittenNumber& number() const { return number_; }

private:
    static std::string describe(std::size_t line, std::size_t column) {
        return " at line " + std::to_string(line) + " column " + std::to_string(column);
    }

    void follow_string(char c) {
        if (escaped_) {
            escaped_ = false;
        } else if (c == '\\') {
            escaped_ = true;
        } else if (c == '"') {
            in_string_ = false;
            return;
        }
        if (++string_bytes_ > MAX_STRING_BYTES) exceed("a string is longer than");
    }

    void exceed(const char* what) { exceeded_ = std::string(what) + " " + std::to_string(MAX_STRING_BYTES) + " bytes"; }

    std::size_t line_ = 1;
    std::size_t column_ = 0;
    std::size_t previous_line_ = 1;
    std::size_t previous_column_ = 0;
    char last_ = '\0';
    bool in_string_ = false;
    bool escaped_ = false;
    std::size_t string_bytes_ = 0;
    std::size_t run_ = 0;
    WrittenNumber number_;
    std::optional<std::string> exceeded_;
};

using Traits = std::istream::traits_type;

class TextBytes {
public:
    explicit TextBytes(std::string_view text) : text_(text) {}
    Traits::int_type peek() const { return index_ < text_.size() ? Traits::to_int_type(text_[index_]) : Traits::eof(); }
    void bump() { ++index_; }
    bool failed() const { return false; }

private:
    std::string_view text_;
    std::size_t index_ = 0;
};

// Reads the stream's buffer directly: the stream's own peek and get set up a
// sentry for every character, which costs more than the whole lexer. A
// buffer that throws ends the input and counts as a failed read, as the
// stream would have recorded it.
class StreamBytes {
public:
    explicit StreamBytes(std::istream& in) : in_(in), buffer_(in.good() ? in.rdbuf() : nullptr) {}
    Traits::int_type peek() { return read([](std::streambuf& buffer) { return buffer.sgetc(); }); }
    void bump() { read([](std::streambuf& buffer) { return buffer.sbumpc(); }); }
    bool failed() const { return failed_ || in_.bad(); }

private:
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
};

template <class Bytes>
class Input {
public:
    template <class Source>
    explicit Input(Source& source) : bytes_(source) {}

    bool at_end() { return next() == Traits::eof() || consumed_.exceeded(); }
    char peek() { return Traits::to_char_type(next()); }
    void advance() {
        consumed_.consume(Traits::to_char_type(next()));
        bytes_.bump();
        next_.reset();
    }

    bool failed() const { return bytes_.failed(); }
    const ConsumedText& consumed() const { return consumed_; }
    std::string position() const { return consumed_.position(); }
    std::string number_end_position() const { return consumed_.number_end_position(); }
    const std::string& number_text() const { return consumed_.number().text(); }

private:
    // The next character for the library, past the digits it is not shown.
    Traits::int_type next() {
        if (next_) return *next_;
        auto c = bytes_.peek();
        while (c != Traits::eof() && !consumed_.exceeded() &&
               consumed_.number().hidden_from_library(Traits::to_char_type(c))) {
            consumed_.consume(Traits::to_char_type(c));
            bytes_.bump();
            c = bytes_.peek();
        }
        next_ = c;
        return c;
    }

    Bytes bytes_;
    ConsumedText consumed_;
    std::optional<Traits::int_type> next_;
};

template <class Input>
class LibraryIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    LibraryIterator() = default;
    explicit LibraryIterator(Input* input) : input_(input) {}

    char operator*() const { return input_->peek(); }
    LibraryIterator& operator++() {
        input_->advance();
        return *this;
    }
    LibraryIterator operator++(int) {
        LibraryIterator before = *this;
        input_->advance();
        return before;
    }
    friend bool operator==(const LibraryIterator& a, const LibraryIterator& b) { return a.done() == b.done(); }
    friend bool operator!=(const LibraryIterator& a, const LibraryIterator& b) { return !(a == b); }

private:
    bool done() const { return input_ == nullptr || input_->at_end(); }

    Input* input_ = nullptr;
};

template <class Bytes, class Source>
Status read_from(Source& source, const ValueSchema& schema, void* target) {
    Input<Bytes> input(source);
    if (!input.at_end() && static_cast<unsigned char>(input.peek()) == 0xEF) {
        return make_error(ErrorKind::Parse, "a byte-order mark is not allowed at line 1 column 1");
    }
    RecordHandler<Input<Bytes>> handler(schema, target, input);
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(LibraryIterator(&input), LibraryIterator<Input<Bytes>>(), &handler,
                                           nlohmann::json::input_format_t::json, true, false);
    } catch (const std::exception& ex) {
        return make_error(ErrorKind::Io, std::string("failed to read the input: ") + ex.what() + input.position());
    }
    if (input.failed()) return make_error(ErrorKind::Io, "failed to read the input" + input.position());
    if (const auto& exceeded = input.consumed().exceeded()) {
        return make_error(ErrorKind::Parse, *exceeded + input.position());
    }
    if (handler.error()) return make_error(ErrorKind::Parse, *handler.error());
    if (!parsed) return make_error(ErrorKind::Parse, "invalid JSON" + input.position());
    // The library takes a NUL byte for the end of the text; here it is a
    // character after the value like any other.
    if (input.consumed().consumed_nul() || !input.at_end()) {
        return make_error(ErrorKind::Parse, "trailing characters" + input.position());
    }
    return ok_status();
}

}  // namespace

Status read_value(std::string_view text, const ValueSchema& schema, void* target) {
    return read_from<TextBytes>(text, schema, target);
}

Status read_value(std::istream& in, const ValueSchema& schema, void* target) {
    return read_from<StreamBytes>(in, schema, target);
}

}  // namespace brindova::json::detail
