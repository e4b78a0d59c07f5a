/*
 * Tests the JSON record reader: a json::Record<T> maps keys to field pointers, and
 * json::read_record, read_sequence and read_each fill records from a string or a stream. A record
 * may be an object or an array in member order, and members start from the record's prototype
 * unless marked required. Most cases are read both from text and from an istringstream and must
 * give the same value or the same error message. The position in a message is a 1-based line and
 * the column of the last byte read.
 */
#include "common/json_record_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <streambuf>

namespace brindova {
namespace {

struct Asset {
    std::string name;
    std::string url;
    bool operator==(const Asset&) const = default;
};

struct Release {
    std::string tag;
    bool draft = false;
    std::vector<Asset> assets;
    bool operator==(const Release&) const = default;
};

// Its default member values are the starting point of every Item, because item_record is given no
// prototype.
struct Item {
    std::uint64_t id = 7;
    std::string label = "default";
    std::optional<float> zoom;
    bool operator==(const Item&) const = default;
};

struct Settings {
    bool flag = true;
    std::array<Item, 2> items{};
    bool operator==(const Settings&) const = default;
};

// Both members are required, so an Asset array must have exactly two elements and an object must
// name both keys.
json::Record<Asset> asset_record() {
    return json::Record<Asset>("Asset")
        .member("name", &Asset::name, json::Presence::Required)
        .member("url", &Asset::url, json::Presence::Required);
}

// tag and draft are required but assets is not, so ["v2", true] is complete and leaves assets
// empty.
json::Record<Release> release_record() {
    return json::Record<Release>("Release")
        .member("tag", &Release::tag, json::Presence::Required)
        .member("draft", &Release::draft, json::Presence::Required)
        .member("assets", &Release::assets, asset_record());
}

// Built without a prototype, so each element starts from Item{}: id 7, label "default", no zoom.
json::Record<Item> item_record() {
    return json::Record<Item>("Item")
        .member("id", &Item::id)
        .member("label", &Item::label)
        .member("zoom", &Item::zoom);
}

// The prototype supplies the two default items, yet an element read into items still starts from
// Item{}, not from these. items is a fixed array of two, so a list of any other length is refused.
json::Record<Settings> settings_record() {
    Settings prototype;
    prototype.items = {Item{1, "one", std::nullopt}, Item{2, "two", 0.5f}};
    return json::Record<Settings>("Settings", prototype)
        .member("flag", &Settings::flag)
        .member("items", &Settings::items, item_record());
}

// Built apart from the record so the expected values do not depend on the code under test.
Settings default_settings() {
    Settings s;
    s.items = {Item{1, "one", std::nullopt}, Item{2, "two", 0.5f}};
    return s;
}

struct AcceptedCase {
    const char* name;
    std::string text;
    Settings expected;
};

// The defaults with one change applied, giving a compact expected value.
Settings with(std::function<void(Settings&)> change) {
    Settings s = default_settings();
    change(s);
    return s;
}

TEST(JsonRecordReader, ReadsAcceptedShapes) {
    const Item plain_default{};  // an element starts from the element record's prototype
    // Array form fills members by position and may stop early: [false] sets only flag and [4] sets
    // only the second item's id. Unknown keys are skipped whatever they hold, even when they
    // contain a key named like a member.
    const std::vector<AcceptedCase> cases = {
        {"empty object keeps the prototype", "{}", default_settings()},
        {"empty array keeps the prototype", "[]", default_settings()},
        {"white space around the value", " \t\r\n{}\n ", default_settings()},
        {"one member", R"({"flag": false})", with([](Settings& s) { s.flag = false; })},
        {"array form with one element", "[false]", with([](Settings& s) { s.flag = false; })},
        {"unknown keys of any kind are skipped",
         R"({"x": {"a": [1, {"b": null}], "flag": 3}, "y": [[]], "z": "s", "flag": false})",
         with([](Settings& s) { s.flag = false; })},
        {"unknown key given twice is skipped twice", R"({"x": 1, "x": 2})", default_settings()},
        {"elements start from their own prototype", R"({"items": [{}, {"label": "b"}]})",
         with([&](Settings& s) { s.items = {plain_default, Item{7, "b", std::nullopt}}; })},
        {"elements in array form", R"([true, [[3, "c", 1], [4]]])",
         with([&](Settings& s) { s.items = {Item{3, "c", 1.0f}, Item{4, "default", std::nullopt}}; })},
        {"integer zoom becomes a float", R"({"items": [{"zoom": 2}, {"zoom": -1}]})",
         with([&](Settings& s) { s.items = {Item{7, "default", 2.0f}, Item{7, "default", -1.0f}}; })},
        {"null zoom is absent, fraction and exponent are read", R"({"items": [{"zoom": null}, {"zoom": 5e-1}]})",
         with([&](Settings& s) { s.items = {Item{7, "default", std::nullopt}, Item{7, "default", 0.5f}}; })},
        {"escaped key matches the member", R"({"fl\u0061g": false})", with([](Settings& s) { s.flag = false; })},
        {"largest unsigned integer", R"({"items": [{"id": 18446744073709551615}, {"id": -0}]})",
         with([&](Settings& s) {
             // The largest u64 is read exactly, and -0 is accepted as 0.
             s.items = {Item{18446744073709551615u, "default", std::nullopt}, Item{0, "default", std::nullopt}};
         })},
        {"non-ASCII text", "{\"items\": [{\"label\": \"Jan\xC3\xA9la \\u00e9 \\ud83d\\ude00\"}, {}]}",
         with([&](Settings& s) {
             s.items = {Item{7, "Jan\xC3\xA9la \xC3\xA9 \xF0\x9F\x98\x80", std::nullopt}, plain_default};
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text and stream readers must agree on every accepted case.
        auto result = json::read_record(c.text, settings_record());
        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_EQ(*result, c.expected);
        std::istringstream stream(c.text);
        auto streamed = json::read_record(stream, settings_record());
        ASSERT_TRUE(streamed.ok()) << streamed.error().message;
        EXPECT_EQ(*streamed, c.expected);
    }
}

struct RejectedCase {
    const char* name;
    std::string text;
    std::string error;  // the whole message, position included
};

TEST(JsonRecordReader, RejectsWithPosition) {
    // Columns count the last byte read: in {"flag": "true"} that is 15, the value's closing quote,
    // and empty text gives column 0. A long run shows as "..." plus its last 63 bytes, at column
    // 100003 = 2 + 100000 + 1. An integer past the u64 range is reported as floating point.
    const std::vector<RejectedCase> cases = {
        {"empty text", "", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 0"},
        {"byte-order mark", "\xEF\xBB\xBF{}", "a byte-order mark is not allowed at line 1 column 1"},
        {"duplicate member", "{\"flag\": true,\n \"flag\": false}", "duplicate field `flag` at line 2 column 7"},
        {"wrong type", R"({"flag": "true"})", "invalid type: string \"true\", expected a boolean at line 1 column 15"},
        {"fraction where an integer is asked", R"({"items": [{"id": 1.0}, {}]})",
         "invalid type: floating point `1.0`, expected u64 at line 1 column 21"},
        {"exponent where an integer is asked", R"({"items": [{"id": 1e2}, {}]})",
         "invalid type: floating point `1e2`, expected u64 at line 1 column 21"},
        {"negative integer", R"({"items": [{"id": -1}]})", "invalid value: integer `-1`, expected u64 at line 1 column 20"},
        {"integer too large", R"({"items": [{"id": 18446744073709551616}]})",
         "invalid type: floating point `18446744073709551616`, expected u64 at line 1 column 38"},
        {"number beyond the double range where an integer is asked", R"({"items": [{"id": -1e400}]})",
         "invalid type: floating point `-1e400`, expected u64 at line 1 column 24"},
        {"error after a number beyond the double range", "{\"x\": [1e400,\n -2e999], \"flag\": 1}",
         "invalid type: integer `1`, expected a boolean at line 2 column 19"},
        {"number beyond the double range run into more number characters", R"({"items": [{"label": 1e999e1}]})",
         "invalid type: floating point `1e999`, expected a string at line 1 column 26"},
        {"id as a string", R"({"items": [{"id": "1"}]})", "invalid type: string \"1\", expected u64 at line 1 column 21"},
        {"too few elements", R"({"items": [{}]})", "invalid length 1, expected 2 elements of struct Item at line 1 column 14"},
        {"too many elements", R"({"items": [{}, {}, {}]})", "invalid length 3, expected 2 elements of struct Item at line 1 column 20"},
        {"too many record elements", "[true, [{}, {}], 1]", "invalid length 3, expected struct Settings with at most 2 elements at line 1 column 18"},
        {"scalar where a record is expected", R"({"items": [{}, 5]})", "invalid type: integer `5`, expected struct Item at line 1 column 16"},
        {"string at the root", R"("x")", "invalid type: string \"x\", expected struct Settings at line 1 column 3"},
        {"object where a sequence is expected", R"({"items": {}})", "invalid type: map, expected a sequence at line 1 column 11"},
        {"sequence where a string is expected", R"({"items": [{"label": []}, {}]})",
         "invalid type: sequence, expected a string at line 1 column 22"},
        {"null where a sequence is expected", R"({"items": null})", "invalid type: null, expected a sequence at line 1 column 14"},
        {"trailing comma", "{\"flag\": true,}", "syntax error while parsing object key - unexpected '}'; expected string literal at line 1 column 15"},
        {"comment", "// c\n{}", "syntax error while parsing value - invalid literal; last read: '/' at line 1 column 1"},
        {"text after the value", "{} x", "syntax error while parsing value - invalid literal; last read: '{} x'; expected end of input at line 1 column 4"},
        {"long run before a fault", "{}" + std::string(100000, ' ') + "x",
         "syntax error while parsing value - invalid literal; last read: '..." + std::string(63, ' ') +
             "x'; expected end of input at line 1 column 100003"},
        {"NUL byte after the value", std::string("{}\0x", 4), "trailing characters at line 1 column 3"},
        {"NUL byte alone after the value", std::string("{} \0", 4), "trailing characters at line 1 column 4"},
        {"second value", "{} {}", "syntax error while parsing value - unexpected '{'; expected end of input at line 1 column 4"},
        {"invalid UTF-8 in a string", "{\"x\": \"\xC3\x28\"}", ""},
        {"lone surrogate escape", R"({"x": "\ud800"})", ""},
        {"NaN", R"({"items": [{"zoom": NaN}, {}]})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = json::read_record(c.text, settings_record());
        ASSERT_FALSE(result.ok());
        // An empty expected message means only the position suffix is checked.
        if (!c.error.empty()) {
            EXPECT_EQ(result.error().message, c.error);
        } else {
            EXPECT_NE(result.error().message.find(" at line 1 column "), std::string::npos) << result.error().message;
        }
        std::istringstream stream(c.text);
        auto streamed = json::read_record(stream, settings_record());
        ASSERT_FALSE(streamed.ok());
        // The streamed reader must produce the very same message, not just another failure.
        EXPECT_EQ(streamed.error().message, result.error().message);
    }
}

// Unknown extra members are skipped, assets come in both forms, and arrays may omit the optional
// assets; a missing required member fails as a missing field in object form and as a short length
// in array form.
TEST(JsonRecordReader, RequiredMembersInBothForms) {
    const auto feed = json::read_sequence(std::string_view(R"([
      {"tag": "v1", "draft": false, "extra": {"deep": [1, 2]},
       "assets": [{"name": "a.zip", "url": "https://x/a.zip", "size": 3}, ["b.zip", "https://x/b.zip"]]},
      ["v2", true],
      ["v3", false, []]
    ])"),
                                          release_record());
    ASSERT_TRUE(feed.ok()) << feed.error().message;
    const std::vector<Release> expected = {
        {"v1", false, {{"a.zip", "https://x/a.zip"}, {"b.zip", "https://x/b.zip"}}},
        {"v2", true, {}},
        {"v3", false, {}},
    };
    EXPECT_EQ(*feed, expected);

    // In [{"tag": "v1"}] the fault is at column 14, the closing brace, the first point where the
    // object is known to lack draft.
    const std::vector<std::pair<std::string, std::string>> rejected = {
        {R"([{"tag": "v1"}])", "missing field `draft` at line 1 column 14"},
        {R"([["v1"]])", "invalid length 1, expected struct Release with 2 elements at line 1 column 7"},
        {R"([{"tag": "v1", "draft": false, "assets": null}])",
         "invalid type: null, expected a sequence at line 1 column 45"},
        {R"([{"tag": "v1", "draft": false, "assets": [["a"]]}])",
         "invalid length 1, expected struct Asset with 2 elements at line 1 column 47"},
        {R"(["x"])", "invalid type: string \"x\", expected struct Release at line 1 column 4"},
        {R"({})", "invalid type: map, expected a sequence at line 1 column 1"},
        {"[\n  {\"tag\": \"v1\", \"draft\": \"false\"}\n]",
         "invalid type: string \"false\", expected a boolean at line 2 column 32"},
    };
    for (const auto& [text, error] : rejected) {
        SCOPED_TRACE(text);
        auto result = json::read_sequence(std::string_view(text), release_record());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, error);
    }
}

// Each record is handed over once complete, never before its end has been
// checked, and none is kept by the reader.
TEST(JsonRecordReader, ReadEachHandsOverCompleteRecordsInOrder) {
    // read_each passes each release to the callback once its element is complete; when the second
    // element fails, the first has already been passed and the failing one never is.
    std::vector<Release> taken;
    const std::function<void(Release&&)> take = [&taken](Release&& release) { taken.push_back(std::move(release)); };
    std::istringstream good(R"([{"tag":"a","draft":true,"assets":[["n","u"]]}, ["b", false]] )");
    ASSERT_TRUE(json::read_each(good, release_record(), take).ok());
    EXPECT_EQ(taken, (std::vector<Release>{{"a", true, {{"n", "u"}}}, {"b", false, {}}}));

    taken.clear();
    std::istringstream faulty(R"([["a", false], {"tag":"b"}])");
    auto result = json::read_each(faulty, release_record(), take);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "missing field `draft` at line 1 column 26");
    EXPECT_EQ(taken, (std::vector<Release>{{"a", false, {}}}));
}

TEST(JsonRecordReader, SequenceCountLimits) {
    // at_most(1) accepts zero or one element; a second is refused at column 12, its opening
    // bracket.
    EXPECT_TRUE(json::read_sequence(std::string_view("[]"), asset_record(), json::Count::at_most(1)).ok());
    EXPECT_TRUE(json::read_sequence(std::string_view(R"([["a","b"]])"), asset_record(), json::Count::at_most(1)).ok());
    auto two = json::read_sequence(std::string_view(R"([["a","b"],["c","d"]])"), asset_record(), json::Count::at_most(1));
    ASSERT_FALSE(two.ok());
    EXPECT_EQ(two.error().message, "invalid length 2, expected at most 1 elements of struct Asset at line 1 column 12");
}

// Each number is rounded once, from its decimal text, to the nearest float.
TEST(JsonRecordReader, FloatsRoundToNearest) {
    constexpr float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        std::string text;
        float expected;
    };
    // 16777217 is 2^24 + 1, which a float cannot hold, so it becomes 16777216;
    // 1.000000059604644775390625 lies exactly halfway between 1 and the next float and goes to the
    // even 1, while any further digit tips it up. 3.4028236e38 is past the halfway point above the
    // largest float and becomes infinity.
    const Case cases[] = {
        {"0.55", 0.55f},
        {"1", 1.0f},
        {"1e39", infinity},
        {"-1e39", -infinity},
        {"1e400", infinity},
        {"-1e400", -infinity},
        {"1" + std::string(400, '0'), infinity},
        // Valid numbers near the double range's end, whose first exponent
        // digit takes them past it.
        {std::string(295, '1') + "e9", infinity},
        {std::string(300, '9') + "E+9", infinity},
        // Back in range only with all the digits as written.
        {"1" + std::string(400, '0') + "e-400", 1.0f},
        {"0." + std::string(400, '0') + "1e401", 1.0f},
        {"-0." + std::string(400, '0') + "15e+401", -1.5f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"3.40282350e38", std::numeric_limits<float>::max()},
        {"3.4028236e38", infinity},
        {"1e-50", 0.0f},
        {"1e-400", 0.0f},
        {"-1e-400", -0.0f},
        {"0." + std::string(500, '0') + "1", 0.0f},
        {"1.4e-45", std::numeric_limits<float>::denorm_min()},
        {"16777217", 16777216.0f},
        {"1.00000005960464477539062500000001", std::nextafter(1.0f, 2.0f)},
        {"1.000000059604644775390625", 1.0f},
        {"-0", -0.0f},
        {"-0.0", -0.0f},
        {"0", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each number sits in zoom, followed by a label "1e400" that must stay a string and an
        // unknown x of 1e999, so out-of-range numbers elsewhere neither fail the read nor disturb
        // it.
        const std::string text = "{\"items\": [{\"zoom\": " + c.text + ", \"label\": \"1e400\"}, {}], \"x\": 1e999}";
        std::istringstream stream(text);
        for (auto result : {json::read_record(text, settings_record()), json::read_record(stream, settings_record())}) {
            ASSERT_TRUE(result.ok()) << result.error().message;
            ASSERT_TRUE(result->items[0].zoom.has_value());
            EXPECT_EQ(*result->items[0].zoom, c.expected);
            // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign is compared separately.
            EXPECT_EQ(std::signbit(*result->items[0].zoom), std::signbit(c.expected));
            EXPECT_EQ(result->items[0].label, "1e400");
        }
    }
}

// A stream whose source breaks off after some bytes, like a body read that
// hits its time limit.
class FailingBuffer : public std::streambuf {
public:
    // The get area covers only the prefix, so underflow runs only after all of its bytes are
    // consumed.
    explicit FailingBuffer(std::string prefix) : prefix_(std::move(prefix)) {
        setg(prefix_.data(), prefix_.data(), prefix_.data() + prefix_.size());
    }

protected:
    // The reader must turn this exception into an error result, as the test below expects a failed
    // read.
    int_type underflow() override { throw std::runtime_error("timed out"); }

private:
    std::string prefix_;
};

TEST(JsonRecordReader, StreamFailureIsAnError) {
    // The prefix is 19 bytes long, and the error names column 19, the last byte read before the
    // failure.
    FailingBuffer buffer(R"([{"tag": "v1", "dra)");
    std::istream in(&buffer);
    auto result = json::read_sequence(in, release_record());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "failed to read the input at line 1 column 19");
}

// Skipped values may nest up to the limit; deeper text and longer strings are
// refused where they pass the limit, in text and streamed alike, without the
// reader first collecting them.
TEST(JsonRecordReader, NestingAndStringLengthAreLimited) {
    const std::size_t depth = json::MAX_NESTING_DEPTH - 1;  // the record's own object is one level
    // The x value nests depth arrays inside the record's object, reaching the limit exactly; being
    // skipped, it leaves the defaults in place.
    const std::string deepest = "{\"x\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
    auto accepted = json::read_record(deepest, settings_record());
    ASSERT_TRUE(accepted.ok()) << accepted.error().message;
    EXPECT_EQ(*accepted, default_settings());

    // A string of exactly MAX_STRING_BYTES is accepted; one byte more is refused below.
    const std::string longest = "{\"x\": \"" + std::string(json::MAX_STRING_BYTES, 'a') + "\"}";
    ASSERT_TRUE(json::read_record(longest, settings_record()).ok());
    // An escape counts as written: two bytes.
    const std::string escaped = "{\"x\": \"" + std::string(json::MAX_STRING_BYTES - 2, 'a') + "\\n\"}";
    ASSERT_TRUE(json::read_record(escaped, settings_record()).ok());

    struct Case {
        std::string text;
        std::string error;
    };
    // Each limit fails at the byte that passes it: the 1048577th b of the value lies at column 7 +
    // 1048577 = 1048584, and level 65, the 64th '[', lies at column 70.
    const Case cases[] = {
        {"{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
         "nested deeper than 64 levels at line 1 column 70"},
        {"{\"x\": \"" + std::string(json::MAX_STRING_BYTES + 1, 'b') + "\"}",
         "a string is longer than 1048576 bytes at line 1 column 1048584"},
        {"{\"" + std::string(json::MAX_STRING_BYTES + 100, 'k') + "\": 1}",
         "a string is longer than 1048576 bytes at line 1 column 1048579"},
        {"{\"x\": 1" + std::string(json::MAX_STRING_BYTES, '0') + "}",
         "a number is longer than 1048576 bytes at line 1 column 1048583"},
        // What the library keeps between values is limited too.
        {"{\"x\":" + std::string(1024 * 1024, ' ') + "1}",
         "more than 1048576 bytes of white space, brackets and literals in a row at line 1 column 1048581"},
        {"{\"x\": [" + [] {
             // 220000 copies of "true," make 1100000 bytes with no string or number among them,
             // past the limit on such runs.
             std::string literals;
             for (int i = 0; i < 220000; ++i) literals += "true,";
             return literals;
         }() + "1]}",
         "more than 1048576 bytes of white space, brackets and literals in a row at line 1 column 1048581"},
    };
    for (const Case& c : cases) {
        // Text and stream must refuse at the same place with the same message.
        auto result = json::read_record(c.text, settings_record());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, c.error);
        std::istringstream stream(c.text);
        auto streamed = json::read_record(stream, settings_record());
        ASSERT_FALSE(streamed.ok());
        EXPECT_EQ(streamed.error().message, c.error);
    }
}

}  // namespace
}  // namespace brindova
