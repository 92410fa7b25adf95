// The settings tables: the type-name conversions of ACCREG and SYSREG, reading keys
// into being, writing, deleting, and the binary keys of ACCREG_BLOB_BINARY.

#include "DbTestSupport.h"

#include "config/SystemDef.h"
#include "db/AccReg.h"
#include "db/RegValue.h"

#include <filesystem>

namespace zeruba::db::test {
namespace {

using fb::Currency;
using fb::Date;

// One row of the read table: the stored text and its type name go in, and value is what
// regValueFromText must return for that table. name labels the generated test and is all that
// PrintTo shows of a failing case.
struct ReadCase {
    const char* name;
    const char* text;
    const char* type;
    RegTable table;
    TRegValue value;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class RegRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RegRead, ConvertsTheStoredText) {
    const ReadCase& c = GetParam();
    // TRegValue is a std::variant, so equality also compares the held alternative. An integer 0
    // therefore fails where a real 0.0 is expected.
    EXPECT_EQ(regValueFromText(c.text, c.type, c.table), c.value);
}

// An empty text reads as one blank. The boolean type takes lower-case "true" in ACCREG, while
// SYSREG reads it as false and takes only "TRUE". Text that does not parse, and an integer past 32
// bits, give the zero value of the asked type. Currency keeps four decimals, so "1234.5678" is
// 12345678 units. A datetime holds seconds of the day, so 13:04:59 is 13*3600+4*60+59 = 47099.
// Real and datetime exist only in ACCREG; there, and for unknown names, the result is the text
// "Data Type Error".
INSTANTIATE_TEST_SUITE_P(
    Cases, RegRead,
    ::testing::Values(ReadCase{"text", "abc", "文字", RegTable::AccReg, std::string("abc")},
                      ReadCase{"empty_text_is_one_blank", "", "文字", RegTable::SysReg, std::string(" ")},
                      ReadCase{"accreg_true_any_case", "true", "論理", RegTable::AccReg, true},
                      ReadCase{"sysreg_true_exactly", "true", "論理", RegTable::SysReg, false},
                      ReadCase{"sysreg_upper_true", "TRUE", "論理", RegTable::SysReg, true},
                      ReadCase{"false_text", "FALSE", "論理", RegTable::AccReg, false},
                      ReadCase{"date", "2024/02/29", "日付", RegTable::AccReg, Date::fromYmd(2024, 2, 29)},
                      ReadCase{"date_with_dashes", "2024-2-9", "日付", RegTable::SysReg, Date::fromYmd(2024, 2, 9)},
                      ReadCase{"no_date", "abc", "日付", RegTable::AccReg, Date()},
                      ReadCase{"empty_date", "", "日付", RegTable::AccReg, Date()},
                      ReadCase{"integer", "-42", "整数", RegTable::AccReg, std::int32_t{-42}},
                      ReadCase{"integer_blanks", " 7 ", "整数", RegTable::SysReg, std::int32_t{7}},
                      ReadCase{"integer_letters", "abc", "整数", RegTable::AccReg, std::int32_t{0}},
                      ReadCase{"integer_overflow", "4294967296", "整数", RegTable::AccReg, std::int32_t{0}},
                      ReadCase{"currency", "1234.5678", "金額", RegTable::AccReg, Currency::fromUnits(12345678)},
                      ReadCase{"currency_letters", "abc", "金額", RegTable::SysReg, Currency()},
                      ReadCase{"real", "0.125", "実数", RegTable::AccReg, 0.125},
                      ReadCase{"real_letters", "abc", "実数", RegTable::AccReg, 0.0},
                      ReadCase{"datetime", "2024/01/05 13:04:59", "日時", RegTable::AccReg,
                               RegDateTime{Date::fromYmd(2024, 1, 5), 13 * 3600 + 4 * 60 + 59}},
                      ReadCase{"datetime_without_time", "2024/01/05", "日時", RegTable::AccReg,
                               RegDateTime{Date::fromYmd(2024, 1, 5), 0}},
                      ReadCase{"datetime_letters", "abc", "日時", RegTable::AccReg, RegDateTime{}},
                      ReadCase{"sysreg_has_no_real", "1.5", "実数", RegTable::SysReg, std::string("Data Type Error")},
                      ReadCase{"sysreg_has_no_datetime", "2024/01/05", "日時", RegTable::SysReg,
                               std::string("Data Type Error")},
                      ReadCase{"unknown_type", "1", "数値", RegTable::AccReg, std::string("Data Type Error")}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// text is optional: nullopt means regTextFromValue writes NULL.
struct WriteCase {
    const char* name;
    TRegValue value;
    const char* type;
    RegTable table;
    std::optional<std::string> text;
    friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

class RegWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(RegWrite, WritesTheTextForm) {
    const WriteCase& c = GetParam();
    EXPECT_EQ(regTextFromValue(c.value, c.type, c.table), c.text);
}

// The target type name decides the form, not the held alternative: integer 5 under the text type
// writes "5", and text "12" under the integer type writes "12". Booleans write upper case and a
// zero Date writes an empty string. Currency -15000 units writes "-1.5", trailing zeros dropped.
// 86399 seconds writes 23:59:59. Real in SYSREG and unknown type names give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegWrite,
    ::testing::Values(WriteCase{"text", std::string("値"), "文字", RegTable::AccReg, "値"},
                      WriteCase{"integer_as_text", std::int32_t{5}, "文字", RegTable::AccReg, "5"},
                      WriteCase{"boolean", true, "論理", RegTable::SysReg, "TRUE"},
                      WriteCase{"boolean_false", false, "論理", RegTable::AccReg, "FALSE"},
                      WriteCase{"date", Date::fromYmd(2023, 4, 1), "日付", RegTable::AccReg, "2023/04/01"},
                      WriteCase{"zero_date_is_empty", Date(), "日付", RegTable::SysReg, ""},
                      WriteCase{"integer", std::int32_t{-3}, "整数", RegTable::AccReg, "-3"},
                      WriteCase{"integer_from_text", std::string("12"), "整数", RegTable::AccReg, "12"},
                      WriteCase{"currency", Currency::fromUnits(-15000), "金額", RegTable::AccReg, "-1.5"},
                      WriteCase{"real", 0.1, "実数", RegTable::AccReg, "0.1"},
                      WriteCase{"datetime", RegDateTime{Date::fromYmd(2024, 12, 31), 86399}, "日時", RegTable::AccReg,
                                "2024/12/31 23:59:59"},
                      WriteCase{"real_not_in_sysreg", 0.5, "実数", RegTable::SysReg, std::nullopt},
                      WriteCase{"unknown_type_is_null", std::string("x"), "不明", RegTable::AccReg, std::nullopt}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// Text that cannot be parsed as the target type is refused with std::invalid_argument. Reading
// does the opposite and falls back to a zero value.
TEST(RegWriteErrors, AValueThatDoesNotFitItsTypeIsRefused) {
    EXPECT_THROW(regTextFromValue(std::string("abc"), "整数", RegTable::AccReg), std::invalid_argument);
    EXPECT_THROW(regTextFromValue(std::string("abc"), "日付", RegTable::AccReg), std::invalid_argument);
    EXPECT_THROW(regTextFromValue(std::string("maybe"), "論理", RegTable::SysReg), std::invalid_argument);
}

// Each test starts with both databases connected through m_dm. row packs one ACCREG row as
// group|code|type|text so one string comparison checks every column, with '<null>' standing for a
// NULL type or text.
class SettingsTables : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        // ASSERT in SetUp stops the test at once if a connection fails.
        ASSERT_TRUE(m_dm->fnAccDatConnected("", "", false));
        ASSERT_TRUE(m_dm->fnAccDefConnected("", true));
    }
    std::string row(const std::string& code) const {
        // When no row has the code, the result is an empty string, which the deletion check
        // further down relies on.
        return datValue("SELECT AGROUP || '|' || ACODE || '|' || COALESCE(ATYPE, '<null>') || '|' || "
                        "COALESCE(ATEXT, '<null>') FROM ACCREG WHERE ACODE=:CODE",
                        {{"CODE", code}});
    }
};

// A missing key is inserted with the caller's group, type and default text, and the default is
// returned converted. The second read returns the stored text, not the default, and adds no row.
TEST_F(SettingsTables, ReadingAMissingKeyCreatesItOnce) {
    EXPECT_EQ(funcGetAccReg("基本設定", "合算データ区分", "整数", "0"), TRegValue(std::int32_t{0}));
    EXPECT_EQ(row("合算データ区分"), "基本設定|合算データ区分|整数|0");
    // The UPDATE needs no WHERE because the table holds only the row just created.
    dat("UPDATE ACCREG SET ATEXT='2'");
    EXPECT_EQ(funcGetAccReg("基本設定", "合算データ区分", "整数", "0"), TRegValue(std::int32_t{2}));
    EXPECT_EQ(datValue("SELECT COUNT(*) FROM ACCREG"), "1");
}

// The type comes from the caller at read time, not from the stored ATYPE. The same stored 'abc'
// reads as the zero of each type asked for.
TEST_F(SettingsTables, StoredTextsAreReadByTheCallersType) {
    const std::string insert = "INSERT INTO ACCREG VALUES ('G', :CODE, :TYPE, :TEXT)";
    dat(insert, {{"CODE", "EMPTY"}, {"TYPE", "文字"}, {"TEXT", ""}});
    dat(insert, {{"CODE", "LOWER"}, {"TYPE", "論理"}, {"TEXT", "true"}});
    dat(insert, {{"CODE", "LETTERS"}, {"TYPE", "整数"}, {"TEXT", "abc"}});
    EXPECT_EQ(funcGetAccReg("G", "EMPTY", "文字", "x"), TRegValue(std::string(" ")));
    EXPECT_EQ(funcGetAccReg("G", "LOWER", "論理", "FALSE"), TRegValue(true));
    EXPECT_EQ(funcGetAccReg("G", "LETTERS", "整数", "1"), TRegValue(std::int32_t{0}));
    EXPECT_EQ(funcGetAccReg("G", "LETTERS", "金額", "1"), TRegValue(Currency()));
    EXPECT_EQ(funcGetAccReg("G", "LETTERS", "実数", "1"), TRegValue(0.0));
    EXPECT_EQ(funcGetAccReg("G", "LETTERS", "日付", "1"), TRegValue(Date()));
    // An unknown type name still creates the key, with that name and the default text, but the
    // value returned is "Data Type Error".
    EXPECT_EQ(funcGetAccReg("G", "NEW", "何か", "1"), TRegValue(std::string("Data Type Error")));
    EXPECT_EQ(row("NEW"), "G|NEW|何か|1") << "created with the unknown type name";
}

TEST_F(SettingsTables, WritingKeepsTheStoredTypeAndWritesNullForUnknownTypes) {
    funcPutAccReg("G", "K", "文字", std::string("abc"));
    // Writing an existing key with another type name keeps the stored type and replaces only the
    // text.
    funcPutAccReg("G", "K", "整数", std::int32_t{5});
    EXPECT_EQ(row("K"), "G|K|文字|5");
    // A zero Date is stored as an empty text, not NULL, and reads back as a zero Date.
    funcPutAccReg("G", "D", "日付", Date());
    EXPECT_EQ(row("D"), "G|D|日付|");
    EXPECT_EQ(funcGetAccReg("G", "D", "日付", ""), TRegValue(Date()));
    funcPutAccReg("G", "U", "不明", std::string("x"));
    EXPECT_EQ(row("U"), "G|U|不明|<null>");
    funcPutAccReg("G", "T", "日時", RegDateTime{Date::fromYmd(2025, 3, 1), 3600});
    EXPECT_EQ(funcGetAccReg("G", "T", "日時", ""), TRegValue(RegDateTime{Date::fromYmd(2025, 3, 1), 3600}));
    // A refused value throws before the row is touched, so the earlier text "5" remains.
    EXPECT_THROW(funcPutAccReg("G", "K", "整数", std::string("five")), std::invalid_argument);
    EXPECT_EQ(row("K"), "G|K|文字|5");
    funcDeleteAccReg("G", "K");
    // Deleting a key that is already gone raises nothing.
    funcDeleteAccReg("G", "K");
    EXPECT_EQ(row("K"), "");
}

// SYSREG rows are keyed by operator code as well as key. A read without an operator creates its
// row under the code the query below expects.
TEST_F(SettingsTables, OperatorKeysOfTheSystemDatabase) {
    EXPECT_EQ(m_dm->funcGetSysReg("表示区分", "整数", "3"), TRegValue(std::int32_t{3}));
    EXPECT_EQ(sysValue("SELECT OPCODE || '|' || STYPE || '|' || STEXT FROM SYSREG"), "100010001|整数|3");
    // A lower-case 'true' put straight into SYSREG reads as false under the SYSREG rule.
    sys("INSERT INTO SYSREG VALUES (100010001, :KEY, :TYPE, 'true')", {{"KEY", "論理値"}, {"TYPE", "論理"}});
    EXPECT_EQ(m_dm->funcGetSysReg("論理値", "論理", "FALSE"), TRegValue(false));
    // An explicit operator code writes a separate row. The next put, without one, updates the
    // default operator's row.
    m_dm->funcPutSysReg("表示区分", "整数", std::int32_t{4}, 100009999);
    m_dm->funcPutSysReg("表示区分", "整数", std::int32_t{5});
    // Real is not a SYSREG type, so this put stores NULL in STEXT, and reading it back below gives
    // "Data Type Error".
    m_dm->funcPutSysReg("実数値", "実数", 1.5);
    EXPECT_EQ(sysValue("SELECT LIST(OPCODE || '=' || COALESCE(STEXT, '<null>'), ' ') FROM (SELECT * FROM SYSREG "
                       "WHERE SCODE IN (:A, :B) ORDER BY OPCODE, SCODE)",
                       {{"A", "表示区分"}, {"B", "実数値"}}),
              "100009999=4 100010001=<null> 100010001=5");
    EXPECT_EQ(m_dm->funcGetSysReg("実数値", "実数", "0"), TRegValue(std::string("Data Type Error")));
    // An unsupported type is a returned value, not a failure, so no message is shown.
    EXPECT_TRUE(messages().empty());
}

// The system connection is pointed at the data file, so every SYSREG statement fails. The read
// returns an empty TRegValue, and each failing call shows exactly one message: one for the read,
// one for the save.
TEST_F(SettingsTables, AFailedOperatorKeyIsShownOnceAndGivesNoValue) {
    reattach(m_dm->IBDatabaseDEF, dataDbFile());
    EXPECT_EQ(m_dm->funcGetSysReg("表示区分", "整数", "3"), TRegValue());
    m_dm->funcPutSysReg("表示区分", "整数", std::int32_t{1});
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_TRUE(
        messages()[0].starts_with("システム共通変数の取得に失敗しました。\r\r[詳細情報]\rIBXエラーコード:335544569"));
    EXPECT_TRUE(messages()[1].starts_with("システム共通変数の保存に失敗しました。"));
    // The failed calls must not leave the system transaction open.
    EXPECT_FALSE(m_dm->IBTransactionDEF.isActive());
}

// Reading a missing blob gives an empty value and, unlike ACCREG, inserts no row.
TEST_F(SettingsTables, MemoBlobsReadBackAsCrLfLines) {
    EXPECT_EQ(funcGetAccRegBlob("ゼルバ連動", "設定情報"), TRegValue());
    EXPECT_EQ(datValue("SELECT COUNT(*) FROM ACCREG_BLOB_BINARY"), "0") << "reading never creates a key";
    // A memo is stored as code page 932 lines with CR LF endings. A final CR LF is added, so
    // reading back gives the text with "\r\n" after every line.
    funcPutAccRegBlob("ゼルバ連動", "設定情報", "メモ", std::string("一行目\n二行目①"));
    EXPECT_EQ(funcGetAccRegBlob("ゼルバ連動", "設定情報"), TRegValue(std::string("一行目\r\n二行目①\r\n")));
    // A separate connection reads the raw column bytes. Its transaction is committed before the
    // next put.
    auto db = attach(dataDbFile());
    fb::Transaction transaction(*db);
    transaction.start();
    fb::Statement statement(*db, transaction);
    statement.add("SELECT FTYPE, FVALUE FROM ACCREG_BLOB_BINARY");
    statement.open();
    EXPECT_EQ(statement.field("FTYPE").asText(), "メモ");
    EXPECT_EQ(statement.field("FVALUE").asBlob(), "\x88\xea\x8d\x73\x96\xda\r\n\x93\xf1\x8d\x73\x96\xda\x87\x40\r\n")
        << "stored as code page 932 lines";
    statement.close();
    transaction.commit();
    // Rewriting the key with another type name replaces FTYPE, and a type that is neither memo nor
    // image reads as no value.
    funcPutAccRegBlob("ゼルバ連動", "設定情報", "その他", std::string("x"));
    EXPECT_EQ(funcGetAccRegBlob("ゼルバ連動", "設定情報"), TRegValue()) << "another type: no value";
}

// An image is written from a file path. It reads back as a copy in WinTempDir named "accreg-…",
// with the extension chosen by the stored type: JPG gives .jpg, and both other names shown give
// .bmp.
TEST_F(SettingsTables, ImagesAreWrittenToTheTemporaryFolderByTheirStoredType) {
    const std::string image = m_temp.path() + "/logo.png";
    // The explicit length 11 keeps the bytes after the embedded NUL.
    const std::string bytes("\x89PNG\r\n\x1a\n\0\x01\x02", 11);
    zeruba::test::writeFile(image, bytes);
    for (const auto& [type, extension] :
         std::vector<std::pair<std::string, std::string>>{{"JPG", ".jpg"}, {"画像", ".bmp"}, {"BMP", ".bmp"}}) {
        funcPutAccRegBlob("G", "LOGO", type, image);
        const TRegValue value = funcGetAccRegBlob("G", "LOGO");
        const std::string* path = std::get_if<std::string>(&value);
        ASSERT_NE(path, nullptr) << type;
        EXPECT_TRUE(path->starts_with(config::SystemDef.WinTempDir + "/accreg-")) << *path;
        EXPECT_TRUE(path->ends_with(extension)) << *path;
        EXPECT_EQ(zeruba::test::readFile(*path), bytes);
        EXPECT_EQ(datValue("SELECT FTYPE FROM ACCREG_BLOB_BINARY"), type);
        // Removing the copy lets each pass check a freshly written file.
        std::filesystem::remove(*path);
    }
    // A missing source file throws, and the data transaction is not left open.
    EXPECT_THROW(funcPutAccRegBlob("G", "LOGO", "JPG", m_temp.path() + "/missing.png"), std::exception);
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
    // With no temporary folder set, reading an image blob throws std::runtime_error.
    config::SystemDef.WinTempDir.clear();
    EXPECT_THROW(funcGetAccRegBlob("G", "LOGO"), std::runtime_error);
}

} // namespace
} // namespace zeruba::db::test
