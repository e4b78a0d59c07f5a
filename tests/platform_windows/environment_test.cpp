/*
 * Tests set_environment_variable on Windows by reading the process's environment block directly
 * and checking that environment_variable agrees with it. A later value replaces an earlier one,
 * and an empty value is stored as empty. Empty names, names with '=', and values containing a NUL
 * are refused, and the earlier value stays.
 */
#include "platform/environment.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/windows/win32_error_text.h"

namespace brindova::platform {
namespace {

constexpr const char* NAME = "BRINDOVA_ENVIRONMENT_TEST";

// The variable as the process's Win32 environment block holds it, which is
// what a started program inherits (the C runtime's copy is another).
std::optional<std::string> value_in_block(const std::string& name) {
    wchar_t* block = GetEnvironmentStringsW();
    std::optional<std::string> found;
    // The block is a run of NUL-terminated entries ended by an empty one; each step skips an entry
    // and its terminator.
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::string text = win32::to_utf8(entry);
        // Matches "NAME=" at the start of an entry; a later match would overwrite an earlier one.
        if (text.size() > name.size() && text.compare(0, name.size(), name) == 0 && text[name.size()] == '=') {
            found = text.substr(name.size() + 1);
        }
    }
    FreeEnvironmentStringsW(block);
    // Each lookup also checks that environment_variable reports the same value as the block.
    EXPECT_EQ(environment_variable(name), found);
    return found;
}

TEST(EnvironmentSetter, ReplacesAnyEarlierValueInTheBlock) {
    ASSERT_TRUE(set_environment_variable(NAME, "--inherited-switch").ok());
    EXPECT_EQ(value_in_block(NAME), "--inherited-switch");
    ASSERT_TRUE(set_environment_variable(NAME, "--a --b=c,d \xC3\xA9 (x86) \"q\"").ok());
    EXPECT_EQ(value_in_block(NAME), "--a --b=c,d \xC3\xA9 (x86) \"q\"");
    ASSERT_TRUE(set_environment_variable(NAME, "").ok());
    EXPECT_EQ(value_in_block(NAME), "");
}

TEST(EnvironmentSetter, RefusesNamesAndValuesItCannotStore) {
    ASSERT_TRUE(set_environment_variable(NAME, "kept").ok());
    EXPECT_FALSE(set_environment_variable("", "x").ok());
    // The check for A below shows that this refused name did not create a variable A.
    EXPECT_FALSE(set_environment_variable("A=B", "x").ok());
    // The length 8 keeps the NUL inside the value.
    EXPECT_FALSE(set_environment_variable(NAME, std::string("cut\0here", 8)).ok());
    EXPECT_EQ(value_in_block(NAME), "kept");
    EXPECT_EQ(value_in_block("A"), std::nullopt);
}

}  // namespace
}  // namespace brindova::platform
