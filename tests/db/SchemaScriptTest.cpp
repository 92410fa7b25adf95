// The schema runner: cutting scripts by the terminator convention, and the databases it
// builds (character set, tables, optional parts, the copy beside the program).

#include "DbTestSupport.h"

#include "db/SchemaScript.h"
#include "fb/DbError.h"
#include "platform/Folders.h"

#include <filesystem>

namespace zeruba::db::test {
namespace {

// One table row: the script text, the statement texts expected from it and the line where each
// statement starts, counted from 1. Statements and lines are paired by index, so both lists must
// be the same length. PrintTo makes gtest print a failing case by its name rather than its bytes.
struct SplitCase {
    const char* name;
    const char* script;
    std::vector<std::string> statements;
    std::vector<int> lines;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class SplitSchemaScript : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSchemaScript, CutsByTheTerminatorConvention) {
    const SplitCase& c = GetParam();
    const std::vector<SchemaStatement> statements = splitSchemaScript(c.script);
    ASSERT_EQ(statements.size(), c.statements.size());
    for (std::size_t i = 0; i < statements.size(); ++i) {
        EXPECT_EQ(statements[i].sql, c.statements[i]) << "statement " << i;
        EXPECT_EQ(statements[i].line, c.lines[i]) << "statement " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitSchemaScript,
    ::testing::Values(SplitCase{"blank_and_comment_lines_between",
                                "-- head\n\nCREATE TABLE A (X INTEGER);\n  -- c\nDROP TABLE A;\n",
                                {"CREATE TABLE A (X INTEGER)", "DROP TABLE A"},
                                {3, 5}},
                      SplitCase{"multi_line_and_trailing_blanks",
                                "CREATE TABLE A (\n  X INTEGER\n);  \r\n",
                                {"CREATE TABLE A (\n  X INTEGER\n)"},
                                {1}},
                      // A comment line inside a statement does not end it, even with the terminator.
                      SplitCase{"comment_line_inside_statement",
                                "SELECT 1\n-- not the end;\nFROM RDB$DATABASE;\n",
                                {"SELECT 1\n-- not the end;\nFROM RDB$DATABASE"},
                                {1}},
                      // A semicolon inside a line is no terminator; only the line's end counts.
                      SplitCase{"terminator_only_at_line_end",
                                "INSERT INTO T VALUES ('a;b')\n;\n",
                                {"INSERT INTO T VALUES ('a;b')\n"},
                                {1}},
                      SplitCase{"set_term_switches_and_is_not_sent",
                                "SET TERM ^ ;\nCREATE PROCEDURE P AS\nBEGIN\n  X = 1;\nEND^\nSET TERM ; ^\nCOMMIT;\n",
                                {"CREATE PROCEDURE P AS\nBEGIN\n  X = 1;\nEND", "COMMIT"},
                                {2, 7}},
                      SplitCase{"no_statements", "\n-- only comments\n\n", {}, {}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// Three scripts are refused: one whose text ends without a terminator, one whose SET TERM line is
// closed by the new terminator instead of the current one, and one that ends a statement with ';'
// after SET TERM switched to '^'.
TEST(SplitSchemaScriptErrors, UnterminatedStatementAndWrongSetTermAreRefused) {
    EXPECT_THROW(splitSchemaScript("CREATE TABLE A (X INTEGER)\n"), SchemaScriptError);
    EXPECT_THROW(splitSchemaScript("SET TERM ^ ^\nSELECT 1 FROM RDB$DATABASE^\n"), SchemaScriptError);
    EXPECT_THROW(splitSchemaScript("SET TERM ^ ;\nSELECT 1 FROM RDB$DATABASE;\n"), SchemaScriptError);
}

// The test needs the build to place system.sql in the schema folder beside the test program. The
// ASSERT stops with that hint rather than letting the schemaDir comparison fail without one.
TEST(SchemaDir, PrefersTheCopyBesideTheProgram) {
    const std::string besideProgram = platform::programDir() + "/schema";
    ASSERT_TRUE(platform::fileExists(besideProgram + "/system.sql"))
        << "the build copies the scripts to " << besideProgram;
    EXPECT_EQ(schemaDir(), besideProgram);
}

// resetProcessState runs before each test, and m_temp gives every test its own folder for database
// and script files.
class SchemaDatabase : public ::testing::Test {
protected:
    void SetUp() override { resetProcessState(); }
    zeruba::test::TempDir m_temp;
};

// Builds a system database from the scripts and checks its default character set, the GENGO rows
// (five, with 令和 for R), the LOGONUSERTEST procedure and the VERSION row 15.0.0.
TEST_F(SchemaDatabase, SystemDatabaseHasSjisDefaultCharacterSetProceduresAndEras) {
    const std::string file = m_temp.file("sys.fdb");
    createSchemaDatabase(file, kDbUser, kDbPassword, SchemaKind::System);
    fb::Database db;
    db.setName(file);
    db.setLogin(kDbUser, kDbPassword);
    db.attach();
    EXPECT_EQ(queryText(db, "SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), "SJIS_0208");
    EXPECT_EQ(queryText(db, "SELECT COUNT(*) FROM GENGO"), "5");
    EXPECT_EQ(queryText(db, "SELECT GNAME FROM GENGO WHERE GSIGN='R'"), "令和");
    EXPECT_EQ(queryText(db, "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME='LOGONUSERTEST'"), "1");
    EXPECT_EQ(queryText(db, "SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM VERSION"), "15.0.0");
}

// With withOptionalPart false, a data database lacks the ACCDEF1.READ_ONLY column and a system
// database has no GENGO rows. new.fdb, built with default options, shows the column is present
// otherwise.
TEST_F(SchemaDatabase, OptionalPartsAreLeftOutOnRequest) {
    SchemaOptions bare;
    bare.withOptionalPart = false;
    createSchemaDatabase(m_temp.file("sys.fdb"), kDbUser, kDbPassword, SchemaKind::System, bare);
    createSchemaDatabase(m_temp.file("old.fdb"), kDbUser, kDbPassword, SchemaKind::Data, bare);
    createSchemaDatabase(m_temp.file("new.fdb"), kDbUser, kDbPassword, SchemaKind::Data);
    // Attaches a fresh Database to the named file in m_temp and counts READ_ONLY in ACCDEF1
    // through the system table, giving "0" or "1".
    const auto columns = [&](const std::string& name) {
        fb::Database db;
        db.setName(m_temp.file(name));
        db.setLogin(kDbUser, kDbPassword);
        db.attach();
        return queryText(db, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='ACCDEF1' AND "
                             "RDB$FIELD_NAME='READ_ONLY'");
    };
    EXPECT_EQ(columns("old.fdb"), "0");
    EXPECT_EQ(columns("new.fdb"), "1");
    fb::Database sys;
    sys.setName(m_temp.file("sys.fdb"));
    sys.setLogin(kDbUser, kDbPassword);
    sys.attach();
    EXPECT_EQ(queryText(sys, "SELECT COUNT(*) FROM GENGO"), "0");
}

// A second create over the same path must throw SchemaScriptError and leave the file alone; an
// unchanged size is the evidence checked.
TEST_F(SchemaDatabase, RefusesToOverwriteAnExistingFile) {
    const std::string file = m_temp.file("data.fdb");
    createSchemaDatabase(file, kDbUser, kDbPassword, SchemaKind::Data);
    const auto size = std::filesystem::file_size(file);
    EXPECT_THROW(createSchemaDatabase(file, kDbUser, kDbPassword, SchemaKind::Data), SchemaScriptError);
    EXPECT_EQ(std::filesystem::file_size(file), size);
}

// runSchemaScript also runs into a database created and attached here without the schema scripts.
// The script mixes Japanese text with a SET TERM block, and the procedure must return that text
// unchanged.
TEST_F(SchemaDatabase, RunsAScriptWithJapaneseTextAndPsqlIntoAnAttachedDatabase) {
    const std::string file = m_temp.file("plain.fdb");
    fb::Database db;
    db.setName(file);
    db.setLogin(kDbUser, kDbPassword);
    db.create();
    const std::string script = m_temp.file("extra.sql");
    zeruba::test::writeFile(script, "CREATE TABLE T (ID INTEGER, NAME VARCHAR(10));\n"
                                    "INSERT INTO T VALUES (1, '①ゼルバ');\n"
                                    "SET TERM ^ ;\n"
                                    "CREATE PROCEDURE P (N INTEGER) RETURNS (R VARCHAR(10)) AS\n"
                                    "BEGIN\n"
                                    "  SELECT NAME FROM T WHERE ID = :N INTO :R;\n"
                                    "  SUSPEND;\n"
                                    "END^\n"
                                    "SET TERM ; ^\n");
    runSchemaScript(db, script);
    EXPECT_EQ(queryText(db, "SELECT R FROM P(1)"), "①ゼルバ");
}

// The error text must carry "path:3:", the line where the failing INSERT starts after a blank
// line.
TEST_F(SchemaDatabase, AFailingStatementNamesFileAndLine) {
    fb::Database db;
    db.setName(m_temp.file("plain.fdb"));
    db.setLogin(kDbUser, kDbPassword);
    db.create();
    const std::string script = m_temp.file("bad.sql");
    zeruba::test::writeFile(script, "CREATE TABLE T (ID INTEGER);\n\nINSERT INTO NOWHERE VALUES (1);\n");
    try {
        runSchemaScript(db, script);
        FAIL() << "the script should fail";
    } catch (const SchemaScriptError& e) {
        EXPECT_NE(std::string(e.what()).find(script + ":3:"), std::string::npos) << e.what();
    }
    EXPECT_EQ(queryText(db, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='T'"), "1");
}

} // namespace
} // namespace zeruba::db::test
