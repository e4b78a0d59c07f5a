#pragma once

// Strict JSON record reader.
//
// A caller describes the records it expects, member by member, and the reader
// fills a C++ value from JSON text or from a stream as it arrives (it never
// holds the whole text). The rules are deliberately strict:
//   - a record is read from an object (keys compared exactly) or from an array
//     of its members' values in the order the members were declared;
//   - a member declared `Defaulted` keeps the record prototype's value when its
//     key (or trailing array element) is missing; a `Required` one must be there;
//   - a member key given twice is an error; an unknown key is skipped, its value
//     still parsed as JSON;
//   - integers are accepted only where an unsigned integer member is declared,
//     and only written without fraction or exponent;
//   - std::optional<float> members take null (absent) or any number (rounded to
//     the nearest float);
//   - text must be UTF-8; a byte-order mark, comments, trailing commas and
//     anything but JSON white space after the value are errors;
//   - arrays and objects nest at most MAX_NESTING_DEPTH deep, a string, key
//     or number is at most MAX_STRING_BYTES long as written, and white space,
//     brackets and literals run at most as long between them, so a hostile
//     text cannot make the reader hold much more than that.
// Every error names its line and column, e.g.
//   invalid type: string "x", expected struct GiteaRelease at line 1 column 5
//
// Example:
//
//   struct Asset { std::string name; std::string url; };
//   struct Release { std::string tag; bool draft = false; std::vector<Asset> assets; };
//
//   const json::Record<Asset> asset_record =
//       json::Record<Asset>("Asset")
//           .member("name", &Asset::name, json::Presence::Required)
//           .member("url", &Asset::url, json::Presence::Required);
//   const json::Record<Release> release_record =
//       json::Record<Release>("Release")
//           .member("tag", &Release::tag, json::Presence::Required)
//           .member("draft", &Release::draft, json::Presence::Required)
//           .member("assets", &Release::assets, asset_record);  // defaulted: empty
//
//   Result<Release> one = json::read_record(text, release_record);
//   Result<std::vector<Release>> all = json::read_sequence(stream, release_record);
//
// Supported member types: bool, std::uint64_t, std::string, std::optional<float>,
// a nested record, std::vector of records (optionally with a Count), and
// std::array<U, N> of records (exactly N).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace brindova::json {

inline constexpr std::size_t MAX_NESTING_DEPTH = 64;
inline constexpr std::size_t MAX_STRING_BYTES = 1024 * 1024;

enum class Presence { Defaulted, Required };

// How many elements an array of records may hold.
struct Count {
    std::size_t min = 0;
    std::size_t max = std::numeric_limits<std::size_t>::max();

    static Count exactly(std::size_t n) { return Count{n, n}; }
    static Count at_most(std::size_t n) { return Count{0, n}; }
};

namespace detail {

enum class ValueKind { Boolean, Unsigned, String, OptionalFloat, Record, Sequence };

struct RecordSchema;

struct ValueSchema {
    ValueKind kind = ValueKind::Boolean;
    // The record itself (Record) or the record of each element (Sequence).
    std::shared_ptr<const RecordSchema> record;
    Count count;
    // Sequence storage: empty it, then hand out the storage of element `index`
    // (nullptr when the container cannot hold that many).
    void (*clear_sequence)(void* container) = nullptr;
    void* (*sequence_element)(void* container, std::size_t index) = nullptr;
};

struct MemberSchema {
    std::string key;
    Presence presence = Presence::Defaulted;
    std::function<void*(void*)> locate;  // record object -> member storage
    ValueSchema value;
};

struct RecordSchema {
    std::string struct_name;
    std::vector<MemberSchema> members;
    std::function<void(void*)> reset;  // record object := prototype
};

Status read_value(std::string_view text, const ValueSchema& schema, void* target);
Status read_value(std::istream& in, const ValueSchema& schema, void* target);

template <class M>
struct ScalarKind;
template <>
struct ScalarKind<bool> {
    static constexpr ValueKind kind = ValueKind::Boolean;
};
template <>
struct ScalarKind<std::uint64_t> {
    static constexpr ValueKind kind = ValueKind::Unsigned;
};
template <>
struct ScalarKind<std::string> {
    static constexpr ValueKind kind = ValueKind::String;
};
template <>
struct ScalarKind<std::optional<float>> {
    static constexpr ValueKind kind = ValueKind::OptionalFloat;
};

template <class U>
ValueSchema vector_schema(std::shared_ptr<const RecordSchema> element, Count count) {
    ValueSchema value;
    value.kind = ValueKind::Sequence;
    value.record = std::move(element);
    value.count = count;
    value.clear_sequence = [](void* container) { static_cast<std::vector<U>*>(container)->clear(); };
    value.sequence_element = [](void* container, std::size_t) -> void* {
        return &static_cast<std::vector<U>*>(container)->emplace_back();
    };
    return value;
}

template <class U, std::size_t N>
ValueSchema array_schema(std::shared_ptr<const RecordSchema> element) {
    ValueSchema value;
    value.kind = ValueKind::Sequence;
    value.record = std::move(element);
    value.count = Count::exactly(N);
    value.clear_sequence = [](void*) {};
    value.sequence_element = [](void* container, std::size_t index) -> void* {
        auto& elements = *static_cast<std::array<U, N>*>(container);
        return index < N ? &elements[index] : nullptr;
    };
    return value;
}

}  // namespace detail

// The description of one record type T. Cheap to copy (the description is shared).
template <class T>
class Record {
public:
    // `struct_name` appears in errors ("expected struct <name>"); `prototype`
    // supplies the value of every defaulted member that the text leaves out.
    explicit Record(std::string struct_name, T prototype = T{})
        : schema_(std::make_shared<detail::RecordSchema>()) {
        schema_->struct_name = std::move(struct_name);
        schema_->reset = [prototype = std::move(prototype)](void* object) {
            *static_cast<T*>(object) = prototype;
        };
    }

    // A scalar member: bool, std::uint64_t, std::string or std::optional<float>.
    template <class M>
    Record& member(std::string key, M T::*field, Presence presence = Presence::Defaulted) {
        detail::ValueSchema value;
        value.kind = detail::ScalarKind<M>::kind;
        return add(std::move(key), field, presence, std::move(value));
    }

    // A nested record.
    template <class U>
    Record& member(std::string key, U T::*field, const Record<U>& nested,
                   Presence presence = Presence::Defaulted) {
        detail::ValueSchema value;
        value.kind = detail::ValueKind::Record;
        value.record = nested.schema();
        return add(std::move(key), field, presence, std::move(value));
    }

    // An array of records, optionally limited in length.
    template <class U>
    Record& member(std::string key, std::vector<U> T::*field, const Record<U>& element,
                   Presence presence = Presence::Defaulted, Count count = {}) {
        return add(std::move(key), field, presence, detail::vector_schema<U>(element.schema(), count));
    }

    // An array of exactly N records.
    template <class U, std::size_t N>
    Record& member(std::string key, std::array<U, N> T::*field, const Record<U>& element,
                   Presence presence = Presence::Defaulted) {
        return add(std::move(key), field, presence, detail::array_schema<U, N>(element.schema()));
    }

    std::shared_ptr<const detail::RecordSchema> schema() const { return schema_; }

private:
    template <class M>
    Record& add(std::string key, M T::*field, Presence presence, detail::ValueSchema value) {
        detail::MemberSchema member;
        member.key = std::move(key);
        member.presence = presence;
        member.locate = [field](void* object) -> void* { return &(static_cast<T*>(object)->*field); };
        member.value = std::move(value);
        schema_->members.push_back(std::move(member));
        return *this;
    }

    std::shared_ptr<detail::RecordSchema> schema_;
};

namespace detail {

template <class T>
ValueSchema root_record_schema(const Record<T>& record) {
    ValueSchema value;
    value.kind = ValueKind::Record;
    value.record = record.schema();
    return value;
}

template <class T, class Input>
Result<T> read_into(Input& input, const ValueSchema& schema) {
    T target{};
    Status status = read_value(input, schema, &target);
    if (!status) return Error{status.error()};
    return target;
}

// Storage of a sequence whose elements are handed over one by one: an element
// is complete once the next one starts, or once the text has been read.
template <class T>
struct EachSink {
    const std::function<void(T&&)>& take;
    T element{};
    bool holding = false;

    void hand_over() {
        if (!holding) return;
        holding = false;
        take(std::move(element));
    }
};

template <class T>
ValueSchema each_schema(std::shared_ptr<const RecordSchema> element) {
    ValueSchema value;
    value.kind = ValueKind::Sequence;
    value.record = std::move(element);
    value.clear_sequence = [](void* sink) { static_cast<EachSink<T>*>(sink)->holding = false; };
    value.sequence_element = [](void* sink, std::size_t) -> void* {
        auto& each = *static_cast<EachSink<T>*>(sink);
        each.hand_over();
        each.element = T{};
        each.holding = true;
        return &each.element;
    };
    return value;
}

}  // namespace detail

// One record (object or array form) as the whole JSON text.
template <class T>
Result<T> read_record(std::string_view text, const Record<T>& record) {
    return detail::read_into<T>(text, detail::root_record_schema(record));
}
template <class T>
Result<T> read_record(std::istream& in, const Record<T>& record) {
    return detail::read_into<T>(in, detail::root_record_schema(record));
}

// A JSON array of records as the whole JSON text.
template <class T>
Result<std::vector<T>> read_sequence(std::string_view text, const Record<T>& element, Count count = {}) {
    return detail::read_into<std::vector<T>>(text, detail::vector_schema<T>(element.schema(), count));
}
// Reads the stream up to its end. A stream that fails while being read (bad
// bit set, or its buffer throws) gives an error that says so.
template <class T>
Result<std::vector<T>> read_sequence(std::istream& in, const Record<T>& element, Count count = {}) {
    return detail::read_into<std::vector<T>>(in, detail::vector_schema<T>(element.schema(), count));
}

// A JSON array of records as the whole JSON text, read from the stream up to
// its end without keeping the records: each is handed to `take` once it is
// complete. On an error the records handed over so far belong to a text that
// was refused.
template <class T>
Status read_each(std::istream& in, const Record<T>& element, const std::function<void(T&&)>& take) {
    detail::EachSink<T> sink{take};
    Status status = detail::read_value(in, detail::each_schema<T>(element.schema()), &sink);
    if (status) sink.hand_over();
    return status;
}

}  // namespace brindova::json
