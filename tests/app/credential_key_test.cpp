/*
 * Checks CredentialKey equality, its seeded hash and the declined-credentials set. Slot, origin,
 * user and password must each match exactly, with no case folding or trimming. The hash changes
 * with its seed and with where one member ends and the next begins.
 */
#include "app/credential_key.h"

#include <gtest/gtest.h>

namespace brindova {
namespace {

const CredentialKey KEY{2, "https://velmarch.com", "ana", "segredo"};

TEST(CredentialKey, EqualOnlyWhenAllFourMembersMatchByteForByte) {
    struct Case {
        const char* name;
        CredentialKey other;
        bool equal;
    };
    // Each case changes one member by the least amount: a slot number, one capital letter, one
    // trailing space.
    const Case cases[] = {
        {"same", {2, "https://velmarch.com", "ana", "segredo"}, true},
        {"other slot", {3, "https://velmarch.com", "ana", "segredo"}, false},
        {"origin case", {2, "https://Velmarch.com", "ana", "segredo"}, false},
        {"user with space", {2, "https://velmarch.com", "ana ", "segredo"}, false},
        {"password", {2, "https://velmarch.com", "ana", "Segredo"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KEY == c.other, c.equal) << c.name;
    }
}

TEST(CredentialKey, HashDependsOnSeedAndOnMemberBoundaries) {
    EXPECT_EQ(hash_credential_key(KEY, 7), hash_credential_key(KEY, 7));
    EXPECT_NE(hash_credential_key(KEY, 7), hash_credential_key(KEY, 8));
    // Both keys join to the same text "abcd"; only the split between origin and user differs, so
    // equal hashes would show the members were hashed as one run of bytes.
    const CredentialKey shifted_a{1, "ab", "c", "d"};
    const CredentialKey shifted_b{1, "a", "bc", "d"};
    EXPECT_NE(hash_credential_key(shifted_a, 7), hash_credential_key(shifted_b, 7));
}

TEST(CredentialKey, EachSetDrawsItsOwnSeed) {
    // Two draws colliding by chance is a 2^-64 event.
    EXPECT_NE(random_hash_seed(), random_hash_seed());
}

TEST(CredentialKey, SetFindsOnlyEqualKeys) {
    DeclinedCredentials declined;
    declined.insert(KEY);
    // Inserting an equal key a second time must not add a second entry.
    declined.insert(KEY);
    EXPECT_EQ(declined.size(), 1u);
    // Looked up with a key built afresh, so the match is by value, not by the object inserted.
    EXPECT_TRUE(declined_credentials_contains(declined, {2, "https://velmarch.com", "ana", "segredo"}));
    EXPECT_FALSE(declined_credentials_contains(declined, {1, "https://velmarch.com", "ana", "segredo"}));
}

}  // namespace
}  // namespace brindova
