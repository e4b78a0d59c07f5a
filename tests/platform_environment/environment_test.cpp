/*
 * Checks set_environment_variable against both getenv and environment_variable: a later value
 * replaces an earlier one, an empty value reads back as empty rather than unset, and names or
 * values that cannot be stored are refused while the value already there stays.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/environment.h"

namespace brindova::platform {
namespace {

constexpr const char* NAME = "BRINDOVA_ENVIRONMENT_TEST";

std::string current_value() {
    const char* value = std::getenv(NAME);
    const std::string seen = value == nullptr ? "<unset>" : value;
    // Each read is checked both ways, so a mismatch between the two readers fails the test.
    EXPECT_EQ(environment_variable(NAME).value_or("<unset>"), seen);
    return seen;
}

TEST(SetEnvironmentVariable, ReplacesAnyEarlierValue) {
    ASSERT_TRUE(set_environment_variable(NAME, "--inherited-switch").ok());
    ASSERT_TRUE(set_environment_variable(NAME, "--a --b=c,d \xC3\xA9").ok());
    EXPECT_EQ(current_value(), "--a --b=c,d \xC3\xA9");
    ASSERT_TRUE(set_environment_variable(NAME, "").ok());
    EXPECT_EQ(current_value(), "");
}

TEST(SetEnvironmentVariable, RefusesNamesAndValuesItCannotStore) {
    ASSERT_TRUE(set_environment_variable(NAME, "kept").ok());
    EXPECT_FALSE(set_environment_variable("", "x").ok());
    EXPECT_FALSE(set_environment_variable("A=B", "x").ok());
    // The explicit length 8 keeps the embedded NUL in the value, which could only be stored cut
    // short.
    EXPECT_FALSE(set_environment_variable(NAME, std::string("cut\0here", 8)).ok());
    EXPECT_EQ(current_value(), "kept");
}

}  // namespace
}  // namespace brindova::platform
