/*
 * Tests how the basic information of an accounting data set is read. Pure name lookups for data
 * and code types are checked first, then loadAccInfoSettings with its V2 key and cipher key file,
 * then fnGetAccInfo against real data databases built fresh for each test. AccInfoDbTest builds
 * one database, attaches it to the module's data attachment, and fills it with version rows and a
 * single ACCDEF1 row. Each test then changes columns, tables or ACCREG keys before it calls load.
 * It checks the TACCINF fields, the settings keys stored back, the messages recorded by the
 * scripted interaction, and that the data transaction is left inactive. The cipher key and the V2
 * code are process-wide, so the fixtures set them up and clear them in their SetUp and TearDown.
 */
#include "db/AccInfo.h"

#include "config/SystemDef.h"
#include "db/DataPasswordV2.h"
#include "db/ErrorReport.h"
#include "db/SchemaScript.h"
#include "db/TDM.h"
#include "fb/Query.h"
#include "fb/Transaction.h"
#include "platform/Cipher.h"
#include "platform/ScriptedInteraction.h"
#include "tests/support/FbTestSql.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace zeruba::db {
namespace {

// Builds an fb::Date from year, month and day, so the tables of cases stay short.
fb::Date ymd(int year, int month, int day) {
    return fb::Date::fromYmd(year, month, day);
}

// The expected error texts start with one of these messages, followed by "(DataType=n)" or
// "(CodeType=n)" as the cases below build them.
constexpr const char* kDataTypeMessage = "このプログラムでは、該当のデータタイプを処理することが出来ません。";
constexpr const char* kCodeTypeMessage = "このプログラムでは、該当のコードタイプを処理することが出来ません。";

// ---- names of data types and code types ----

TEST(AccInfoNamesTest, DataTypeNames) {
    // Data types 1 to 3 have names. The values 0, 4 and -1 around them must throw AccInfoError,
    // with the offending number in the text.
    EXPECT_EQ(DataTypeName(1), "法人");
    EXPECT_EQ(DataTypeName(2), "個人");
    EXPECT_EQ(DataTypeName(3), "医療法人");
    for (int dataType : {0, 4, -1}) {
        SCOPED_TRACE(dataType);
        // ADD_FAILURE is reached only when no exception is thrown. Any exception other than
        // AccInfoError escapes the catch, and gtest reports it as a failure of the test.
        try {
            DataTypeName(dataType);
            ADD_FAILURE() << "no error";
        } catch (const AccInfoError& error) {
            EXPECT_EQ(error.what(), std::string(kDataTypeMessage) + "(DataType=" + std::to_string(dataType) + ")");
        }
    }
}

TEST(AccInfoNamesTest, CodeTypeNames) {
    // Each case holds either the name or the error text in expected, and error says which of the
    // two the call must produce.
    struct Case {
        int dataType;
        int codeType;
        bool combined;
        std::string expected; // the name, or the error text
        bool error;
    };
    const std::string dataTypeError = kDataTypeMessage;
    const std::string codeTypeError = kCodeTypeMessage;
    // Data types 1 and 3 give an empty name for code type 1 unless combined, and then the data
    // type's name. For data type 2, code types 1 to 4 are named, and combined adds the individual
    // prefix. Data type 4 fails whether combined or not.
    const Case cases[] = {
        {1, 1, false, "", false},
        {1, 1, true, "法人", false},
        {1, 2, false, dataTypeError + "(CodeType=2)", true}, // corporation data: the data type message
        {2, 1, false, "一般", false},
        {2, 2, false, "不動産", false},
        {2, 3, false, "クリニック", false},
        {2, 3, true, "個人／クリニック", false},
        {2, 4, true, "個人／農業", false},
        {2, 5, false, codeTypeError + "(CodeType=5)", true},
        {2, 0, true, codeTypeError + "(CodeType=0)", true},
        {3, 1, false, "", false},
        {3, 1, true, "医療法人", false},
        {3, 2, false, codeTypeError + "(CodeType=2)", true},
        {4, 1, false, dataTypeError + "(DataType=4)", true},
        {4, 1, true, dataTypeError + "(DataType=4)", true},
    };
    // A call that returns must belong to a non-error case and match the name. A call that throws
    // must belong to an error case and match the text exactly.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataType) + "/" + std::to_string(c.codeType) + (c.combined ? " combined" : ""));
        try {
            const std::string name = CodeTypeName(c.dataType, c.codeType, c.combined);
            EXPECT_FALSE(c.error);
            EXPECT_EQ(name, c.expected);
        } catch (const AccInfoError& error) {
            EXPECT_TRUE(c.error);
            EXPECT_EQ(error.what(), c.expected);
        }
    }
}

// Of these four combinations, only data type 3 with code type 1 counts as medical facility data.
TEST(AccInfoNamesTest, MedicalFacilityDataIsMedicalCorporationWithCodeTypeOne) {
    const std::tuple<int, int, bool> cases[] = {{3, 1, true}, {3, 2, false}, {1, 1, false}, {2, 1, false}};
    for (const auto& [dataType, codeType, expected] : cases) {
        // A default TACCINF with only the two fields set, so nothing else can influence the
        // result.
        TACCINF info;
        info.DATATYPE = dataType;
        info.CODETYPE = codeType;
        EXPECT_EQ(IsMedicalFacilityData(info), expected) << dataType << "/" << codeType;
    }
}

// ---- installation settings ----

class AccInfoSettingsTest : public ::testing::Test {
protected:
    // loadAccInfoSettings writes the global dataPasswordV2Code and the cipher key. Both are reset
    // so that the next test does not inherit them.
    void TearDown() override {
        dataPasswordV2Code = {};
        platform::clearCipherKey();
    }
    // Holds each test's profile and key files. The settings loader looks for the default key file
    // beside the profile.
    test::TempDir m_dir;
};

// A profile with only the V2 key and no key file beside it gives no problems, sets the code and
// loads no cipher key.
TEST_F(AccInfoSettingsTest, ReadsCodeAndDefaultKeyFileBesideTheProfile) {
    const std::string profile = m_dir.file("AppInfo.ini");
    test::writeFile(profile, "[DataPassword]\r\nV2Key=qwertyu\r\n");
    EXPECT_TRUE(loadAccInfoSettings(profile).empty()); // no key file: no complaint
    EXPECT_EQ(dataPasswordV2Code.key, "qwertyu");
    EXPECT_FALSE(platform::hasCipherKey());

    // The key is cleared again after the file is created, so that the following hasCipherKey can
    // only be true through loadAccInfoSettings finding cipher.key beside the profile.
    platform::createCipherKeyFile(m_dir.file("cipher.key"));
    platform::clearCipherKey();
    EXPECT_TRUE(loadAccInfoSettings(profile).empty());
    EXPECT_TRUE(platform::hasCipherKey());
}

// Both problems are reported, in this order: the V2 key is too short, and the named key file does
// not exist.
TEST_F(AccInfoSettingsTest, ReportsEverySettingItCannotUse) {
    const std::string profile = m_dir.file("AppInfo.ini");
    test::writeFile(profile, "[DataPassword]\r\nV2Key=short\r\n[Cipher]\r\nKeyFile=keys/missing.key\r\n");
    const std::vector<std::string> problems = loadAccInfoSettings(profile);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("V2Key"), std::string::npos);
    // The problem names the key file by its path inside the profile's folder, though the profile
    // gives it as a relative path.
    EXPECT_NE(problems[1].find(m_dir.file("keys/missing.key")), std::string::npos);
    // An unusable V2 key falls back to the default code rather than keeping the rejected text.
    EXPECT_EQ(dataPasswordV2Code.key, kDefaultDataPasswordV2Key);
    EXPECT_FALSE(platform::hasCipherKey());

    // A profile without these sections still uses the default cipher.key beside it. A damaged file
    // there is the single problem.
    test::writeFile(m_dir.file("cipher.key"), "not a key\n");
    test::writeFile(profile, "[Application]\r\n");
    EXPECT_EQ(loadAccInfoSettings(profile).size(), 1u); // a default key file that is damaged
}

// ---- fnGetAccInfo on real data databases ----

class AccInfoDbTest : public ::testing::Test {
protected:
    // Messages go to m_ui, and the log folder is the temp dir, so ErrFbAccess.log can be read back
    // by the error test. A fixed 64-hex-digit key file is loaded, so enciphered settings can be
    // deciphered.
    void SetUp() override {
        platform::setInteraction(&m_ui);
        config::SystemDef.LogDir = m_dir.path();
        config::SystemDef.KyoyuDataAuto = false;
        FatalDbStop = false;
        const std::string keyFile = m_dir.file("cipher.key");
        test::writeFile(keyFile, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n");
        platform::loadCipherKeyFile(keyFile);
    }
    void TearDown() override {
        // The module with its attachment is released before the interaction is unset and the key
        // cleared.
        m_dm.reset();
        platform::setInteraction(nullptr);
        platform::clearCipherKey();
    }

    // A data database with (current data) or without (older data) the optional
    // columns and table, attached to the module's data attachment, and a basic
    // settings row of a corporation with a fiscal year from April.
    void createData(bool optionalColumns, int major) {
        // The file name is always the same, so a test that builds the data more than once removes
        // the old file first.
        const std::string file = m_dir.file("vnacc.fdb");
        SchemaOptions options;
        options.withOptionalPart = optionalColumns;
        createSchemaDatabase(file, "SYSDBA", "masterkey", SchemaKind::Data, options);
        m_dm = std::make_unique<TDM>();
        m_dm->IBDatabaseDAT.setName(file);
        m_dm->IBDatabaseDAT.setLogin("SYSDBA", "masterkey");
        m_dm->IBDatabaseDAT.attach();
        // The version row REC 1 takes the given major with minors 2 and 3. Row REC 2 holds 1.0.0,
        // so the reader must pick the highest row, not any row.
        exec("INSERT INTO ACCVERSION(REC,MAJOR,MINOR1,MINOR2) VALUES(1,:MAJOR,2,3)",
             [&](fb::Command& q) { q.setInt("MAJOR", major); });
        exec("INSERT INTO ACCVERSION(REC,MAJOR,MINOR1,MINOR2) VALUES(2,1,0,0)");
        // The single basic settings row. Every setColumn updates REC 1.
        exec("INSERT INTO ACCDEF1(REC) VALUES(1)");
        const std::map<std::string, std::string> texts = {
            {"ENTTEXT", "E1"},        {"SERIAL", "S-001"},         {"SCODE1", "A1"},
            {"SKANA", "ｻﾝﾌﾟﾙ"},       {"SHOUGOU", "株式会社見本"}, {"ADD1", "東京都千代田区"},
            {"AO_SIMEI", "見本太郎"}, {"MAIL", "a@example.jp"},    {"GENGOU_NAME", "令和"},
            {"YAKUMEI3", "監査役"},   {"GENKA_HWORD1", "材料費"},  {"GENKA_HWORD5", "経費"},
        };
        for (const auto& [column, value] : texts) {
            // The init-capture binds the structured binding by reference for the lambda, which the
            // binding itself cannot always be captured as.
            setColumn(column, [&value = value](fb::Command& q) { q.setString("V", value); });
        }
        // SIME 99 is the month-end closing, and DATATYPE 1 with CODETYPE 1 is a corporation. SITEN
        // 1 makes cloudUse follow the operator's setting, and KAISINO 1 gives firstSlotIndex 0.
        const std::map<std::string, int> numbers = {
            {"GROUPID", 10000}, {"TANTOU", 7},    {"GYOUSHU", 12},    {"DATATYPE", 1},   {"CODETYPE", 1},
            {"NENDO", 12},      {"SIME", 99},     {"KAISINO", 1},     {"GENGOU_FLG", 1}, {"TAXDEFUH", 1},
            {"TAXKANNI", 0},    {"TAXJIGYOU", 3}, {"SDAI_HASUU1", 2}, {"CASHFLOWSW", 1}, {"SITEN", 1},
            {"BUMON", 0},       {"GENKA_USE", 1}, {"TEGATADICSW", 4},
        };
        for (const auto& [column, value] : numbers) {
            setColumn(column, [&value = value](fb::Command& q) { q.setInt("V", value); });
        }
        // A fiscal year from 2024-04-01 to 2025-03-31. KANSA_FIXDATE 2024-08-31 is not a quarter
        // closing date, so the audit default stays false.
        setDate("KISHU", ymd(2024, 4, 1));
        setDate("KIMATU", ymd(2025, 3, 31));
        setDate("KAISI", ymd(2024, 4, 1));
        setDate("CHG_DAYS2", ymd(2019, 10, 1));
        setDate("KANSA_FIXDATE", ymd(2024, 8, 31));
        // The 1-based column NEW_TAX_RATE2 lands in NEW_TAX_RATE[1]. CHG_DAYS2 likewise lands in
        // CHG_DAYS[1].
        setColumn("NEW_TAX_RATE2", [](fb::Command& q) { q.setCurrency("V", fb::Currency::fromText("10.5")); });
    }

    // An empty bind means a statement without parameters.
    void exec(const std::string& sql, const std::function<void(fb::Command&)>& bind = {}) {
        ::zeruba::test::execSql(m_dm->IBDatabaseDAT, sql, bind);
    }
    void setColumn(const std::string& column, const std::function<void(fb::Command&)>& bind) {
        // The column name is spliced into the SQL text, so only fixed column names from the tests
        // are passed here.
        exec("UPDATE ACCDEF1 SET " + column + "=:V WHERE REC=1", bind);
    }
    void setDate(const std::string& column, fb::Date date) {
        setColumn(column, [&](fb::Command& q) { q.setDate("V", date); });
    }
    // Stores one settings key in ACCREG. Type and text are both kept as text, as the reader finds
    // them.
    void putKey(const std::string& group, const std::string& key, const std::string& type, const std::string& text) {
        exec("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:G,:K,:T,:X)", [&](fb::Command& q) {
            q.setString("G", group);
            q.setString("K", key);
            q.setString("T", type);
            q.setString("X", text);
        });
    }
    // The account goes into both KAMOKUMST and ACCDEF2, with the same name and code, so the lookup
    // by name finds its code and user code.
    void addAccount(const std::string& name, const std::string& code, const std::string& userCode) {
        exec("INSERT INTO KAMOKUMST(KCODE,KNAME,USERCODE) VALUES(:C,:N,:U)", [&](fb::Command& q) {
            q.setString("C", code);
            q.setString("N", name);
            q.setString("U", userCode);
        });
        exec("INSERT INTO ACCDEF2(KNAME,KCODE) VALUES(:N,:C)", [&](fb::Command& q) {
            q.setString("N", name);
            q.setString("C", code);
        });
    }
    // The stored settings keys: "group/key" -> "type|text".
    std::map<std::string, std::string> storedKeys() {
        // Read in a transaction of its own that is committed, so it does not leave
        // IBTransactionDAT touched by fnGetAccInfo active.
        std::map<std::string, std::string> keys;
        fb::Transaction transaction(m_dm->IBDatabaseDAT);
        fb::Query query(m_dm->IBDatabaseDAT, transaction);
        transaction.start();
        query.add("SELECT AGROUP,ACODE,ATYPE,ATEXT FROM ACCREG");
        for (query.open(); !query.atEnd(); query.next()) {
            keys[query.field("AGROUP").asText() + "/" + query.field("ACODE").asText()] =
                query.field("ATYPE").asText() + "|" + query.field("ATEXT").asText();
        }
        transaction.commit();
        return keys;
    }
    bool load(TACCINF& info) { return fnGetAccInfo(*m_dm, info); }

    test::TempDir m_dir;
    platform::ScriptedInteraction m_ui;
    std::unique_ptr<TDM> m_dm;
};

TEST_F(AccInfoDbTest, ReadsCurrentDataWithItsOptionalColumns) {
    createData(true, 7);
    // Every optional column is set at once. CLOUD_TIME is a timestamp, of which only the date
    // 2024-05-06 is expected back.
    exec("UPDATE ACCDEF1 SET SDAI_HASUU3=2,KESSAN_KIKAN=4,CASHFLOW_KIKAN1=5,CASHFLOW_KIKAN2=6,CLOUD_LINE=3,"
         "READ_ONLY=1,KURIKOSI1=8,KURIKOSI2=9,CLOUD_TIME='2024-05-06 10:20:30' WHERE REC=1");
    setColumn("GENKA_HWORD6", [](fb::Command& q) { q.setString("V", "第六"); });
    setColumn("WEB_HOLDER", [](fb::Command& q) { q.setString("V", "web-holder"); });
    // Two rows in TUSIN_ID. The holder and password of REC 1 are expected.
    exec("INSERT INTO TUSIN_ID(REC,HOLDER,PASWORD) VALUES(1,'holder1','pw1')");
    exec("INSERT INTO TUSIN_ID(REC,HOLDER,PASWORD) VALUES(2,'holder2','pw2')");

    TACCINF info;
    // On failure, the first recorded message is printed to explain why loading failed.
    ASSERT_TRUE(load(info)) << (m_ui.messageTexts().empty() ? "" : m_ui.messageTexts().front());
    EXPECT_TRUE(m_ui.messageTexts().empty());
    // fnGetAccInfo ends its work with the data transaction inactive.
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());

    EXPECT_EQ(info.GROUPID, 10000);
    EXPECT_EQ(info.ENTTEXT, "E1");
    EXPECT_EQ(info.SERIAL, "S-001");
    EXPECT_EQ(info.TANTOU, 7);
    EXPECT_EQ(info.GYOUSHU, 12);
    EXPECT_EQ(info.DATATYPE, 1);
    EXPECT_EQ(info.dataTypeName, "法人");
    EXPECT_EQ(info.codeTypeName, "");
    EXPECT_EQ(info.SCODE1, "A1");
    EXPECT_EQ(info.SKANA, "ｻﾝﾌﾟﾙ");
    EXPECT_EQ(info.SHOUGOU, "株式会社見本");
    EXPECT_EQ(info.ADD1, "東京都千代田区");
    EXPECT_EQ(info.AO_SIMEI, "見本太郎");
    EXPECT_EQ(info.MAIL, "a@example.jp");
    EXPECT_EQ(info.NENDO, 12);
    EXPECT_EQ(info.KISHU, ymd(2024, 4, 1));
    EXPECT_EQ(info.KIMATU, ymd(2025, 3, 31));
    EXPECT_EQ(info.KAISI, ymd(2024, 4, 1));
    EXPECT_EQ(info.SIME, 99);
    EXPECT_EQ(info.GENGOU_FLG, 1);
    EXPECT_EQ(info.GENGOU_NAME, "令和");
    EXPECT_EQ(info.YAKUMEI[2], "監査役");
    EXPECT_EQ(info.NEW_TAX_RATE[1], fb::Currency::fromText("10.5"));
    EXPECT_EQ(info.CHG_DAYS[1], ymd(2019, 10, 1));
    EXPECT_TRUE(info.CHG_DAYS[0].isNull());
    EXPECT_EQ(info.TAXDEFUH, 1);
    EXPECT_EQ(info.TAXJIGYOU, 3);
    EXPECT_EQ(info.TEGATADICSW, 4);
    EXPECT_EQ(info.CASHFLOWSW, 1);
    EXPECT_EQ(info.SDAI_HASUU1, 2);
    EXPECT_EQ(info.SITEN, 1);
    EXPECT_EQ(info.GENKA_HWORD[0], "材料費");
    EXPECT_EQ(info.GENKA_HWORD[4], "経費");
    EXPECT_TRUE(info.genkaUsed);
    EXPECT_FALSE(info.medicalFacility);
    // Optional columns.
    EXPECT_EQ(info.SDAI_HASUU3, 2);
    EXPECT_EQ(info.KESSAN_KIKAN, 4);
    EXPECT_EQ(info.CASHFLOW_KIKAN1, 5);
    EXPECT_EQ(info.CASHFLOW_KIKAN2, 6);
    EXPECT_EQ(info.GENKA_HWORD[5], "第六");
    EXPECT_EQ(info.WEB_HOLDER, "web-holder");
    EXPECT_EQ(info.CLOUD_LINE, 3);
    EXPECT_EQ(info.CLOUD_TIME, ymd(2024, 5, 6));
    EXPECT_EQ(info.READ_ONLY, 1);
    EXPECT_EQ(info.KURIKOSI1, 8);
    EXPECT_EQ(info.KURIKOSI2, 9);
    EXPECT_EQ(info.tusinHolder, "holder1");
    EXPECT_EQ(info.PASWORD, "pw1");
    // The highest version row.
    EXPECT_EQ(info.MAJOR, 7);
    EXPECT_EQ(info.MINOR1, 2);
    EXPECT_EQ(info.MINOR2, 3);
    // A period from April with month-end closing.
    EXPECT_EQ(info.firstSlotIndex, 0);
    EXPECT_EQ(info.lastColumnIndex, 15);
    EXPECT_EQ(info.firstMonthNumber, 0);
    EXPECT_EQ(info.lastMonthNumber, 11);
    EXPECT_EQ(info.periodStart, ymd(2024, 4, 1));
    EXPECT_EQ(info.periodEnd, ymd(2025, 3, 31));
    EXPECT_EQ(info.inputStart, ymd(2024, 4, 1));
    EXPECT_EQ(info.previousStart, ymd(2023, 4, 1)); // zKISHU is empty
    EXPECT_EQ(info.previousEnd, ymd(2024, 3, 31));
    EXPECT_EQ(info.beforePreviousStart, ymd(2022, 4, 1));
    EXPECT_EQ(info.beforePreviousEnd, ymd(2023, 3, 31));
    EXPECT_EQ(info.quarterClosingDates[0], ymd(2024, 6, 30));
    EXPECT_EQ(info.quarterClosingDates[1], ymd(2024, 9, 30));
    EXPECT_EQ(info.quarterClosingDates[2], ymd(2024, 12, 31));
    EXPECT_FALSE(info.auditIncludesClosingEntries); // fixed on 2024-08-31, no closing date
    // No tax rate keys are stored, so the defaults apply. These agree with the three keys created
    // by this load, false for 3% and 5% and true for 8%.
    EXPECT_EQ(info.taxRateUsed, (std::array<bool, 5>{false, false, true, true, true}));
    EXPECT_EQ(info.jobCostName, "個別原価");
    EXPECT_EQ(info.cloudUse, 0); // branches used: the operator's setting
    EXPECT_EQ(info.departmentCount, 0);
}

// Three behaviours for missing columns. KESSAN_KIKAN, the cash-flow periods and the sixth cost
// word keep the caller's values. The other fields are reset to 0, empty or null. The two KURIKOSI
// fields are set to 1.
TEST_F(AccInfoDbTest, OlderDataWithoutOptionalColumnsReadsTheirStandIns) {
    createData(false, 6);
    TACCINF info;
    info.KESSAN_KIKAN = 41; // kept when the column is missing
    info.CASHFLOW_KIKAN1 = 42;
    info.CASHFLOW_KIKAN2 = 43;
    info.GENKA_HWORD[5] = "kept";
    info.SDAI_HASUU3 = 44; // these become 0, empty or TAXDEFUH
    info.WEB_HOLDER = "old";
    info.CLOUD_LINE = 45;
    info.CLOUD_TIME = ymd(2020, 1, 1);
    info.READ_ONLY = 1;
    info.KURIKOSI1 = 46;
    info.KURIKOSI2 = 47;
    info.tusinHolder = "old";
    info.PASWORD = "old";
    ASSERT_TRUE(load(info));
    EXPECT_EQ(info.KESSAN_KIKAN, 41);
    EXPECT_EQ(info.CASHFLOW_KIKAN1, 42);
    EXPECT_EQ(info.CASHFLOW_KIKAN2, 43);
    EXPECT_EQ(info.GENKA_HWORD[5], "kept");
    EXPECT_EQ(info.SDAI_HASUU3, 0);
    EXPECT_EQ(info.WEB_HOLDER, "");
    EXPECT_EQ(info.CLOUD_LINE, 0);
    EXPECT_TRUE(info.CLOUD_TIME.isNull());
    EXPECT_EQ(info.READ_ONLY, 0);
    // Without the columns the carried-forward flags are 1, not 0 like the other fields.
    EXPECT_EQ(info.KURIKOSI1, 1);
    EXPECT_EQ(info.KURIKOSI2, 1);
    EXPECT_EQ(info.tusinHolder, ""); // no TUSIN_ID table
    EXPECT_EQ(info.PASWORD, "");
    EXPECT_EQ(info.MAJOR, 6);
    EXPECT_EQ(info.SHOUGOU, "株式会社見本");
}

// Closing day 20 with a period starting on 2024-03-21, which lies in April's slot.
TEST_F(AccInfoDbTest, PeriodsClosingDaysAndDepartments) {
    createData(true, 7);
    setColumn("SIME", [](fb::Command& q) { q.setInt("V", 20); });
    // KAISINO 5 gives firstSlotIndex 5 here, and KAISINO 1 gave 0 above. These are the values
    // SlotIndex gives for 5 and 1.
    setColumn("KAISINO", [](fb::Command& q) { q.setInt("V", 5); });
    setColumn("BUMON", [](fb::Command& q) { q.setInt("V", 1); });
    setColumn("SITEN", [](fb::Command& q) { q.setInt("V", 0); });
    setDate("KISHU", ymd(2024, 3, 21));
    setDate("KIMATU", ymd(2025, 3, 20));
    setDate("KAISI", ymd(2024, 5, 25));
    setDate("ZKISHU", ymd(2023, 1, 21));
    setDate("KANSA_FIXDATE", ymd(2024, 9, 20)); // the closing date of the 6th month (September)
    // Three department rows, one of them with an empty code. Only the two coded rows are counted.
    for (const char* code : {"", "001", "002"}) {
        exec("INSERT INTO BUMONMST(BCODE) VALUES(:C)", [&](fb::Command& q) { q.setString("C", code); });
    }
    TACCINF info;
    ASSERT_TRUE(load(info));
    EXPECT_EQ(info.firstSlotIndex, 5);
    EXPECT_EQ(info.firstMonthNumber, 2); // from April's slot (March 21) to June's (May 25)
    EXPECT_EQ(info.lastMonthNumber, 11);
    EXPECT_EQ(info.lastColumnIndex, 15);
    // The quarter closings fall on the 20th of June, September and December.
    EXPECT_EQ(info.quarterClosingDates[0], ymd(2024, 6, 20));
    EXPECT_EQ(info.quarterClosingDates[1], ymd(2024, 9, 20));
    EXPECT_EQ(info.quarterClosingDates[2], ymd(2024, 12, 20));
    // The previous period starts at ZKISHU and ends the day before KISHU. The one before starts a
    // year earlier and ends the day before ZKISHU.
    EXPECT_EQ(info.previousStart, ymd(2023, 1, 21)); // zKISHU recorded
    EXPECT_EQ(info.previousEnd, ymd(2024, 3, 20));
    EXPECT_EQ(info.beforePreviousStart, ymd(2022, 1, 21));
    EXPECT_EQ(info.beforePreviousEnd, ymd(2023, 1, 20));
    EXPECT_TRUE(info.auditIncludesClosingEntries);
    EXPECT_EQ(info.departmentCount, 2);
    EXPECT_EQ(info.cloudUse, 1); // no branches: always 1
}

TEST_F(AccInfoDbTest, AuditDefaultFollowsTheClosingDates) {
    createData(true, 7);
    // 2024-09-30 is the second quarter's month-end closing, so the default becomes true and is
    // stored as a logical key.
    setDate("KANSA_FIXDATE", ymd(2024, 9, 30));
    TACCINF info;
    ASSERT_TRUE(load(info));
    EXPECT_TRUE(info.auditIncludesClosingEntries);
    EXPECT_EQ(storedKeys()["基本設定/監査処理＿決算仕訳含む"], "論理|TRUE");
    // Once stored, the key wins over the dates.
    setDate("KANSA_FIXDATE", ymd(2024, 8, 1));
    ASSERT_TRUE(load(info));
    EXPECT_TRUE(info.auditIncludesClosingEntries);
}

TEST_F(AccInfoDbTest, MissingSettingsKeysAreCreatedWithTheirDefaults) {
    createData(true, 7);
    TACCINF info;
    ASSERT_TRUE(load(info));
    // Every missing key is created with its type and default. 8% is the only tax rate key that
    // starts as TRUE.
    const std::map<std::string, std::string> expected = {
        {"基本設定/過去明細取り込み", "整数|0"},
        {"基本設定/合算データ区分", "整数|0"},
        {"基本設定/合算データ数", "整数|0"},
        {"基本設定/一括税抜処理", "整数|0"},
        {"基本設定/科目コード桁数", "整数|0"},
        {"基本設定/補助コード桁数", "整数|0"},
        {"基本設定/部門コード桁数", "整数|0"},
        {"減価償却設定/250%定率法で償却する経過措置", "整数|0"},
        {"減価償却設定/200%定率法で償却する経過措置", "整数|0"},
        {"基本設定/印刷用期間使用区分", "整数|0"},
        {"基本設定/印刷用期間（期首）", "日付|0"},
        {"基本設定/印刷用期間（期末）", "日付|0"},
        {"基本設定/個別原価使用区分", "整数|0"},
        {"基本設定/個別原価別名", "文字|個別原価"},
        {"基本設定/個別原価コード桁数", "整数|0"},
        {"基本設定/＃USE", "整数|0"},
        {"基本設定/＃KEY", "文字|"},
        {"基本設定/＃VALUE", "文字|"},
        {"通信設定/クラウド区分", "整数|0"},
        {"基本設定/データパスワード", "文字|"},
        {"基本設定/データパスワードV2", "文字|"},
        {"基本設定/使用税率3%", "論理|FALSE"},
        {"基本設定/使用税率5%", "論理|FALSE"},
        {"基本設定/使用税率8%", "論理|TRUE"},
        {"基本設定/監査処理＿決算仕訳含む", "論理|FALSE"},
    };
    // The whole table is compared, so an extra or misspelt key also fails. The second load proves
    // that the creation does not repeat.
    EXPECT_EQ(storedKeys(), expected);
    // A second run finds them all and adds nothing.
    ASSERT_TRUE(load(info));
    EXPECT_EQ(storedKeys(), expected);
}

TEST_F(AccInfoDbTest, StoredKeysAreReadAndBulkTaxExclusionIsForcedOff) {
    createData(true, 7);
    putKey("基本設定", "一括税抜処理", "整数", "1");
    putKey("基本設定", "科目コード桁数", "整数", "4");
    putKey("基本設定", "合算データ区分", "整数", "2");
    putKey("基本設定", "合算データ数", "整数", "3");
    putKey("減価償却設定", "250%定率法で償却する経過措置", "整数", "1");
    putKey("基本設定", "印刷用期間（期首）", "日付", "2024/07/01");
    putKey("基本設定", "個別原価別名", "文字", "工事");
    // A lowercase "true" is read as true, so the used tax rates come out as {false, true, false,
    // true, true}.
    putKey("基本設定", "使用税率5%", "論理", "true");
    putKey("基本設定", "使用税率8%", "論理", "FALSE");
    putKey("通信設定", "クラウド区分", "整数", "2");
    TACCINF info;
    ASSERT_TRUE(load(info));
    // Bulk tax exclusion reads 0 whatever is stored. The stored 1 is left untouched.
    EXPECT_EQ(info.bulkTaxExclusion, 0);
    EXPECT_EQ(storedKeys()["基本設定/一括税抜処理"], "整数|1"); // the stored value stays
    EXPECT_EQ(info.accountCodeDigits, 4);
    EXPECT_EQ(info.combinedDataKind, 2);
    EXPECT_EQ(info.combinedDataCount, 3);
    EXPECT_EQ(info.declining250Transition, 1);
    EXPECT_EQ(info.printPeriodStart, ymd(2024, 7, 1));
    EXPECT_EQ(info.jobCostName, "工事");
    EXPECT_EQ(info.taxRateUsed, (std::array<bool, 5>{false, true, false, true, true}));
    EXPECT_EQ(info.cloudKind, 2);
}

TEST_F(AccInfoDbTest, CommunicationKeyAndValueAreDeciphered) {
    createData(true, 7);
    // The key is enciphered with the key loaded in SetUp. The value is text that the cipher cannot
    // read.
    putKey("基本設定", "＃KEY", "文字", platform::encipherText("relay-key-1"));
    putKey("基本設定", "＃VALUE", "文字", "ZC1:not-a-value-of-this-key");
    putKey("基本設定", "＃USE", "整数", "1");
    TACCINF info;
    info.commValue = "old";
    ASSERT_TRUE(load(info));
    EXPECT_EQ(info.commKeyUse, 1);
    EXPECT_EQ(info.commKey, "relay-key-1");
    // The unreadable value clears the caller's old content instead of keeping it.
    EXPECT_EQ(info.commValue, ""); // cannot be deciphered: empty

    // Without a cipher key, the enciphered key cannot be read either, and commKey comes back
    // empty.
    platform::clearCipherKey(); // an installation without the key
    ASSERT_TRUE(load(info));
    EXPECT_EQ(info.commKey, "");
}

TEST_F(AccInfoDbTest, DataPasswordByDataVersion) {
    struct Case {
        int major;
        std::string password; // データパスワード, "" = not stored
        std::string v2;       // データパスワードV2, "" = not stored
        std::string expected;
    };
    // "4It3RIid" is "abc12345" in the default code.
    const Case cases[] = {
        {6, "　pass1 ", "4It3RIid", "pass1"}, // before version 7 the V2 key is ignored
        {6, "", "4It3RIid", ""},
        {7, "pass1", "　4It3RIid　", "abc12345"},
        {7, "pass1", " ", ""}, // an empty V2 value: no password
        {7, "pass1", "", ""},  // no V2 key yet: created empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + " [" + c.password + "] [" + c.v2 + "]");
        // Each case gets a freshly built database, so keys stored by one case cannot leak into the
        // next.
        m_dm.reset();
        std::filesystem::remove(m_dir.file("vnacc.fdb"));
        createData(true, c.major);
        if (!c.password.empty()) {
            putKey("基本設定", "データパスワード", "文字", c.password);
        }
        if (!c.v2.empty()) {
            putKey("基本設定", "データパスワードV2", "文字", c.v2);
        }
        TACCINF info;
        ASSERT_TRUE(load(info));
        // Blanks, full-width and half-width, are trimmed around the password. From version 7 on,
        // only the V2 key counts, and an empty V2 key means no password.
        EXPECT_EQ(info.dataPassword, c.expected);
        // From version 7 the V2 key is created when missing. Version 6 data has it only if the
        // case stored it.
        EXPECT_EQ(storedKeys().count("基本設定/データパスワードV2"), (c.major > 6 || !c.v2.empty()) ? 1u : 0u);
    }
}

TEST_F(AccInfoDbTest, SystemAccountsByDataType) {
    createData(true, 7);
    const std::pair<const char*, const char*> accounts[] = {
        {"現金", "111"},     {"仮払消費税", "151"},       {"仮受消費税", "251"},   {"繰越利益剰余金", "311"},
        {"諸口", "999"},     {"受取手形", "121"},         {"割引手形", "122"},     {"裏書手形", "123"},
        {"事業主貸", "411"}, {"事業主借", "412"},         {"元入金", "413"},       {"給料", "511"},
        {"賞与", "512"},     {"賞与引当金繰入額", "513"}, {"退職給付費用", "514"}, {"前期繰越利益", "312"},
    };
    for (const auto& [name, code] : accounts) {
        addAccount(name, code, std::string("U") + code);
    }
    // An expected system account: the code with a "U" prefix as its user code, as addAccount
    // stored it. A default TSystemAccount stands for "not assigned".
    const auto account = [](const char* code) { return TSystemAccount{code, std::string("U") + code}; };
    const TSystemAccount none;

    TACCINF info;
    ASSERT_TRUE(load(info)); // corporation
    EXPECT_EQ(info.genkin, account("111"));
    EXPECT_EQ(info.karibaraiShouhizei, account("151"));
    EXPECT_EQ(info.kariukeShouhizei, account("251"));
    EXPECT_EQ(info.kurikosiRieki, account("311"));
    EXPECT_EQ(info.shokuchi, account("999"));
    EXPECT_EQ(info.uketoriTegata, account("121"));
    EXPECT_EQ(info.waribikiTegata, account("122"));
    EXPECT_EQ(info.uragakiTegata, account("123"));
    EXPECT_EQ(info.jigyounushiKasi, none);
    EXPECT_EQ(info.kyuuryou, none);

    // The same info is loaded again, so accounts that do not apply to the new data type must be
    // reset to none rather than kept from the previous load.
    setColumn("DATATYPE", [](fb::Command& q) { q.setInt("V", 2); });
    setColumn("CODETYPE", [](fb::Command& q) { q.setInt("V", 3); });
    ASSERT_TRUE(load(info)); // individual (clinic)
    EXPECT_EQ(info.codeTypeName, "クリニック");
    EXPECT_EQ(info.uketoriTegata, none);
    EXPECT_EQ(info.jigyounushiKasi, account("411"));
    EXPECT_EQ(info.jigyounushiKari, account("412"));
    EXPECT_EQ(info.motoirekin, account("413"));
    EXPECT_EQ(info.kurikosiRieki, account("311"));
    EXPECT_EQ(info.kyuuryou, none);

    setColumn("DATATYPE", [](fb::Command& q) { q.setInt("V", 3); });
    setColumn("CODETYPE", [](fb::Command& q) { q.setInt("V", 1); });
    ASSERT_TRUE(load(info)); // medical facility
    EXPECT_TRUE(info.medicalFacility);
    EXPECT_EQ(info.jigyounushiKasi, none);
    EXPECT_EQ(info.kyuuryou, account("511"));
    EXPECT_EQ(info.shouyo, account("512"));
    EXPECT_EQ(info.shouyoHikiateKuriire, account("513"));
    EXPECT_EQ(info.taishokuKyuufuHiyou, account("514"));
    EXPECT_EQ(info.kurikosiRieki, account("312")); // 前期繰越利益 replaces 繰越利益剰余金
    EXPECT_EQ(info.genkin, account("111"));
}

TEST_F(AccInfoDbTest, TotalNamesOfTheSixGroups) {
    createData(true, 7);
    // Only two of the six groups have a total name. Group 5880 fills the first entry and 5790 the
    // sixth, and the rest stay empty.
    const std::pair<const char*, const char*> names[] = {{"5880", "売上総利益"}, {"5790", "当期純利益"}};
    for (const auto& [group, name] : names) {
        exec("INSERT INTO ACCTOTALNAME(KGROUP,PLUSNAME) VALUES(:G,:N)", [&group = group, &name = name](fb::Command& q) {
            q.setString("G", group);
            q.setString("N", name);
        });
    }
    TACCINF info;
    ASSERT_TRUE(load(info));
    EXPECT_EQ(info.totalNames, (std::array<std::string, 6>{"売上総利益", "", "", "", "", "当期純利益"}));
}

TEST_F(AccInfoDbTest, NoBasicSettingsRowFails) {
    createData(true, 7);
    // Without its basic settings row, the load fails with one message: the heading, then the
    // detail section. The transaction is not left open.
    exec("DELETE FROM ACCDEF1");
    TACCINF info;
    EXPECT_FALSE(load(info));
    ASSERT_EQ(m_ui.messageTexts().size(), 1u);
    EXPECT_EQ(m_ui.messageTexts()[0], "基本情報の取得に失敗しました。\r\r\r[詳細情報]\r"
                                      "基本設定(ACCDEF1)のレコードが見つかりませんでした。");
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
}

TEST_F(AccInfoDbTest, UnknownDataTypeFailsAndKeepsWhatWasRead) {
    createData(true, 7);
    // Data type 4 makes the load fail partway. Fields read before the type (SERIAL, DATATYPE) are
    // already updated. SHOUGOU, read later, keeps the caller's value.
    setColumn("DATATYPE", [](fb::Command& q) { q.setInt("V", 4); });
    TACCINF info;
    info.SHOUGOU = "previous data";
    EXPECT_FALSE(load(info));
    ASSERT_EQ(m_ui.messageTexts().size(), 1u);
    EXPECT_EQ(m_ui.messageTexts()[0],
              std::string("基本情報の取得に失敗しました。\r\r\r[詳細情報]\r") + kDataTypeMessage + "(DataType=4)");
    EXPECT_EQ(info.SERIAL, "S-001"); // read before the data type
    EXPECT_EQ(info.DATATYPE, 4);
    EXPECT_EQ(info.SHOUGOU, "previous data"); // not reached
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
}

TEST_F(AccInfoDbTest, DatabaseErrorsAreReportedUnderTheOperation) {
    struct Case {
        const char* damage;
        const char* logged; // the log line's operation, status and SQL code
    };
    // Both damages give server status 335544569. They differ in the SQL code: -206 for a missing
    // column, -204 for a missing table.
    const Case cases[] = {
        {"ALTER TABLE ACCDEF1 DROP CASHFLOWSW",
         "Error=TDM.fnGetAccInfo [335544569] (-206)"},                          // a column every version has
        {"DROP TABLE ACCVERSION", "Error=TDM.fnGetAccInfo [335544569] (-204)"}, // the server refuses
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        m_dm.reset();
        std::filesystem::remove(m_dir.file("vnacc.fdb"));
        // The log and the messages are cleared for each case, so the line found belongs to this
        // case's failure.
        std::filesystem::remove(m_dir.file("ErrFbAccess.log"));
        m_ui.clear();
        createData(true, 7);
        exec(c.damage);
        TACCINF info;
        EXPECT_FALSE(load(info));
        ASSERT_EQ(m_ui.messageTexts().size(), 1u);
        EXPECT_TRUE(m_ui.messageTexts()[0].starts_with("基本情報の取得に失敗しました。\r"));
        // The shown message carries the server status. The log line names the operation
        // TDM.fnGetAccInfo with status and SQL code.
        EXPECT_NE(m_ui.messageTexts()[0].find("IBXエラーコード:335544569"), std::string::npos);
        EXPECT_NE(test::readFile(m_dir.file("ErrFbAccess.log")).find(c.logged), std::string::npos);
        EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
    }
}

TEST_F(AccInfoDbTest, CommitsACallersTransactionToo) {
    createData(true, 7);
    // A transaction the caller started before the load is not active after it either.
    m_dm->IBTransactionDAT.start();
    TACCINF info;
    ASSERT_TRUE(load(info));
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
}

} // namespace
} // namespace zeruba::db
