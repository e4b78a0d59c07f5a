/*
 * Tests the application settings: parsing text into AppConfig, the defaults and their invariants,
 * byte-exact saving, and the file handling around load and save. In the cases shown, a malformed
 * text, wrong value type, repeated key or wrong element count discards the whole file for
 * AppConfig::defaults(), while a well-formed record with unknown keys, blank labels or bad colours
 * is repaired field by field. File tests run inside testing::IsolatedFolders, so config_path()
 * lies in a fresh tree. They capture stderr to check the one Portuguese line each problem gives,
 * and list folder contents to check which copies remain.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>

#include <cmath>
#include <fstream>
#include <limits>
#include <functional>
#include <iterator>

#include "common/text_file.h"
#include "config/app_config.h"
#include "config/app_config_file.h"
#include "config/app_dirs.h"
#include "config/isolated_folders.h"

namespace brindova {
namespace {

// Starts from the defaults and applies one change, so each expected record differs from the
// defaults only where the lambda says.
AppConfig defaults_with(const std::function<void(AppConfig&)>& change) {
    AppConfig config = AppConfig::defaults();
    change(config);
    return config;
}

// A slots array of four empty records with one of them replaced.
std::string slots_with(std::size_t index, const std::string& record) {
    std::string text = "[";
    for (std::size_t i = 0; i < 4; ++i) {
        // Records are joined by ", " with no leading separator; an index of 4 or more leaves all
        // four as {}, which the fifth-element case uses with index 9.
        text += (i ? ", " : "") + (i == index ? record : std::string("{}"));
    }
    return text + "]";
}

// Four empty slot records read as four copies of slot 1's defaults (label
// "Janela 1" included, as it is not blank); the repair puts only the ids right.
AppConfig four_empty_slots() {
    AppConfig config = AppConfig::defaults();
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
        config.slots[i] = SlotConfig::default_for_index(0);
        // The repaired id is the 1-based position, while every other field stays a copy of slot
        // 1's defaults.
        config.slots[i].id = i + 1;
    }
    return config;
}

// One parse case: a trace name, the file text and the record parse_app_config must return for it.
struct LoadCase {
    const char* name;
    std::string text;
    AppConfig expected;
};

TEST(AppConfigLoad, FileShapes) {
    const AppConfig defaults = AppConfig::defaults();
    const std::string url(DEFAULT_START_URL);
    // Where a text sets eco_mode false yet plain defaults are expected, the whole text was thrown
    // away, not only the part at fault.
    const std::vector<LoadCase> cases = {
        {"empty file", "", defaults},
        {"white space only", " \n", defaults},
        {"empty object", "{}", defaults},
        {"empty array", "[]", defaults},
        {"only eco_mode off", R"({"eco_mode": false})", defaults_with([](AppConfig& c) { c.eco_mode = false; })},
        {"array form, trailing elements defaulted", "[false, true, false]",
         defaults_with([](AppConfig& c) {
             // In array form the positions map to lock_aspect_ratio, auto_zoom, eco_mode and then
             // slots; here auto_zoom stays on and the missing slots keep their defaults.
             c.lock_aspect_ratio = false;
             c.eco_mode = false;
         })},
        {"array form with a fifth element", "[true, true, true, " + slots_with(9, "") + ", 1]", defaults},
        {"byte-order mark", "\xEF\xBB\xBF{\"eco_mode\": false}", defaults},
        {"trailing comma", "{\"eco_mode\": false,}", defaults},
        {"comment", "{\"eco_mode\": false /* off */}", defaults},
        {"text after the value", "{\"eco_mode\": false} x", defaults},
        {"white space after the value", "{\"eco_mode\": false}\r\n\t ", defaults_with([](AppConfig& c) { c.eco_mode = false; })},
        {"invalid UTF-8", "{\"eco_mode\": false, \"x\": \"\xFF\"}", defaults},
        {"repeated top-level key", R"({"eco_mode": false, "eco_mode": false})", defaults},
        {"repeated slot key", R"({"eco_mode": false, "slots": )" + slots_with(1, R"({"muted": true, "muted": true})") + "}", defaults},
        {"unknown keys ignored", R"({"theme": {"dark": [1, 2]}, "eco_mode": false, "slots": )" +
                                     slots_with(0, R"({"extra": null})") + "}",
         [] {
             // Unknown keys at both levels are skipped, but giving a slots array makes all four
             // slots read from their records, so the result is four_empty_slots rather than the
             // defaults.
             AppConfig c = four_empty_slots();
             c.eco_mode = false;
             return c;
         }()},
        {"three slots", R"({"eco_mode": false, "slots": [{}, {}, {}]})", defaults},
        {"five slots", R"({"eco_mode": false, "slots": [{}, {}, {}, {}, {}]})", defaults},
        {"slots not an array", R"({"slots": {}})", defaults},
        {"slot with only a label at index 2", R"({"slots": )" + slots_with(2, R"({"label": "Farm"})") + "}",
         defaults_with([&](AppConfig& c) {
             c = four_empty_slots();
             c.slots[2].label = "Farm";
         })},
        {"slot id put right", R"({"slots": )" + slots_with(0, R"({"id": 9})") + "}", four_empty_slots()},
        {"blank labels and urls", R"({"slots": )" + slots_with(3, "{\"label\": \" \\u00a0\\t\", \"url\": \"\\u3000\"}") + "}",
         defaults_with([&](AppConfig& c) {
             // A label of only Unicode white space falls back to the label for its position; the
             // blank url leaves the default start URL that four_empty_slots already holds.
             c = four_empty_slots();
             c.slots[3].label = "Janela 4";
         })},
        {"label and url with surrounding spaces kept",
         R"({"slots": )" + slots_with(1, R"({"label": "  a b  ", "url": " x "})") + "}",
         defaults_with([&](AppConfig& c) {
             c = four_empty_slots();
             // A label or url that is not blank is stored as written, spaces included.
             c.slots[1].label = "  a b  ";
             c.slots[1].url = " x ";
         })},
        {"colours", R"({"slots": [{"color_hex": "#abcdef"}, {"color_hex": "#GG0000"}, {"color_hex": "#12345"}, {"color_hex": "#12345\u00e9"}]})",
         defaults_with([&](AppConfig& c) {
             c = four_empty_slots();
             // A valid colour is kept in its own case; each invalid one is replaced by a colour
             // that depends on the slot's index, not by slot 1's.
             c.slots[0].color_hex = "#abcdef";
             c.slots[1].color_hex = "#43A047";
             c.slots[2].color_hex = "#1E88E5";
             c.slots[3].color_hex = "#FFB300";
         })},
        {"zooms: integer, fraction, null", R"({"slots": )" + slots_with(0, R"({"custom_grid_zoom": 1, "custom_max_zoom": 0.55})") + "}",
         defaults_with([&](AppConfig& c) {
             c = four_empty_slots();
             // An integer zoom is taken as a float, unlike an id with a fraction, which rejects
             // the whole file.
             c.slots[0].custom_grid_zoom = 1.0f;
             c.slots[0].custom_max_zoom = 0.55f;
         })},
        {"zooms beyond the float range keep the rest of the file",
         R"({"eco_mode": false, "slots": )" + slots_with(2, R"({"custom_grid_zoom": 1e400, "custom_max_zoom": -0})") + "}",
         defaults_with([&](AppConfig& c) {
             c = four_empty_slots();
             c.eco_mode = false;
             // 1e400 is beyond even double range yet gives infinity instead of rejecting the file,
             // and -0 keeps its sign.
             c.slots[2].custom_grid_zoom = std::numeric_limits<float>::infinity();
             c.slots[2].custom_max_zoom = -0.0f;
         })},
        {"zoom rounded once from its text",
         R"({"slots": )" + slots_with(3, R"({"custom_grid_zoom": 1.00000005960464477539062500000001})") + "}",
         defaults_with([&](AppConfig& c) {
             c = four_empty_slots();
             // The text lies just above the midpoint between 1.0f and the next float up, so
             // rounding it straight to float gives the next float; rounding to double first would
             // land exactly on the midpoint, which then ties to 1.0f.
             c.slots[3].custom_grid_zoom = std::nextafter(1.0f, 2.0f);
         })},
        {"zoom null is absent", R"({"slots": )" + slots_with(0, R"({"custom_grid_zoom": null})") + "}", four_empty_slots()},
        {"zoom as a string", R"({"slots": )" + slots_with(0, R"({"custom_grid_zoom": "1"})") + "}", defaults},
        {"id with a fraction", R"({"slots": )" + slots_with(0, R"({"id": 1.0})") + "}", defaults},
        {"id with an exponent", R"({"slots": )" + slots_with(0, R"({"id": 1e0})") + "}", defaults},
        {"negative id", R"({"slots": )" + slots_with(0, R"({"id": -1})") + "}", defaults},
        {"id as a string", R"({"slots": )" + slots_with(0, R"({"id": "1"})") + "}", defaults},
        {"switch as a string", R"({"eco_mode": "false"})", defaults},
        {"slot in array form",
         R"({"slots": )" + slots_with(1, R"([5, "B", "#000000", false, false, "https://b", 0.5, null])") + "}",
         defaults_with([&](AppConfig& c) {
             c = four_empty_slots();
             // The slot array form is id, label, colour, two booleans, url, grid zoom and max
             // zoom; the given id 5 is repaired to 2 from the position.
             c.slots[1] = SlotConfig{2, "B", "#000000", false, false, "https://b", 0.5f, std::nullopt};
         })},
        {"slot in array form with a ninth element",
         R"({"slots": )" + slots_with(1, R"([5, "B", "#000000", false, false, "https://b", 0.5, null, 1])") + "}", defaults},
        {"top level of another type", "true", defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppConfig loaded = parse_app_config(c.text);
        // On failure both records are printed as saved text so the differing field can be found.
        EXPECT_EQ(loaded, c.expected) << serialize_app_config(loaded) << "\n---\n" << serialize_app_config(c.expected);
    }
}

TEST(AppConfigLoad, RepairInvariantsHoldForDefaults) {
    const AppConfig config = AppConfig::defaults();
    EXPECT_TRUE(config.lock_aspect_ratio && config.auto_zoom && config.eco_mode);
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
        const SlotConfig& slot = config.slots[i];
        // Ids run from 1 to SLOT_COUNT, only slot 1 is unmuted, and no slot has a custom zoom.
        EXPECT_EQ(slot.id, i + 1);
        EXPECT_EQ(slot.label, "Janela " + std::to_string(i + 1));
        EXPECT_TRUE(slot.active);
        EXPECT_EQ(slot.muted, i != 0);
        EXPECT_EQ(slot.url, DEFAULT_START_URL);
        EXPECT_FALSE(slot.custom_grid_zoom || slot.custom_max_zoom);
    }
    // default_for_index accepts indexes past SLOT_COUNT and numbers the label from the index plus
    // one.
    EXPECT_EQ(SlotConfig::default_for_index(9).color_hex, "#FFB300");
    EXPECT_EQ(SlotConfig::default_for_index(9).label, "Janela 10");
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty string, which the golden test guards against with
    // ASSERT_FALSE.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(AppConfigSave, DefaultsByteForByte) {
    std::string golden = read_file(std::filesystem::path(BRINDOVA_CONFIG_TEST_DATA) / "default_config.json");
    ASSERT_FALSE(golden.empty());
    // The golden file holds the stock start page; a build configured with
    // another one writes that instead.
    const std::string stock_url = "https://velmarch.com/play";
    // Every occurrence is replaced in place, and the search resumes one byte past the last match.
    for (auto at = golden.find(stock_url); at != std::string::npos; at = golden.find(stock_url, at + 1)) {
        golden.replace(at, stock_url.size(), DEFAULT_START_URL);
    }
    EXPECT_EQ(serialize_app_config(AppConfig::defaults()), golden);
}

TEST(AppConfigSave, WritesFloatsAndEscapes) {
    AppConfig config = AppConfig::defaults();
    // The label mixes a quote, a backslash, a control byte, a tab and a multibyte letter, each
    // written differently in the saved text.
    config.slots[0].label = "Quo\"te\\ \x01\t\xC3\xA9";
    config.slots[0].custom_grid_zoom = 1.0f;
    config.slots[0].custom_max_zoom = 0.55f;
    // A NaN zoom is saved as null, so it reads back as absent.
    config.slots[1].custom_grid_zoom = std::numeric_limits<float>::quiet_NaN();
    const std::string text = serialize_app_config(config);
    EXPECT_NE(text.find("\"label\": \"Quo\\\"te\\\\ \\u0001\\t\xC3\xA9\","), std::string::npos) << text;
    // Zooms are written with the shortest float text, grid before max, at the slot's six-space
    // indent.
    EXPECT_NE(text.find("\"custom_grid_zoom\": 1.0,\n      \"custom_max_zoom\": 0.55\n"), std::string::npos) << text;
    EXPECT_EQ(parse_app_config(text).slots[1].custom_grid_zoom, std::nullopt);
}

TEST(AppConfigSave, LoadAfterSaveGivesTheSameRecord) {
    testing::IsolatedFolders folders;
    AppConfig config = AppConfig::defaults();
    config.lock_aspect_ratio = false;
    config.eco_mode = false;
    // Surrounding spaces, an emoji, a quoted url and fractional zooms must all come back unchanged
    // after save and load.
    config.slots[0] = SlotConfig{1, "  Main \xF0\x9F\x8E\xAE ", "#abcdef", false, true, "https://velmarch.com/play?x=\"1\"", 0.35f, 1.5f};
    config.slots[3].custom_grid_zoom = 0.1f + 0.2f;
    // Values such as 0.1f + 0.2f and 1e-7f check that float text round-trips exactly through the
    // file.
    config.slots[3].custom_max_zoom = 1e-7f;
    config.save();
    EXPECT_EQ(AppConfig::load(), config);
}

TEST(AppConfigFile, NothingCreatedUntilSaved) {
    testing::IsolatedFolders folders;
    const std::filesystem::path expected_path = folders.program_config_dir() / "config.json";
    EXPECT_EQ(config_path(), expected_path);

    // Loading a missing file gives the defaults and makes no folder; only the save makes the
    // config folder, and nothing is made under the data home.
    EXPECT_EQ(AppConfig::load(), AppConfig::defaults());
    EXPECT_FALSE(std::filesystem::exists(folders.config_home));

    AppConfig::defaults().save();
    EXPECT_EQ(read_file(expected_path), serialize_app_config(AppConfig::defaults()));
    EXPECT_FALSE(std::filesystem::exists(folders.data_home));
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A hand-edited file that no longer reads gives the defaults, as before, but
// is kept beside as a copy before the save on close replaces it.
TEST(AppConfigFile, UnreadableFileIsCopiedBeforeTheNextSaveReplacesIt) {
    // Each text fails to parse for a different reason, and each must still be kept byte for byte.
    const std::pair<const char*, std::string> broken_texts[] = {
        {"trailing comma", "{\"eco_mode\": false,}"},
        {"byte-order mark", "\xEF\xBB\xBF{\"eco_mode\": false}"},
        {"invalid UTF-8", "{\"slots\": [{\"label\": \"\xFF\"}, {}, {}, {}]}"},
    };
    for (const auto& [name, broken] : broken_texts) {
        SCOPED_TRACE(name);
        testing::IsolatedFolders folders;
        const std::filesystem::path path = config_path();
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << broken;

        ::testing::internal::CaptureStderr();
        EXPECT_EQ(AppConfig::load(), AppConfig::defaults());
        const std::string said = ::testing::internal::GetCapturedStderr();
        // Exactly one line is written, naming the copy, while the original stays in place and
        // unchanged until the next save.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("uma cópia dele ficou em " + path.string() + ".unreadable"), std::string::npos) << said;
        EXPECT_EQ(read_file(path), broken);
        EXPECT_EQ(read_file(path.string() + ".unreadable"), broken);

        // A later start finds the copy made; nothing more is said or kept.
        ::testing::internal::CaptureStderr();
        AppConfig::load();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

        AppConfig changed = AppConfig::defaults();
        changed.auto_zoom = false;
        // The save replaces the broken file, and the earlier copy stays beside it.
        changed.save();
        EXPECT_EQ(AppConfig::load(), changed);
        // The replacement goes through a temporary file that does not stay behind.
        EXPECT_EQ(names_in(path.parent_path()), (std::vector<std::string>{"config.json", "config.json.unreadable"}));

        // Another unreadable text later gets a copy of its own.
        std::ofstream(path, std::ios::binary) << "[" << broken;
        ::testing::internal::CaptureStderr();
        // The new text differs from the copy already kept, so it goes to .unreadable-2 and the
        // first copy stays.
        AppConfig::load();
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(".unreadable-2"), std::string::npos);
        EXPECT_EQ(read_file(path.string() + ".unreadable-2"), "[" + broken);
    }
}

// A file far larger than any settings (a gigabyte of spaces) is not read:
// it is moved aside whole and the defaults are used, while a real file
// padded up to the bound still loads.
TEST(AppConfigFile, FileOverTheSizeBoundIsMovedAsideAndDefaultsUsed) {
    testing::IsolatedFolders folders;
    const std::filesystem::path path = config_path();
    std::filesystem::create_directories(path.parent_path());
    // Four long addresses fill a real file up to the bound.
    const std::string long_url = "{\"url\": \"https://a.test/" + std::string(MOST_STORE_FILE_BYTES / 4 - 1000, 'a') + "\"}";
    const std::string record = "{\"auto_zoom\": false, \"slots\": [" + long_url + ", " + long_url + ", " + long_url +
                               ", " + long_url + "]}";
    const std::string at_bound = record + std::string(MOST_STORE_FILE_BYTES - record.size(), '\n');
    std::ofstream(path, std::ios::binary) << at_bound;
    ::testing::internal::CaptureStderr();
    // A file of exactly the bound loads, and nothing is written to stderr.
    EXPECT_FALSE(AppConfig::load().auto_zoom);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // One byte over the bound, the file is moved aside rather than read, and the later save leaves
    // that moved file whole.
    const std::string over_bound = at_bound + " ";
    std::ofstream(path, std::ios::binary) << over_bound;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AppConfig::load(), AppConfig::defaults());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("ele foi movido para " + path.string() + ".unreadable"), std::string::npos) << said;
    EXPECT_TRUE(read_file(path.string() + ".unreadable") == over_bound);

    AppConfig::defaults().save();
    EXPECT_EQ(names_in(path.parent_path()), (std::vector<std::string>{"config.json", "config.json.unreadable"}));
    EXPECT_TRUE(read_file(path.string() + ".unreadable") == over_bound);
}

TEST(AppConfigFile, NoCopyOfAMissingOrBlankFile) {
    testing::IsolatedFolders folders;
    ::testing::internal::CaptureStderr();
    // Neither a missing file nor a blank one counts as unreadable: no message and no copy.
    AppConfig::load();
    std::filesystem::create_directories(config_path().parent_path());
    std::ofstream(config_path()) << " \n";
    AppConfig::load();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(names_in(config_path().parent_path()), std::vector<std::string>{"config.json"});
}

// A save that cannot be made says so in one line; what was there stays.
TEST(AppConfigFile, SaveFailureSaysSoInOneLine) {
    testing::IsolatedFolders folders;
    // The configuration home is a file, so no folder can be made below it.
    std::filesystem::create_directories(folders.root);
    // config_home is made a regular file, so making the config folder below it fails.
    std::ofstream(folders.config_home) << "not a folder";
    ::testing::internal::CaptureStderr();
    AppConfig::defaults().save();
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Only the fixed prefix and the path are checked; the reason after the colon is not.
    EXPECT_TRUE(said.starts_with("Falha ao salvar as configurações em " + config_path().string() + ": ")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // The failed save leaves the blocking file as it was, and a load still gives the defaults.
    EXPECT_EQ(read_file(folders.config_home), "not a folder");
    EXPECT_EQ(AppConfig::load(), AppConfig::defaults());
}

#ifndef _WIN32
// A settings file linked to a pipe (as to a device) is not written through,
// nor replaced: the save fails and says so.
TEST(AppConfigFile, SaveDoesNotWriteThroughALinkToAPipe) {
    testing::IsolatedFolders folders;
    std::filesystem::create_directories(config_path().parent_path());
    const std::filesystem::path pipe = folders.root / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // config_path() becomes a link to a FIFO: load gives the defaults, and save must neither open
    // the pipe nor replace the link.
    std::filesystem::create_symlink(pipe, config_path());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AppConfig::load(), AppConfig::defaults());
    AppConfig::defaults().save();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("not a regular file"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_symlink(config_path()));
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}
#endif

TEST(ParseHexColor, Texts) {
    // Surrounding Unicode white space is trimmed, then a '#' and exactly six hex digits are
    // needed; a sign or a non-ASCII byte fails.
    const std::pair<std::string, std::optional<Rgb>> cases[] = {
        {"#E53935", Rgb{0xE5, 0x39, 0x35}},
        {"#abcdef", Rgb{0xAB, 0xCD, 0xEF}},
        {" \t#000000\xC2\xA0", Rgb{0, 0, 0}},
        {"#FFFFFF", Rgb{255, 255, 255}},
        {"E53935", std::nullopt},
        {"#E5393", std::nullopt},
        {"#E539355", std::nullopt},
        {"#GG0000", std::nullopt},
        {"#+12345", std::nullopt},
        {"#12345\xC3\xA9", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_hex_color(text), expected);
    }
}

TEST(NormalizeSlotUrl, Texts) {
    const std::string start(DEFAULT_START_URL);
    const std::pair<std::string, std::string> cases[] = {
        {"", start},
        {" \t\xE3\x80\x80", start},
        {"  https://velmarch.com/x  ", "https://velmarch.com/x"},
        {"http://localhost:8080", "http://localhost:8080"},
        {"velmarch.com", "https://velmarch.com"},
        {"HTTP://velmarch.com", "https://HTTP://velmarch.com"},
        {"ftp://x", "https://ftp://x"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(normalize_slot_url(text), expected);
    }
}

}  // namespace
}  // namespace brindova
