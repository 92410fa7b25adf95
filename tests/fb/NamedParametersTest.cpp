/*
 * Checks toPositional, which turns :NAME markers into ? and returns the names in order of
 * appearance, and the SQL it refuses.
 */
#include "fb/NamedParameters.h"

#include <gtest/gtest.h>

namespace zeruba::fb {
namespace {

TEST(NamedParametersTest, TranslatesNamesToPositions) {
    struct Case {
        const char* sql;
        const char* positional;
        std::vector<std::string> names;
    };
    // Names are upper-cased and kept once per occurrence, so :val and :Val both give VAL. A name
    // cannot start with a digit but may hold digits, _ and $. Colons inside string literals,
    // quoted identifiers and comments are left alone, as is a colon followed by a space or a
    // digit. A doubled quote stays inside its literal, and a single - or / is not taken as the
    // start of a comment.
    const Case cases[] = {
        {"SELECT * FROM T WHERE A=:A", "SELECT * FROM T WHERE A=?", {"A"}},
        {"UPDATE T SET A=:val, B=:Val WHERE ID=:id", "UPDATE T SET A=?, B=? WHERE ID=?", {"VAL", "VAL", "ID"}},
        {"SELECT ':NOT' FROM T WHERE A=:A1_$x", "SELECT ':NOT' FROM T WHERE A=?", {"A1_$X"}},
        {"SELECT 'it''s :NOT' FROM T WHERE A=:B", "SELECT 'it''s :NOT' FROM T WHERE A=?", {"B"}},
        {"SELECT \"COL:X\" FROM T WHERE A=:B", "SELECT \"COL:X\" FROM T WHERE A=?", {"B"}},
        {"SELECT 1 -- :C comment\nFROM T WHERE A=:D", "SELECT 1 -- :C comment\nFROM T WHERE A=?", {"D"}},
        {"SELECT /* :E\n :F */ A FROM T WHERE A=:G", "SELECT /* :E\n :F */ A FROM T WHERE A=?", {"G"}},
        {"SELECT A FROM T WHERE A = : B", "SELECT A FROM T WHERE A = : B", {}},
        {"SELECT A FROM T WHERE A=:1", "SELECT A FROM T WHERE A=:1", {}},
        {"SELECT '?' FROM T", "SELECT '?' FROM T", {}},
        {"SELECT A-B FROM T WHERE C=:C", "SELECT A-B FROM T WHERE C=?", {"C"}},
        {"SELECT A/B FROM T WHERE C=:C", "SELECT A/B FROM T WHERE C=?", {"C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const PositionalSql result = toPositional(c.sql);
        EXPECT_EQ(result.sql, c.positional);
        EXPECT_EQ(result.names, c.names);
    }
}

TEST(NamedParametersTest, RefusesPositionalMarkersAndOpenRuns) {
    // A bare ? outside a literal throws logic_error. So does a literal, quoted identifier or block
    // comment still open at the end.
    for (const char* sql :
         {"SELECT * FROM T WHERE A=?", "SELECT 'abc FROM T", "SELECT \"abc FROM T", "SELECT /* open FROM T"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(toPositional(sql), std::logic_error);
    }
}

} // namespace
} // namespace zeruba::fb
