/*
 * Tests the protector that seals secrets with a key kept in a folder. Protected text must start
 * with PROTECTED_TEXT_PREFIX, be printable ASCII, differ on each protect, and open through a
 * second protector made on the same folder. The key file appears only on the first protect, with
 * mode 0600 and 32 bytes. Text from another folder's key, altered text, or text of the wrong form
 * is refused.
 */
#include "platform/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/isolated_folders.h"

namespace brindova {
namespace {

// Without a session bus the key lives in a file of the given folder.
class UserDataProtection : public ::testing::Test {
protected:
    std::vector<std::filesystem::path> files_in_key_folder() const {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(key_folder_, error)) files.push_back(entry.path());
        return files;
    }

    testing::IsolatedFolders folders_;
    std::filesystem::path key_folder_ = folders_.root / "data" / "brindova";
};

TEST_F(UserDataProtection, RoundTripsAnySecret) {
    auto protector = platform::create_user_data_protector(key_folder_);
    // Covers an empty secret, embedded NUL and high bytes (the length 6 keeps the NUL), and a long
    // one.
    const std::string secrets[] = {"", "hunter2", std::string("bin\0\xFF\x01", 6), std::string(5000, 'p')};
    for (const std::string& secret : secrets) {
        auto stored = protector->protect(secret);
        ASSERT_TRUE(stored.ok()) << stored.error().message;
        EXPECT_TRUE(stored->starts_with(platform::PROTECTED_TEXT_PREFIX));
        // A very short secret could turn up in encoded text by chance, so only longer ones are
        // checked for absence.
        if (secret.size() > 3) {
            EXPECT_EQ(stored->find(secret), std::string::npos);
        }
        for (char c : *stored) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
        // A second object (the next start) opens it with the same key.
        auto reopened = platform::create_user_data_protector(key_folder_)->unprotect(*stored);
        ASSERT_TRUE(reopened.ok()) << reopened.error().message;
        EXPECT_EQ(*reopened, secret);
    }
    // Protecting the same text twice gives different results, so the output does not depend on the
    // plaintext alone.
    EXPECT_NE(*protector->protect("same"), *protector->protect("same"));
}

TEST_F(UserDataProtection, KeyFileMadeOnFirstProtectOnly) {
    auto protector = platform::create_user_data_protector(key_folder_);
    // Opening a well-formed but short text must fail, and must not create the key folder as a side
    // effect.
    EXPECT_FALSE(protector->unprotect(std::string(platform::PROTECTED_TEXT_PREFIX) + "secretbox-v1:AAAA").ok());
    EXPECT_FALSE(std::filesystem::exists(key_folder_));

    ASSERT_TRUE(protector->protect("x").ok());
    const auto files = files_in_key_folder();
    ASSERT_EQ(files.size(), 1u);
    struct stat info {};
    ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, 0600u);
    EXPECT_EQ(info.st_size, 32);
}

TEST_F(UserDataProtection, RejectsWhatItCannotOpen) {
    auto protector = platform::create_user_data_protector(key_folder_);
    const std::string stored = *protector->protect("secret");
    auto stranger = platform::create_user_data_protector(folders_.root / "other");
    // The stranger protects first so that it has a key of its own; otherwise its refusals could
    // come from having no key at all.
    ASSERT_TRUE(stranger->protect("own key").ok());

    std::string tampered = stored;
    // Changes one character near the end, picking 'B' when it was 'A', so the text always differs
    // from the original.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    const std::string prefix(platform::PROTECTED_TEXT_PREFIX);
    const std::pair<const char*, std::string> cases[] = {
        {"another user's key", stored},
        {"tampered", tampered},
        {"another scheme", prefix + "dpapi-v1:" + stored.substr(stored.rfind(':') + 1)},
        {"not base64", prefix + "secretbox-v1:***"},
        {"too short", prefix + "secretbox-v1:AAAA"},
        {"plain text", "secret"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(stranger->unprotect(text).ok());
    }
    // The owner's protector must refuse the altered text too, not just the stranger.
    EXPECT_FALSE(protector->unprotect(tampered).ok());
}

}  // namespace
}  // namespace brindova
