/*
 * Tests the Windows protector. Protected text must start with the prefix and the dpapi-v1 scheme,
 * be printable ASCII, open through a new protector, and differ between two protects of the same
 * secret. It must create no folder. Damaged or cut-short text, the other scheme, a missing prefix
 * and plain text are refused, while the untouched text still opens.
 */
#include "platform/data_protection.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace brindova::platform {
namespace {

// DPAPI in the current user's scope: no key file, whatever the folder.
TEST(DpapiProtection, RoundTripsAnySecretWithoutAFile) {
    // The folder is passed in, but it must still be absent after every protect.
    const std::filesystem::path unused_folder = std::filesystem::temp_directory_path() / "brindova-no-key-here";
    auto protector = create_user_data_protector(unused_folder);
    const std::string secrets[] = {"", "hunter2", std::string("bin\0\xFF\x01", 6), "s\xC3\xA9nha",
                                   std::string(5000, 'p')};
    for (const std::string& secret : secrets) {
        auto stored = protector->protect(secret);
        ASSERT_TRUE(stored.ok()) << stored.error().message;
        EXPECT_TRUE(stored->starts_with(std::string(PROTECTED_TEXT_PREFIX) + "dpapi-v1:")) << *stored;
        if (secret.size() > 3) {
            EXPECT_EQ(stored->find(secret), std::string::npos);
        }
        for (char c : *stored) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
        // The next start opens it with a new object.
        auto reopened = create_user_data_protector(unused_folder)->unprotect(*stored);
        ASSERT_TRUE(reopened.ok()) << reopened.error().message;
        EXPECT_EQ(*reopened, secret);
    }
    EXPECT_NE(*protector->protect("same"), *protector->protect("same"));
    EXPECT_FALSE(std::filesystem::exists(unused_folder));
}

TEST(DpapiProtection, RefusesDamagedTextAndOtherSchemes) {
    // An empty folder path is given; the protector still works without it.
    auto protector = create_user_data_protector({});
    const std::string stored = *protector->protect("secret");
    const std::string prefix = std::string(PROTECTED_TEXT_PREFIX) + "dpapi-v1:";
    // The encoded part after the scheme, reused for the other-scheme and no-prefix cases.
    const std::string sealed = stored.substr(prefix.size());

    // A character of the sealed data and its check value near the end.
    std::string flipped = stored;
    const std::size_t near_end = stored.size() - 3;
    flipped[near_end] = flipped[near_end] == 'A' ? 'B' : 'A';
    // Cutting the last 12 base64 characters removes 9 decoded bytes.
    const std::pair<const char*, std::string> cases[] = {
        {"one character changed", flipped},
        {"cut short", stored.substr(0, stored.size() - 12)},
        {"not base64", prefix + "***"},
        {"empty", prefix},
        {"another scheme", std::string(PROTECTED_TEXT_PREFIX) + "secretbox-v1:" + sealed},
        {"no prefix", sealed},
        {"plain text", "secret"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(protector->unprotect(text).ok());
    }
    // The untouched text still opens, so the refusals above come from the damaged text and not
    // from the protector.
    EXPECT_EQ(*protector->unprotect(stored), "secret");
}

}  // namespace
}  // namespace brindova::platform
