/*
 * Tests the JSON writer and its helpers: Pretty and Compact layouts of nested arrays and objects,
 * string escaping, shortest float text, and null for non-finite floats. Each Writer is filled by
 * begin, key, value and end calls in document order, then emptied by take(). The float test reads
 * each written text back through json::read_record with a one-member Holder record, so writer and
 * reader must agree on every float bit.
 */
#include "common/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/json_record_reader.h"

namespace brindova {
namespace {

// Pretty layout indents two spaces per level, keeps an empty array or object on one line as [] or
// {}, and writes an absent optional float as null.
TEST(JsonWriter, PrettyLayout) {
    json::Writer out(json::Layout::Pretty);
    out.begin_object();
    out.key("flag");
    out.boolean(true);
    out.key("empty");
    out.begin_array();
    out.end_array();
    out.key("items");
    out.begin_array();
    out.begin_object();
    out.key("id");
    // The largest 64-bit unsigned value must appear in full, with no sign or rounding.
    out.unsigned_integer(18446744073709551615u);
    out.key("zoom");
    out.optional_float(std::nullopt);
    out.end_object();
    out.begin_object();
    out.end_object();
    out.end_array();
    out.end_object();
    EXPECT_EQ(out.take(),
              "{\n"
              "  \"flag\": true,\n"
              "  \"empty\": [],\n"
              "  \"items\": [\n"
              "    {\n"
              "      \"id\": 18446744073709551615,\n"
              "      \"zoom\": null\n"
              "    },\n"
              "    {}\n"
              "  ]\n"
              "}");
}

TEST(JsonWriter, CompactLayout) {
    json::Writer out(json::Layout::Compact);
    out.begin_array();
    out.begin_object();
    out.key("origin");
    out.string("https://a");
    out.key("password");
    out.string("p\"w");
    out.end_object();
    out.end_array();
    EXPECT_EQ(out.take(), R"([{"origin":"https://a","password":"p\"w"}])");
}

TEST(JsonWriter, EscapesStrings) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"Jan\xC3\xA9la \xE2\x80\xA8 \xF0\x9F\x98\x80", "\"Jan\xC3\xA9la \xE2\x80\xA8 \xF0\x9F\x98\x80\""},
        {"bad\xFF" "byte\xC3", "\"bad\xEF\xBF\xBD" "byte\xEF\xBF\xBD\""},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(json::json_escape_string(input), expected);
    }
}

struct Holder {
    std::optional<float> value;
};

TEST(JsonWriter, FloatsAreShortestAndReadBack) {
    // Each float prints as the shortest text that reads back to it, always with a fractional part,
    // and the sign of negative zero is kept.
    const std::pair<float, std::string> cases[] = {
        {1.0f, "1.0"}, {0.55f, "0.55"}, {1.5f, "1.5"}, {0.35f, "0.35"}, {-2.0f, "-2.0"},
        {0.1f + 0.2f, "0.3"}, {100.0f, "100.0"}, {0.0f, "0.0"}, {-0.0f, "-0.0"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(json::float_text(value), expected);
    }
    // Infinity and NaN have no JSON number text, so float_text gives an empty optional.
    EXPECT_FALSE(json::float_text(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(json::float_text(std::numeric_limits<float>::quiet_NaN()));

    const auto record = json::Record<Holder>("Holder").member("value", &Holder::value);
    const float extremes[] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                              1e20f, 1e-7f, 123456789.0f, 0.1f, 3.14159274f};
    for (float value : extremes) {
        const auto text = json::float_text(value);
        ASSERT_TRUE(text);
        // The text is wrapped as a one-element array, the array form of Holder, and read back;
        // exact equality shows the text lost no bits.
        const auto read = json::read_record("[" + *text + "]", record);
        ASSERT_TRUE(read.ok()) << *text << ": " << read.error().message;
        EXPECT_EQ(read->value, value) << *text;
    }
}

TEST(JsonWriter, NonFiniteFloatIsNull) {
    json::Writer out(json::Layout::Compact);
    out.begin_array();
    // A non-finite value goes out as null, the same as an absent one.
    out.optional_float(std::numeric_limits<float>::infinity());
    out.optional_float(0.5f);
    out.end_array();
    EXPECT_EQ(out.take(), "[null,0.5]");
}

}  // namespace
}  // namespace brindova
