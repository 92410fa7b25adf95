#include "config/Version.h"

#include <gtest/gtest.h>

using namespace zeruba::config;

TEST(IsVersionAtLeast, ComparesTwoDigitParts) {
    struct Case {
        const char* installed;
        const char* required;
        bool expected;
    } cases[] = {
        {"15.0.0", "15.0.0", true},    {"15.0.1", "15.0.0", true},
        {"14.9.9", "15.0.0", false},   {"", "15.0.0", false},
        {"15.0.0.1", "15.0.0", false}, // four parts count as 0.0.0
        {"15", "15.0.0", true},        {"15.1", "15.0.9", true},
        {"15.10.3", "15.9.99", true},                                // 151003 against 150999
        {"16.0.0", "15.99.99", true},  {"15.x.1", "15.0.1", true},   // a part that is not a number is 0
        {"abc", "0", false},                                         // 0 never passes
        {"0.0.1", "0.0.0", true},      {"15.100.0", "16.0.0", true}, // a three-digit part widens its field: 1510000
        {"15.-1.0", "1.0.0", false},                                 // a negative part makes the text unreadable
        {"15..0", "15.0.0", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsVersionAtLeast(c.installed, c.required), c.expected) << c.installed << " vs " << c.required;
    }
    EXPECT_EQ(versionNumber("15.0.1"), 150001);
    EXPECT_EQ(versionNumber("15.10.3"), 151003);
}
