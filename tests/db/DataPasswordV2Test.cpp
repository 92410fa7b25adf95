/*
 * Tests the V2 data-password code, a keyed shift over a 62-symbol alphabet that turns at most
 * eight characters. They cover decoding, which stops at the first character outside the alphabet,
 * and encoding as its inverse. They also cover reading the key and alphabet from the profile's
 * [DataPassword] section, where empty entries keep the defaults and invalid ones are refused.
 */
#include "db/DataPasswordV2.h"

#include "platform/ProfileFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zeruba::db {
namespace {

// With the default key "velmora" the shifts of positions 0 to 7 are 56, 33, 17, 2, 51,
// 41, 14 and 8 (running byte sums 118, 219, 327, 436, 547, 661, 758, 876 modulo 62).
TEST(DataPasswordV2Test, DecodesWithTheDefaultKeyAndAlphabet) {
    // A default-constructed code carries the key "velmora" and the default alphabet, as the
    // profile test's first case also expects.
    const DataPasswordV2Code code;
    const std::pair<std::string, std::string> cases[] = {
        {"4It3RIid", "abc12345"},
        {"4It3RIidXYZ", "abc12345"}, // eight characters at most
        {"4It-RIid", "abc"},         // a character outside the alphabet ends the text
        {"4It 3RIid", "abc"},
        {"4Itあ", "abc"},
        {"AAAA", "G3jy"},
        {"", ""},
        {"-", ""},
    };
    for (const auto& [coded, plain] : cases) {
        SCOPED_TRACE(coded);
        EXPECT_EQ(decodeDataPasswordV2(coded, code), plain);
    }
}

TEST(DataPasswordV2Test, KeyAndAlphabetOrderChangeTheResult) {
    DataPasswordV2Code otherKey;
    otherKey.key = "aaaaaaa"; // first shift 97 % 62 = 35
    // One shift of 35 instead of 56 turns the same input into a different plain character.
    EXPECT_EQ(decodeDataPasswordV2("A", otherKey), "1");
    DataPasswordV2Code otherOrder;
    otherOrder.alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    EXPECT_EQ(decodeDataPasswordV2("a", otherOrder), "g"); // (0 - 56) mod 62 = 6
    // With the default order, the same index 6 gives "G", so only the alphabet order accounts for
    // the "g" above.
    EXPECT_EQ(decodeDataPasswordV2("A", DataPasswordV2Code{}), "G");
}

TEST(DataPasswordV2Test, EncodingIsTheInverse) {
    const DataPasswordV2Code code;
    EXPECT_EQ(encodeDataPasswordV2("abc12345", code), "4It3RIid");
    const std::string alphabet(kDefaultDataPasswordV2Alphabet);
    // Steps of eight because encoding takes at most eight characters; 62 symbols give seven full
    // chunks and a last one of six.
    for (std::size_t start = 0; start < alphabet.size(); start += 8) {
        const std::string plain = alphabet.substr(start, 8);
        SCOPED_TRACE(plain);
        EXPECT_EQ(decodeDataPasswordV2(encodeDataPasswordV2(plain, code), code), plain);
    }
    // Unlike decoding, which truncates or stops, encoding refuses too-long text and characters
    // outside the alphabet.
    EXPECT_THROW(encodeDataPasswordV2("123456789", code), std::invalid_argument);
    EXPECT_THROW(encodeDataPasswordV2("pass-1", code), std::invalid_argument);
}

TEST(DataPasswordV2Test, CodeComesFromTheProfileWithDefaults) {
    test::TempDir dir;
    const std::string file = dir.file("AppInfo.ini");
    struct Case {
        std::string content;
        std::string key;      // expected; empty when the profile is refused
        std::string alphabet; // expected
    };
    const std::string defaultAlphabet(kDefaultDataPasswordV2Alphabet);
    // Moves the ten symbols at positions 26 to 35 to the front, a valid permutation that must be
    // accepted.
    const std::string reordered = "0123456789" + defaultAlphabet.substr(0, 26) + defaultAlphabet.substr(36);
    const Case cases[] = {
        {"[Application]\r\nOEM=x\r\n", "velmora", defaultAlphabet},
        {"[DataPassword]\r\nV2Key=\r\nV2Alphabet=\r\n", "velmora", defaultAlphabet},
        {"[DataPassword]\r\nV2Key=qwertyu\r\n", "qwertyu", defaultAlphabet},
        {"[datapassword]\r\nv2alphabet=" + reordered + "\r\n", "velmora", reordered},
        {"[DataPassword]\r\nV2Key=qwerty\r\n", "", ""},                                       // six letters
        {"[DataPassword]\r\nV2Key=Qwertyu\r\n", "", ""},                                      // upper case
        {"[DataPassword]\r\nV2Key=qwerty1\r\n", "", ""},                                      // a digit
        {"[DataPassword]\r\nV2Alphabet=" + defaultAlphabet.substr(1) + "\r\n", "", ""},       // 61 symbols
        {"[DataPassword]\r\nV2Alphabet=A" + defaultAlphabet.substr(1, 60) + "A\r\n", "", ""}, // one twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        test::writeFile(file, c.content);
        const platform::ProfileFile profile(file);
        DataPasswordV2Code code;
        // A sentinel key shows that a refused profile leaves the code untouched.
        code.key = "before!";
        // An empty optional means accepted; otherwise the message names the file and the section.
        const auto problem = readDataPasswordV2Code(profile, code);
        if (c.key.empty()) {
            ASSERT_TRUE(problem.has_value());
            EXPECT_NE(problem->find(file), std::string::npos);
            EXPECT_NE(problem->find("[DataPassword]"), std::string::npos);
            EXPECT_EQ(code.key, "before!");
        } else {
            EXPECT_FALSE(problem.has_value()) << *problem;
            EXPECT_EQ(code.key, c.key);
            EXPECT_EQ(code.alphabet, c.alphabet);
        }
    }
}

} // namespace
} // namespace zeruba::db
