#include "common/json_record_reader.h"

#include <cfloat>
#include <cmath>
#include <exception>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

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

class TextSource {
public:
    explicit TextSource(std::string_view text) : text_(text) {}
    bool at_end() { return index_ >= text_.size(); }
    char peek() { return text_[index_]; }
    void advance() { tracker_.consume(text_[index_++]); }
    bool failed() const { return false; }
    const PositionTracker& tracker() const { return tracker_; }

private:
    std::string_view text_;
    std::size_t index_ = 0;
    PositionTracker tracker_;
};

class StreamSource {
public:
    explicit StreamSource(std::istream& in) : in_(in) {}
    bool at_end() { return in_.peek() == std::istream::traits_type::eof(); }
    char peek() { return std::istream::traits_type::to_char_type(in_.peek()); }
    void advance() { tracker_.consume(std::istream::traits_type::to_char_type(in_.get())); }
    bool failed() const { return in_.bad(); }
    const PositionTracker& tracker() const { return tracker_; }

private:
    std::istream& in_;
    PositionTracker tracker_;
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
    double floating = 0.0;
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

// Nearest float; doubles beyond the float range round to the largest float
// or to infinity as IEEE rounding would (a plain cast is undefined there).
float nearest_float(double value) {
    constexpr double halfway_past_max = 0x1.ffffffp127;
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (std::fabs(value) <= static_cast<double>(FLT_MAX)) return static_cast<float>(value);
    const float magnitude = std::fabs(value) < halfway_past_max ? FLT_MAX : std::numeric_limits<float>::infinity();
    return value < 0 ? -magnitude : magnitude;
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
        return on_scalar(scalar, true);
    }

    bool number_unsigned(number_unsigned_t value) override {
        Scalar scalar;
        scalar.type = Scalar::Type::Unsigned;
        scalar.unsigned_value = value;
        return on_scalar(scalar, true);
    }

    bool number_float(number_float_t value, const string_t& text) override {
        Scalar scalar;
        scalar.type = Scalar::Type::Float;
        scalar.floating = value;
        scalar.text = text;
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
        return fail(strip_library_prefix(ex.what()));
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
                    case Scalar::Type::Negative: zoom = static_cast<float>(value.negative); return true;
                    case Scalar::Type::Unsigned: zoom = static_cast<float>(value.unsigned_value); return true;
                    case Scalar::Type::Float: zoom = nearest_float(value.floating); return true;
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
        return make_error("a byte-order mark is not allowed at line 1 column 1");
    }
    RecordHandler<Source> handler(schema, target, source);
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(SourceIterator<Source>(&source), SourceIterator<Source>(), &handler,
                                           nlohmann::json::input_format_t::json, true, false);
    } catch (const std::exception& ex) {
        return make_error(std::string("failed to read the input: ") + ex.what() + source.tracker().describe());
    }
    if (source.failed()) return make_error("failed to read the input" + source.tracker().describe());
    if (handler.error()) return make_error(*handler.error());
    if (!parsed) return make_error("invalid JSON" + source.tracker().describe());
    // The library takes a NUL byte for the end of the text; here it is a
    // character after the value like any other.
    if (source.tracker().consumed_nul() || !source.at_end()) {
        return make_error("trailing characters" + source.tracker().describe());
    }
    return ok_status();
}

}  // namespace

Status read_value(std::string_view text, const ValueSchema& schema, void* target) {
    TextSource source(text);
    return read_from(source, schema, target);
}

Status read_value(std::istream& in, const ValueSchema& schema, void* target) {
    StreamSource source(in);
    return read_from(source, schema, target);
}

}  // namespace brindova::json::detail
