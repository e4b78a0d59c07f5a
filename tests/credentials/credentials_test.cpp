/*
 * Tests the saved-login code at three levels: origin normalisation and slot selection as plain
 * functions, parsing and writing the credentials file through ReversingProtector, and whole
 * CredentialStorage runs inside IsolatedFolders with the platform's own protection. The parser
 * cases show that one bad entry, or any syntax outside strict JSON, yields an empty list, while
 * unknown keys are ignored. The storage tests check that no password reaches disk in plain text,
 * that file and folder are owner-only, and that unreadable or oversized files are kept beside the
 * new one rather than lost.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <fstream>
#include <iterator>

#include "common/json_writer.h"
#include "common/text_file.h"
#include "config/isolated_folders.h"
#include "credentials/credential_storage.h"
#include "credentials/credentials_file.h"
#include "credentials/credential_printing.h"
#include "credentials/credential_storage.h"
#include "credentials/saved_credential.h"

namespace brindova {
namespace {

// Reversible stand-in for the user's protection, with failures on demand.
class ReversingProtector final : public platform::DataProtector {
public:
    // Stored passwords that carry this prefix are the ones this protector sealed; any other text
    // is foreign to it.
    static constexpr std::string_view prefix = "brindova-protected:test:";

    // Seals by reversing the secret behind the prefix, so protect("pw") gives
    // "brindova-protected:test:wp", the value the layout test expects.
    Result<std::string> protect(std::string_view secret) override {
        if (fail_protect) return make_error("no key");
        return std::string(prefix) + std::string(secret.rbegin(), secret.rend());
    }
    Result<std::string> unprotect(std::string_view stored) override {
        ++unprotect_calls;
        // Refusing other prefixes is what keeps an entry such as "brindova-protected:other:xyz"
        // sealed in the load cases.
        if (!stored.starts_with(prefix)) return make_error("other scheme");
        // Strips the prefix and reverses back, so "brindova-protected:test:terces" opens to
        // "secret".
        stored.remove_prefix(prefix.size());
        return std::string(stored.rbegin(), stored.rend());
    }

    std::vector<std::string> key_notes() const override { return {}; }

    bool fail_protect = false;
    int unprotect_calls = 0;
};

// Reads the whole file as raw bytes; a missing file gives an empty string, because the stream
// fails to open and the iterators meet at once.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    // Makes the parent folders first, because IsolatedFolders leaves the data folder uncreated.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(NormalizeOrigin, Texts) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {" \t ", ""},
        {"https://velmarch.com", "https://velmarch.com"},
        {"  HTTPS://Velmarch.COM:8443/Login/ \xC2\xA0", "https://velmarch.com:8443"},
        {"https://", "https:"},
        {"https:///", "https:"},
        {"velmarch.com/Path/", "velmarch.com/path"},
        {"https://User@Host?Q=1#F", "https://user@host?q=1#f"},
        {"https://h\xC3\x89st/x", "https://h\xC3\x89st"},
        {"a://b://c/d", "a://b:"},
        // One pass would leave white space or slashes that the next load removes.
        {"https://velmarch.com /", "https://velmarch.com"},
        {"https://velmarch.com/ \t/ ", "https://velmarch.com"},
        {"https://velmarch.com /login", "https://velmarch.com"},
        {"x:// /y", "x:"},
        {"///a/ //", "///a"},
        {"/ / /", ""},
        {"https:// \xC2\xA0/", "https:"},
    };
    // Each case is checked twice: against the expected text, and again to show that normalising an
    // already normalised origin changes nothing, which the later cases need since trimming and
    // slash removal can expose each other's leftovers.
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const std::string normalized = normalize_origin(text);
        EXPECT_EQ(normalized, expected);
        EXPECT_EQ(normalize_origin(normalized), normalized);
    }
}

TEST(CredentialsForSlot, SelectsOpenPasswordsInListOrder) {
    const std::vector<SavedCredential> entries = {{1, "https://a", "u1", "p1"},
                                                  {2, "https://a", "u2", "p2"},
                                                  {1, "https://c", "u5", "", "brindova-protected:test:x"},
                                                  {1, "https://b", "u3", "p3"},
                                                  {7, "https://a", "u4", "p4"}};
    // Entry 2 is in slot 1 but has only a sealed password, so slot 1 yields entries 0 and 3 in
    // list order; slot 3 has no entries and gives an empty list.
    EXPECT_EQ(credentials_for_slot(entries, 1), (std::vector<SavedCredential>{entries[0], entries[3]}));
    EXPECT_EQ(credentials_for_slot(entries, 7), (std::vector<SavedCredential>{entries[4]}));
    EXPECT_TRUE(credentials_for_slot(entries, 3).empty());
}

struct LoadCase {
    const char* name;
    std::string text;
    std::vector<SavedCredential> expected;
};

TEST(CredentialsLoad, FileShapes) {
    const std::string good = R"({"slot_id": 1, "origin": "https://a", "username": "u", "password": "p"})";
    const SavedCredential good_entry{1, "https://a", "u", "p"};
    const std::vector<LoadCase> cases = {
        {"empty text", "", {}},
        {"empty object", "{}", {}},
        {"empty array", "[]", {}},
        {"empty entries", R"({"entries": []})", {}},
        {"object form", R"({"entries": [)" + good + "]}", {good_entry}},
        {"store as an array", "[[" + good + "]]", {good_entry}},
        {"store array with a second element", "[[" + good + "], []]", {}},
        {"entry as an array", R"({"entries": [[7, "https://a", "", "p"]]})", {{7, "https://a", "", "p"}}},
        {"entry array of three", R"({"entries": [[7, "https://a", "p"]]})", {}},
        {"entry array of five", R"({"entries": [[7, "https://a", "u", "p", 1]]})", {}},
        {"one entry missing its username loses all",
         R"({"entries": [)" + good + ", " + good + R"(, {"slot_id": 1, "origin": "https://a", "password": "p"}]})", {}},
        {"unknown keys ignored", R"({"v": 2, "entries": [{"slot_id": 1, "x": [1], "origin": "https://a", "username": "u", "password": "p"}]})",
         {good_entry}},
        {"repeated entries key", R"({"entries": [], "entries": []})", {}},
        {"repeated entry key", R"({"entries": [{"slot_id": 1, "slot_id": 1, "origin": "https://a", "username": "u", "password": "p"}]})", {}},
        {"slot id as a string", R"({"entries": [["1", "https://a", "u", "p"]]})", {}},
        {"slot id with a fraction", R"({"entries": [[1.0, "https://a", "u", "p"]]})", {}},
        {"negative slot id", R"({"entries": [[-1, "https://a", "u", "p"]]})", {}},
        {"byte-order mark", "\xEF\xBB\xBF{\"entries\": [" + good + "]}", {}},
        {"trailing comma", "{\"entries\": [" + good + ",]}", {}},
        {"comment", "{\"entries\": [" + good + "]} // saved", {}},
        {"invalid UTF-8", R"({"entries": [[1, "https://a", "u", "p)" "\xFF" R"("]]})", {}},
        {"empty password dropped, empty user name kept",
         R"({"entries": [[1, "https://a", "u", ""], [2, "https://b", "", "q"]]})", {{2, "https://b", "", "q"}}},
        {"origins normalised, blank ones dropped",
         R"({"entries": [[1, " HTTPS://A.Example:8080/login/ ", "u", "p"], [1, "   ", "u", "p"], [1, "https://", "u", "p"]]})",
         {{1, "https://a.example:8080", "u", "p"}, {1, "https:", "u", "p"}}},
        {"duplicates and foreign slots kept", R"({"entries": [[1, "https://a", "u", "p"], [1, "https://a", "u", "p"], [7, "https://a", "u", "p"]]})",
         {good_entry, good_entry, {7, "https://a", "u", "p"}}},
        {"protected and plain passwords",
         R"({"entries": [[1, "https://a", "u", "brindova-protected:test:terces"], [2, "https://a", "u", "plain"]]})",
         {{1, "https://a", "u", "secret"}, {2, "https://a", "u", "plain"}}},
        {"password that cannot be opened stays sealed",
         R"({"entries": [[1, "https://a", "u", "brindova-protected:other:xyz"], [2, "https://a", "u", "plain"]]})",
         {{1, "https://a", "u", "", "brindova-protected:other:xyz"}, {2, "https://a", "u", "plain"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReversingProtector protector;
        EXPECT_EQ(parse_credentials(c.text, protector), c.expected);
    }
}

TEST(CredentialsSave, LayoutWithProtectedPasswords) {
    ReversingProtector protector;
    const std::vector<SavedCredential> entries = {{1, "https://a", "m\xC3\xA9 \"q\"", "pw"},
                                                  {2, "https://b", "u", "", "brindova-protected:other:sealed"}};
    // Entries are written in object form with two-space indents and JSON escapes; the open
    // password is sealed through the protector, while the entry that has only a sealed password is
    // written back with that text unchanged.
    const auto text = serialize_credentials(entries, protector);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text,
              "{\n"
              "  \"entries\": [\n"
              "    {\n"
              "      \"slot_id\": 1,\n"
              "      \"origin\": \"https://a\",\n"
              "      \"username\": \"m\xC3\xA9 \\\"q\\\"\",\n"
              "      \"password\": \"brindova-protected:test:wp\"\n"
              "    },\n"
              "    {\n"
              "      \"slot_id\": 2,\n"
              "      \"origin\": \"https://b\",\n"
              "      \"username\": \"u\",\n"
              "      \"password\": \"brindova-protected:other:sealed\"\n"
              "    }\n"
              "  ]\n"
              "}");
    // An empty list still writes the entries key, holding an empty array.
    const auto empty = serialize_credentials({}, protector);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, "{\n  \"entries\": []\n}");
}

TEST(CredentialsSave, ProtectionFailureWritesNothing) {
    testing::IsolatedFolders folders;
    const std::filesystem::path path = folders.program_data_dir() / "credentials.json";
    const std::string old_text = R"({"entries": [[1, "https://old", "u", "plain-old"]]})";
    write_file(path, old_text);

    ReversingProtector protector;
    protector.fail_protect = true;
    // With protect failing, save_credentials_to reports an error, and the old file's bytes must be
    // neither replaced nor truncated.
    EXPECT_FALSE(save_credentials_to({{1, "https://a", "u", "new-secret"}}, path, protector).ok());
    EXPECT_EQ(read_file(path), old_text);
}

// The stores with this platform's own protection (a key file here, as the
// tests run without a session bus).
TEST(CredentialsStoreFile, PasswordsNeverInPlainText) {
    // These runs go through CredentialStorage with the platform's protection rather than
    // ReversingProtector.
    testing::IsolatedFolders folders;
    const std::vector<SavedCredential> entries = {
        {1, "https://velmarch.com", "alice", "correct horse battery"},
        {2, "https://velmarch.com", "bob", "s\xC3\xA9nha \"quoted\" \\ \n"},
        {7, "http://localhost:8080", "", "xylophone-42"},
    };
    // Loading with nothing saved gives an empty list and must not create the data folder.
    EXPECT_EQ(CredentialStorage().load(), std::vector<SavedCredential>{});
    EXPECT_FALSE(std::filesystem::exists(folders.data_home));

    CredentialStorage().save(entries);
    const std::filesystem::path path = folders.program_data_dir() / "credentials.json";
    // credentials_path must agree with where IsolatedFolders puts the program's data folder.
    ASSERT_EQ(credentials_path(), path);
    const std::string text = read_file(path);
    ASSERT_FALSE(text.empty());
    for (const SavedCredential& entry : entries) {
        EXPECT_EQ(text.find(entry.password), std::string::npos) << entry.password;
        // Also searched for in escaped form without its outer quotes, since bob's password holds a
        // quote, a backslash and a newline that JSON would write escaped, the newline as a
        // backslash followed by n.
        const std::string escaped = json::json_escape_string(entry.password);
        EXPECT_EQ(text.find(escaped.substr(1, escaped.size() - 2)), std::string::npos);
    }
#ifndef _WIN32
    // The file must be owner read-write only (0600) and its folder owner-only (0700).
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
#endif
    // Saving logins touches only the data side; the config folder never appears.
    EXPECT_FALSE(std::filesystem::exists(folders.config_home));

    // Reloading opens every password again, so what the save sealed round-trips.
    EXPECT_EQ(CredentialStorage().load(), entries);
}

TEST(CredentialsStoreFile, OldPlainFileIsReadThenProtected) {
    testing::IsolatedFolders folders;
    const std::filesystem::path path = folders.program_data_dir() / "credentials.json";
    write_file(path, R"({"entries": [{"slot_id": 1, "origin": "HTTPS://Velmarch.com/", "username": "u", "password": "hunter2"}]})");

    // The old file's origin is normalised on load and its plain password is read as it stands.
    const std::vector<SavedCredential> loaded = CredentialStorage().load();
    ASSERT_EQ(loaded, (std::vector<SavedCredential>{{1, "https://velmarch.com", "u", "hunter2"}}));
    // Reading plain passwords needs no key, so none is made.
    std::size_t files = 0;
    // A key file or any other new file would fail the name check and push the count above one.
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "credentials.json");
        ++files;
    }
    EXPECT_EQ(files, 1u);

    // The next save rewrites the same logins sealed, and they still load back unchanged.
    CredentialStorage().save(loaded);
    EXPECT_EQ(read_file(path).find("hunter2"), std::string::npos);
    EXPECT_EQ(CredentialStorage().load(), loaded);
}

// The logins of a file that no longer reads are not lost to the next save:
// a copy readable by the user alone stays beside it.
TEST(CredentialsStoreFile, UnreadableFileIsCopiedBeforeTheNextSaveReplacesIt) {
    testing::IsolatedFolders folders;
    const std::filesystem::path path = folders.program_data_dir() / "credentials.json";
    const std::string broken = R"({"entries": [[1, "https://a", "u", "plain-password"],]})";
    // The trailing comma makes the file unreadable; it is set to 0600 below so the copy's
    // owner-only mode can be checked.
    write_file(path, broken);
#ifndef _WIN32
    ::chmod(path.c_str(), 0600);
#endif

    ::testing::internal::CaptureStderr();
    // Load gives nothing and says where a copy of the unreadable file was left.
    EXPECT_EQ(CredentialStorage().load(), std::vector<SavedCredential>{});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("uma cópia dele ficou em " + path.string() + ".unreadable"), std::string::npos) << said;

    // A save replaces the original, while the copy beside it keeps the broken text byte for byte.
    CredentialStorage().save({{2, "https://b", "v", "new-password"}});
    const std::filesystem::path copy = path.string() + ".unreadable";
    EXPECT_EQ(read_file(copy), broken);
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
    // The new file holds only the new login; the logins in the copy are not merged back in.
    EXPECT_EQ(CredentialStorage().load(), (std::vector<SavedCredential>{{2, "https://b", "v", "new-password"}}));
}

// An oversized file is moved aside unread, keeping its owner-only access.
TEST(CredentialsStoreFile, FileOverTheSizeBoundIsMovedAsideUnread) {
    testing::IsolatedFolders folders;
    const std::filesystem::path path = folders.program_data_dir() / "credentials.json";
    // The file runs 15 bytes past MOST_STORE_FILE_BYTES: the 15-byte JSON text plus that many
    // spaces.
    const std::string oversized = "{\"entries\": []}" + std::string(MOST_STORE_FILE_BYTES, ' ');
    write_file(path, oversized);
#ifndef _WIN32
    ::chmod(path.c_str(), 0600);
#endif

    ::testing::internal::CaptureStderr();
    // Unlike the unreadable case, an oversized file is moved rather than copied, so nothing stays
    // at the original path.
    EXPECT_EQ(CredentialStorage().load(), std::vector<SavedCredential>{});
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::filesystem::path aside = path.string() + ".unreadable";
    EXPECT_NE(said.find("ele foi movido para " + aside.string()), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(path));
    // Compared with EXPECT_TRUE so that a failure does not print the whole oversized text.
    EXPECT_TRUE(read_file(aside) == oversized);
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat(aside.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
}

TEST(CredentialsStoreFile, SaveFailureSaysSoInOneLine) {
    testing::IsolatedFolders folders;
    // The root must exist so that a plain file can take the data folder's place inside it.
    std::filesystem::create_directories(folders.root);
    // A regular file where the data folder belongs means the save cannot make its folder there.
    std::ofstream(folders.data_home) << "not a folder";
    ::testing::internal::CaptureStderr();
    CredentialStorage().save({{1, "https://a", "u", "p"}});
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The failure is reported as one line naming credentials_path, followed by the reason.
    EXPECT_NE(said.find("Falha ao salvar as senhas em " + credentials_path().string() + ": "), std::string::npos)
        << said;
    EXPECT_EQ(read_file(folders.data_home), "not a folder");
}

}  // namespace
}  // namespace brindova
