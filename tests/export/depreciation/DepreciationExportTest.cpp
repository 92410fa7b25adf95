// The depreciation body end to end: a real data database made from the installation's
// schema, the database module's shared query, the export profile's body step, the
// written intermediate file read back with libxml2 and checked against the schema.

#include "export/depreciation/HojinZeiGenka19DataMake.h"

#include "export/depreciation/AssetQuery.h"

#include "SampleExport.h"
#include "XmlCheck.h"
#include "db/AccInfo.h"
#include "db/EraTable.h"
#include "db/SchemaScript.h"
#include "db/TDM.h"
#include "export/DataExportError.h"
#include "export/HojinZeiGenkaDataExport.h"
#include "export/XmlSaveDoc.h"
#include "fb/Currency.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "platform/ScriptedInteraction.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FbTestSql.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zeruba::exporting::depreciation {
namespace {

using ::zeruba::test::execSql;

// Builds an fb::Date from year, month and day.
fb::Date ymd(int y, int m, int d) {
    return fb::Date::fromYmd(y, m, d);
}

// One row of KS_SISAN as a test writes it.
struct TestAsset {
    // The defaults give a straight-line asset (method 1) on account 1001, acquired 2006-10-15,
    // life 9, costing 1,000,000, with all other amounts "0". Amounts are text read by
    // fb::Currency::fromText, so fractions like "1234.5" stay exact. A date of nullopt is written
    // as NULL.
    int rec = 0;
    std::string kanri;
    std::string kcode = "1001";
    int method = 1;
    std::string name = "資産";
    std::optional<fb::Date> date = ymd(2006, 10, 15);
    int life = 9;
    const char* cost = "1000000";
    const char* base = "0";
    const char* rate = "0";
    int from = 1;
    int to = 12;
    const char* ordinary = "0";
    const char* additional = "0";
    const char* total = "0";
    const char* balance = "0";
    const char* guarantee = "0";
};

void addAccount(fb::Database& database, const std::string& code, const std::string& name) {
    execSql(database, "INSERT INTO KAMOKUMST (KCODE,KNAME) VALUES (:KCODE,:KNAME)", {{"KCODE", code}, {"KNAME", name}});
}

// Binds every column by name through execSql's binder callback. ZANKAHOSYOUGAKU is always written,
// so this insert needs the data schema with that column.
void addAsset(fb::Database& database, const TestAsset& a) {
    execSql(database,
            "INSERT INTO KS_SISAN (REC,KANRI,KCODE,GSHOUHOU,MEISYOU,SYUTODATE,TAIYOUYY,SYUTOKIN,KISOKIN,SYOURITU,"
            " SYOUKIKANSTR,SYOUKIKANEND,FUTUSYOUKIN,WARISYOUKIN,SYOUKINKEI,MATUMISYOUKIN,ZANKAHOSYOUGAKU)"
            " VALUES (:REC,:KANRI,:KCODE,:GSHOUHOU,:MEISYOU,:SYUTODATE,:TAIYOUYY,:SYUTOKIN,:KISOKIN,:SYOURITU,"
            " :SYOUKIKANSTR,:SYOUKIKANEND,:FUTUSYOUKIN,:WARISYOUKIN,:SYOUKINKEI,:MATUMISYOUKIN,:ZANKAHOSYOUGAKU)",
            [&](fb::Command& s) {
                s.setInt("REC", a.rec);
                s.setString("KANRI", a.kanri);
                s.setString("KCODE", a.kcode);
                s.setInt("GSHOUHOU", a.method);
                s.setString("MEISYOU", a.name);
                if (a.date) {
                    s.setDate("SYUTODATE", *a.date);
                } else {
                    s.setNull("SYUTODATE");
                }
                s.setInt("TAIYOUYY", a.life);
                s.setCurrency("SYUTOKIN", fb::Currency::fromText(a.cost));
                s.setCurrency("KISOKIN", fb::Currency::fromText(a.base));
                s.setCurrency("SYOURITU", fb::Currency::fromText(a.rate));
                s.setInt("SYOUKIKANSTR", a.from);
                s.setInt("SYOUKIKANEND", a.to);
                s.setCurrency("FUTUSYOUKIN", fb::Currency::fromText(a.ordinary));
                s.setCurrency("WARISYOUKIN", fb::Currency::fromText(a.additional));
                s.setCurrency("SYOUKINKEI", fb::Currency::fromText(a.total));
                s.setCurrency("MATUMISYOUKIN", fb::Currency::fromText(a.balance));
                s.setCurrency("ZANKAHOSYOUGAKU", fb::Currency::fromText(a.guarantee));
            });
}

// XPaths of the row elements of schedules 1 and 2.
constexpr const char* kSchedule1 = "/REPORT/DATA/HJK160119/TEIGAKU_MEISAI_19";
constexpr const char* kSchedule2 = "/REPORT/DATA/HJK160219/TEIRITU_MEISAI_19";

class DepreciationExport : public ::testing::Test {
protected:
    // The scripted interaction records message boxes instead of showing them, so tests can count
    // and read them. The fiscal year is 2019-04-01 to 2020-03-31 with months 0 to 11, and the era
    // table is the built-in one.
    void SetUp() override {
        platform::setInteraction(&m_ui);
        test::applyTestAppInfo("");
        db::AccInf = db::TACCINF{};
        db::AccInf.KISHU = ymd(2019, 4, 1);
        db::AccInf.KIMATU = ymd(2020, 3, 31);
        db::AccInf.firstMonthNumber = 0;
        db::AccInf.lastMonthNumber = 11;
        db::GengoArray = db::BuiltInEraTable();
    }
    // Resets the global AccInf so a setting changed by one test, such as SDAI_HASUU1, does not
    // reach later ones.
    void TearDown() override {
        platform::setInteraction(nullptr);
        db::AccInf = db::TACCINF{};
    }

    // Creates the data database (with or without the columns of later data versions)
    // and attaches the database module to it.
    void openData(bool withOptionalColumns = true) {
        const std::string path = m_dir.file("vnacc.fdb");
        db::createSchemaDatabase(path, "SYSDBA", "unused", db::SchemaKind::Data, {withOptionalColumns});
        m_dm.IBDatabaseDAT.setName(path);
        m_dm.IBDatabaseDAT.setLogin("SYSDBA", "unused");
        m_dm.IBDatabaseDAT.attach();
    }

    void sql(const std::string& text) { execSql(m_dm.IBDatabaseDAT, text); }
    void account(const std::string& code, const std::string& name) { addAccount(m_dm.IBDatabaseDAT, code, name); }
    void asset(const TestAsset& a) { addAsset(m_dm.IBDatabaseDAT, a); }

    // A generation run: header, basic part and body into one document, saved only when
    // every step succeeded (an EDataExportError stops the run before saving).
    std::optional<EDataExportError> run(const std::string& file) {
        THojinZeiGenkaDataExport profile(0, file, m_dir.path());
        profile.KomonsakiName = "株式会社ゼルバ";
        profile.JigyouNendoFrom = db::AccInf.KISHU.serial();
        profile.JigyouNendoTo = db::AccInf.KIMATU.serial();
        TXmlSaveDoc doc("1.0", "Shift_JIS", "");
        profile.SetSystemNode(doc);
        profile.SetBasicNode(doc);
        // Measured before the body so the catch can check that a stopped body added no bytes.
        const std::size_t headerBytes = doc.byteSize();
        try {
            profile.SetDataNode(doc);
        } catch (const EDataExportError& e) {
            // A stopped body adds nothing to the document.
            EXPECT_EQ(doc.byteSize(), headerBytes);
            return e;
        }
        // Saved only when the body succeeded, and not spooled, so an error leaves any earlier file
        // at this path as it was.
        doc.SaveToFile(file);
        return std::nullopt;
    }

    // Runs the export, which must succeed, and returns the file read back and checked
    // against the schema.
    test::ParsedXml exported() {
        const std::string file = m_dir.file("HJ19.xml");
        const std::optional<EDataExportError> error = run(file);
        EXPECT_FALSE(error.has_value()) << (error ? error->what() : "");
        test::ParsedXml xml = test::ParsedXml::fromFile(file);
        // validate returns the schema errors; an empty list means the file conforms.
        EXPECT_EQ(xml.validate(test::hj19SchemaPath()), std::vector<std::string>{});
        // The export ends the transaction it used, whether it succeeds or fails.
        EXPECT_FALSE(m_dm.IBTransactionDAT.isActive());
        return xml;
    }

    test::TempDir m_dir;
    db::TDM m_dm;
    platform::ScriptedInteraction m_ui;
};

TEST_F(DepreciationExport, AllSixSchedulesInScheduleOrder) {
    openData();
    account("1001", "器具備品");
    account("1002", "機械装置");
    account("1003", "リース資産");
    account("1004", "繰延資産");
    account("1005", "工具器具備品");
    account("1006", "一括償却資産");
    // Straight line, stored out of order: written by KANRI, then REC.
    asset({.rec = 3, .kanri = "A002", .name = "三番目", .cost = "300000"});
    asset({.rec = 2, .kanri = "A001", .name = "二番目", .cost = "200000"});
    asset({.rec = 1, .kanri = "A001", .name = "一番目", .cost = "100000"});
    asset({.rec = 10,
           .kanri = "B001",
           .kcode = "1002",
           .method = 2,
           .name = "旋盤",
           .date = ymd(2012, 5, 1),
           .life = 10,
           .base = "500000",
           .rate = "0.2",
           .ordinary = "100000",
           .total = "100000",
           .balance = "400000"});
    asset({.rec = 20,
           .kanri = "C001",
           .kcode = "1003",
           .method = 6,
           .name = "複合機リース",
           .date = ymd(2019, 4, 30),
           .life = 5,
           .cost = "3000000",
           .ordinary = "600000"});
    asset({.rec = 30,
           .kanri = "D001",
           .kcode = "1004",
           .method = 3,
           .name = "開業費",
           .date = ymd(2019, 5, 1),
           .life = 5,
           .base = "600000",
           .total = "120000"});
    asset({.rec = 40,
           .kanri = "E001",
           .kcode = "1005",
           .method = 5,
           .name = "事務用椅子",
           .date = ymd(2019, 6, 10),
           .cost = "250000"});
    // Lump-sum assets need no acquisition date.
    asset({.rec = 50,
           .kanri = "F001",
           .kcode = "1006",
           .method = 4,
           .date = std::nullopt,
           .base = "100000",
           .total = "33333"});
    asset({.rec = 51,
           .kanri = "F002",
           .kcode = "1006",
           .method = 4,
           .date = std::nullopt,
           .base = "200000",
           .total = "66667"});
    // Not exported: methods without a schedule, and an account code without an account
    // (these have no date either, which would stop the build if they were read).
    asset({.rec = 60, .kanri = "G001", .method = 0, .date = std::nullopt});
    asset({.rec = 61, .kanri = "G002", .method = 7, .date = std::nullopt});
    asset({.rec = 62, .kanri = "A000", .kcode = "9999", .method = 1, .date = std::nullopt});

    const test::ParsedXml xml = exported();
    // The forms appear in schedule order. The three assets that are not exported add no form and
    // no message box.
    EXPECT_EQ(xml.childNames("/REPORT/DATA"),
              (std::vector<std::string>{"HJK160119", "HJK160219", "HJK160419", "HJK160619", "HJK160719", "HJK160819"}));
    EXPECT_TRUE(m_ui.recorded().empty());

    const std::string s1 = kSchedule1;
    ASSERT_EQ(xml.count(s1), 3);
    EXPECT_EQ(xml.text(s1 + "[1]/@line"), "1");
    EXPECT_EQ(xml.text(s1 + "[2]/@line"), "2");
    EXPECT_EQ(xml.text(s1 + "[3]/@line"), "3");
    // Names are padded with blanks to 16 bytes in code page 932: three kanji take 6 bytes,
    // followed by 10 blanks.
    EXPECT_EQ(xml.text(s1 + "[1]/TEIGAKU_MEISAI_19_0300"), "一番目          ");
    EXPECT_EQ(xml.text(s1 + "[2]/TEIGAKU_MEISAI_19_0300"), "二番目          ");
    EXPECT_EQ(xml.text(s1 + "[3]/TEIGAKU_MEISAI_19_0300"), "三番目          ");
    EXPECT_EQ(xml.text(s1 + "[3]/TEIGAKU_MEISAI_19_0700"), "300000");

    // Declining balance, 2012-05-01, life 10: 200 % table; 500,000 × 0.2 = 100,000
    // before adjustment, 1,000,000 × 0.06552 = 65,520 guarantee amount.
    const std::string s2 = std::string(kSchedule2) + "[1]";
    EXPECT_EQ(xml.text(s2 + "/@line"), "1");
    EXPECT_EQ(xml.text(s2 + "/TEIRITU_MEISAI_19_0450"), "0");
    EXPECT_EQ(xml.text(s2 + "/TEIRITU_MEISAI_19_2600"), "100000");
    EXPECT_EQ(xml.text(s2 + "/TEIRITU_MEISAI_19_2700"), "0.06552");
    EXPECT_EQ(xml.text(s2 + "/TEIRITU_MEISAI_19_2800"), "65520");

    const std::string lease = "/REPORT/DATA/HJK160419";
    EXPECT_EQ(xml.childNames(lease), (std::vector<std::string>{"LEASE_MEISAI", "LEASE_OTHER"}));
    EXPECT_EQ(xml.childNames(lease + "/LEASE_OTHER"), (std::vector<std::string>{"LEASE_BIKOU_UP", "LEASE_BIKOU_DW"}));
    EXPECT_TRUE(xml.attributeNames(lease + "/LEASE_OTHER").empty());
    // Acquired 2019-04-30, the day before Reiwa began, so the era is Heisei and the year 31.
    EXPECT_EQ(xml.text(lease + "/LEASE_MEISAI/LEASE_MEISAI_0410"), "平成");
    EXPECT_EQ(xml.text(lease + "/LEASE_MEISAI/LEASE_MEISAI_0420"), "31");
    EXPECT_EQ(xml.text(lease + "/LEASE_MEISAI/LEASE_MEISAI_1800"), "");
    EXPECT_EQ(xml.text(lease + "/LEASE_MEISAI/LEASE_MEISAI_1900"), "3000000");

    // 2019-05-01 is the first day of Reiwa, year 1.
    EXPECT_EQ(xml.text("//KINTOUSHOUKYAKU_MEISAI/KINTOUSHOUKYAKU_MEISAI_0210"), "令和");
    EXPECT_EQ(xml.text("//KINTOUSHOUKYAKU_MEISAI/KINTOUSHOUKYAKU_MEISAI_0220"), "1");
    EXPECT_EQ(xml.text("//KINTOUSHOUKYAKU_MEISAI/KINTOUSHOUKYAKU_MEISAI_0400"), "60");
    EXPECT_EQ(xml.text("//SHOUGAKU_MEISAI/SHOUGAKU_MEISAI_0110"), "工具器具備品");
    EXPECT_EQ(xml.text("//SHOUGAKU_MEISAI/SHOUGAKU_MEISAI_0310"), "事務用椅子");

    // Lump sum: 100,000 + 200,000 = 300,000; a third is 100,000.
    const std::string lump = "/REPORT/DATA/HJK160819";
    EXPECT_EQ(xml.count(lump + "/IKKATU_MEISAI"), 2);
    EXPECT_EQ(xml.childNames(lump).back(), "IKKATU_TOUKI");
    EXPECT_EQ(xml.text(lump + "/IKKATU_MEISAI[2]/@line"), "2");
    EXPECT_EQ(xml.text(lump + "/IKKATU_TOUKI/IKKATU_TOUKI_0200"), "300000");
    EXPECT_EQ(xml.text(lump + "/IKKATU_TOUKI/IKKATU_TOUKI_0300"), "12");
    // 300,000 / 3 = 100,000 exactly, so the rounding setting does not matter here.
    EXPECT_EQ(xml.text(lump + "/IKKATU_TOUKI/IKKATU_TOUKI_0400"), "100000");
    EXPECT_EQ(xml.text(lump + "/IKKATU_TOUKI/IKKATU_TOUKI_0500"), "100000");
}

TEST_F(DepreciationExport, OnlyLeaseAssets) {
    openData();
    account("1003", "リース資産");
    asset({.rec = 1, .kanri = "L1", .kcode = "1003", .method = 6, .date = ymd(2019, 5, 1), .cost = "3000000"});
    asset({.rec = 2, .kanri = "L2", .kcode = "1003", .method = 6, .date = ymd(2019, 6, 1), .cost = "1000000"});
    const test::ParsedXml xml = exported();
    // Only the lease form is written. Its two rows are followed by one LEASE_OTHER.
    EXPECT_EQ(xml.childNames("/REPORT/DATA"), std::vector<std::string>{"HJK160419"});
    EXPECT_EQ(xml.childNames("/REPORT/DATA/HJK160419"),
              (std::vector<std::string>{"LEASE_MEISAI", "LEASE_MEISAI", "LEASE_OTHER"}));
    EXPECT_EQ(xml.text("//LEASE_MEISAI[2]/@line"), "2");
    EXPECT_EQ(xml.text("//LEASE_MEISAI[2]/LEASE_MEISAI_1700"), "1000000");
}

struct NoAssetCase {
    const char* what;
    std::vector<TestAsset> assets;
};

// Each case uses its own database and connection instead of the fixture's module. Execute returns
// 3 when no asset is exported, and SetDepreciationDataNode turns that into an EDataExportError
// with code 16 and no message box.
TEST_F(DepreciationExport, RegistersWithoutExportableAssetsRaiseCode16) {
    const std::vector<NoAssetCase> cases{
        {"empty register", {}},
        {"only methods 0 and 7",
         {{.rec = 1, .kanri = "A", .method = 0}, {.rec = 2, .kanri = "B", .method = 7, .date = std::nullopt}}},
        {"account code without account", {{.rec = 1, .kanri = "A", .kcode = "9999"}}},
        {"small-amount assets outside the period",
         {{.rec = 1, .kanri = "A", .method = 5, .date = ymd(2019, 3, 31)},
          {.rec = 2, .kanri = "B", .method = 5, .date = ymd(2020, 4, 1)},
          {.rec = 3, .kanri = "C", .method = 5, .date = std::nullopt}}},
    };
    for (const NoAssetCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string path = dir.file("vnacc.fdb");
        db::createSchemaDatabase(path, "SYSDBA", "unused", db::SchemaKind::Data, {});
        fb::Database database;
        database.setName(path);
        database.setLogin("SYSDBA", "unused");
        database.attach();
        addAccount(database, "1001", "器具備品");
        for (const TestAsset& a : c.assets) {
            addAsset(database, a);
        }
        fb::Transaction transaction(database);
        fb::Query query(database, transaction);

        TXmlSaveDoc doc("1.0", "Shift_JIS", "");
        doc.CreateRootNode("REPORT", "");
        THojinZeiGenka19DataMake maker({query, transaction, depreciationContext(db::AccInf, db::GengoArray)});
        EXPECT_EQ(maker.Execute(doc), 3);
        try {
            SetDepreciationDataNode(doc, {query, transaction, depreciationContext(db::AccInf, {})});
            ADD_FAILURE() << "no error";
        } catch (const EDataExportError& e) {
            EXPECT_STREQ(e.what(), "対象の減価償却資産が登録されていません。");
            EXPECT_EQ(e.Detail(), "");
            EXPECT_EQ(e.ErrorCode(), 16);
        }
        EXPECT_TRUE(m_ui.recorded().empty()) << "no message box for an empty register";
        // The transaction was never started by the test, so the body ends the one it started.
        EXPECT_FALSE(transaction.isActive());
    }
}

// The period bounds are inclusive: 2019-04-01 and 2020-03-31 are exported, while the days on
// either side are not.
TEST_F(DepreciationExport, SmallAmountAssetsOnlyWithinThePeriod) {
    openData();
    account("1005", "工具器具備品");
    asset({.rec = 1, .kanri = "S1", .kcode = "1005", .method = 5, .name = "前日", .date = ymd(2019, 3, 31)});
    asset({.rec = 2, .kanri = "S2", .kcode = "1005", .method = 5, .name = "期首", .date = ymd(2019, 4, 1)});
    asset({.rec = 3, .kanri = "S3", .kcode = "1005", .method = 5, .name = "期末", .date = ymd(2020, 3, 31)});
    asset({.rec = 4, .kanri = "S4", .kcode = "1005", .method = 5, .name = "翌日", .date = ymd(2020, 4, 1)});
    const test::ParsedXml xml = exported();
    ASSERT_EQ(xml.count("//SHOUGAKU_MEISAI"), 2);
    EXPECT_EQ(xml.text("//SHOUGAKU_MEISAI[1]/SHOUGAKU_MEISAI_0310"), "期首");
    EXPECT_EQ(xml.text("//SHOUGAKU_MEISAI[1]/@line"), "1");
    EXPECT_EQ(xml.text("//SHOUGAKU_MEISAI[2]/SHOUGAKU_MEISAI_0310"), "期末");
    // 2020-03-31 is Reiwa 2, month 3.
    EXPECT_EQ(xml.text("//SHOUGAKU_MEISAI[2]/SHOUGAKU_MEISAI_0410"), "令和");
    EXPECT_EQ(xml.text("//SHOUGAKU_MEISAI[2]/SHOUGAKU_MEISAI_0420"), "2");
    EXPECT_EQ(xml.text("//SHOUGAKU_MEISAI[2]/SHOUGAKU_MEISAI_0430"), "3");
}

TEST_F(DepreciationExport, AssetWithoutAcquisitionDateStopsTheRun) {
    openData();
    account("1001", "器具備品");
    account("1003", "リース資産");
    asset({.rec = 1, .kanri = "A001", .name = "前の資産"});
    asset({.rec = 2, .kanri = "A002", .name = "日付なしの資産", .date = std::nullopt});
    asset({.rec = 3, .kanri = "A003", .name = "後の資産"});
    asset({.rec = 4, .kanri = "L001", .kcode = "1003", .method = 6, .date = ymd(2019, 5, 1)});
    const std::string file = m_dir.file("HJ19.xml");
    // Written first, to prove the failed run does not replace it.
    test::writeFile(file, "the previous file");

    const std::optional<EDataExportError> error = run(file);
    ASSERT_TRUE(error.has_value());
    EXPECT_STREQ(error->what(), "減価償却資産の取得に失敗しました。");
    EXPECT_EQ(error->Detail(), "");
    EXPECT_EQ(error->ErrorCode(), 7);
    EXPECT_EQ(test::readFile(file), "the previous file");
    // After a stop, the transaction is ended and the shared query is closed.
    EXPECT_FALSE(m_dm.IBTransactionDAT.isActive());
    EXPECT_FALSE(m_dm.IBQACC1.isOpen());

    // One error box with the message, without the asset name of the detail.
    ASSERT_EQ(m_ui.recorded().size(), 1u);
    const platform::MessageRequest& box = m_ui.recorded()[0].message;
    EXPECT_EQ(box.kind, platform::MsgKind::Error);
    EXPECT_EQ(box.buttons, platform::MsgButton::Ok);
    EXPECT_EQ(box.text, "例外エラー\r取得年月が設定されていません。\r\r");
}

TEST_F(DepreciationExport, DatabaseErrorShowsTheDatabaseBox) {
    openData();
    account("1001", "器具備品");
    asset({.rec = 1, .kanri = "A001"});
    // Dropping the table makes the joined asset query fail at the server.
    sql("DROP TABLE KAMOKUMST");
    TXmlSaveDoc doc("1.0", "Shift_JIS", "");
    doc.CreateRootNode("REPORT", "");
    THojinZeiGenka19DataMake maker({m_dm.IBQACC1, m_dm.IBTransactionDAT, depreciationContext(db::AccInf, {})});
    // Execute returns 16 and ResultCode keeps it. The box below starts with its database-error
    // heading and a CR and ends with two CRs.
    EXPECT_EQ(maker.Execute(doc), 16);
    EXPECT_EQ(maker.ResultCode(), 16);
    EXPECT_FALSE(m_dm.IBTransactionDAT.isActive());
    ASSERT_EQ(m_ui.recorded().size(), 1u);
    const std::string text = m_ui.recorded()[0].message.text;
    EXPECT_EQ(text.rfind("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\r", 0), 0u) << text;
    EXPECT_NE(text.find("KAMOKUMST"), std::string::npos) << text; // the server's message names the table
    EXPECT_EQ(text.substr(text.size() - 2), "\r\r");
}

TEST_F(DepreciationExport, CallersTransactionIsLeftActive) {
    openData();
    account("1001", "器具備品");
    asset({.rec = 1, .kanri = "A001"});
    // A transaction the caller started must stay active, both after a successful build and after a
    // failed one.
    m_dm.IBTransactionDAT.start();
    TXmlSaveDoc doc("1.0", "Shift_JIS", "");
    doc.CreateRootNode("REPORT", "");
    THojinZeiGenka19DataMake maker({m_dm.IBQACC1, m_dm.IBTransactionDAT, depreciationContext(db::AccInf, {})});
    // Execute returns 1 here, and rowCount(1) gives the single straight-line row.
    EXPECT_EQ(maker.Execute(doc), 1);
    EXPECT_TRUE(m_dm.IBTransactionDAT.isActive());
    EXPECT_EQ(maker.rowCount(1), 1u);

    // Also after a failed build.
    asset({.rec = 2, .kanri = "A002", .date = std::nullopt});
    THojinZeiGenka19DataMake failing({m_dm.IBQACC1, m_dm.IBTransactionDAT, depreciationContext(db::AccInf, {})});
    EXPECT_EQ(failing.Execute(doc), 16);
    EXPECT_TRUE(m_dm.IBTransactionDAT.isActive());
    // The test ends the transaction itself, because the export leaves it to the caller.
    m_dm.IBTransactionDAT.commit();
}

TEST_F(DepreciationExport, DataWithoutTheTransitionalColumns) {
    // Built without the optional columns, so the flags and the adjusted price are missing.
    openData(false);
    account("1002", "機械装置");
    asset({.rec = 1,
           .kanri = "B001",
           .kcode = "1002",
           .method = 2,
           .date = ymd(2012, 5, 1),
           .life = 10,
           .base = "500000",
           .rate = "0.2"});
    const test::ParsedXml xml = exported();
    const std::string row = std::string(kSchedule2) + "[1]";
    EXPECT_EQ(xml.text(row + "/TEIRITU_MEISAI_19_0450"), "0");
    // Without SYUTOKUKAGAKUCHOSEI the 0910 element is empty.
    EXPECT_EQ(xml.text(row + "/TEIRITU_MEISAI_19_0910"), "");
    EXPECT_EQ(xml.text(row + "/TEIRITU_MEISAI_19_2700"), "0.06552"); // acquired after 2012-03-31: 200 %
}

TEST_F(DepreciationExport, TransitionalColumnsAreRead) {
    openData();
    account("1002", "機械装置");
    asset({.rec = 1,
           .kanri = "B001",
           .kcode = "1002",
           .method = 2,
           .date = ymd(2012, 5, 1),
           .life = 10,
           .base = "500000",
           .rate = "0.2"});
    asset({.rec = 2,
           .kanri = "B002",
           .kcode = "1002",
           .method = 2,
           .date = ymd(2010, 6, 1),
           .life = 10,
           .base = "200000",
           .rate = "0.2"});
    // The flag columns exist only in the full schema opened above.
    sql("UPDATE KS_SISAN SET TEIRITU250=1 WHERE REC=1");
    sql("UPDATE KS_SISAN SET TEIRITU200=1, SYUTOKUKAGAKUCHOSEI=800000.5 WHERE REC=2");
    const test::ParsedXml xml = exported();
    const std::string first = std::string(kSchedule2) + "[1]";
    const std::string second = std::string(kSchedule2) + "[2]";
    // REC 1: the 250 % treatment: life 10 guarantee rate 0.04448, 1,000,000 × 0.04448.
    EXPECT_EQ(xml.text(first + "/TEIRITU_MEISAI_19_0450"), "1");
    // 1,000,000 × 0.04448 = 44,480.
    EXPECT_EQ(xml.text(first + "/TEIRITU_MEISAI_19_2700"), "0.04448");
    EXPECT_EQ(xml.text(first + "/TEIRITU_MEISAI_19_2800"), "44480");
    // REC 2: the 200 % treatment with the adjusted price 800,000.5:
    // 1,000,000 − 800,000.5 = 199,999.5 -> 200,000 (even); 800,000.5 × 0.06552 =
    // 52,416.03276 -> 52,416.0328, cut to 52,416 > 40,000: revised at 0.250.
    EXPECT_EQ(xml.text(second + "/TEIRITU_MEISAI_19_0910"), "200000");
    EXPECT_EQ(xml.text(second + "/TEIRITU_MEISAI_19_2700"), "0.06552");
    EXPECT_EQ(xml.text(second + "/TEIRITU_MEISAI_19_2800"), "52416");
    EXPECT_EQ(xml.text(second + "/TEIRITU_MEISAI_19_3000"), "0.250");
}

TEST_F(DepreciationExport, Transitional200WithoutTheAdjustedPriceColumn) {
    openData();
    // Only the adjusted-price column goes; the flag columns remain.
    sql("ALTER TABLE KS_SISAN DROP SYUTOKUKAGAKUCHOSEI");
    account("1002", "機械装置");
    // An old-method asset under the flag does not need the column.
    asset({.rec = 1, .kanri = "B001", .kcode = "1002", .method = 2, .date = ymd(2006, 5, 1), .life = 10});
    sql("UPDATE KS_SISAN SET TEIRITU200=1");
    {
        const test::ParsedXml xml = exported();
        EXPECT_EQ(xml.count(kSchedule2), 1);
    }
    // A new-method one does.
    asset({.rec = 2,
           .kanri = "B002",
           .kcode = "1002",
           .method = 2,
           .name = "新しい旋盤",
           .date = ymd(2010, 6, 1),
           .life = 10});
    sql("UPDATE KS_SISAN SET TEIRITU200=1 WHERE REC=2");
    // The failure surfaces as code 7, and the error box names the missing column.
    const std::optional<EDataExportError> error = run(m_dm.IBDatabaseDAT.name() + ".xml");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->ErrorCode(), 7);
    ASSERT_EQ(m_ui.recorded().size(), 1u);
    const std::string text = m_ui.recorded()[0].message.text;
    EXPECT_EQ(text.rfind("例外エラー\r", 0), 0u) << text;
    EXPECT_NE(text.find("SYUTOKUKAGAKUCHOSEI"), std::string::npos) << text;
}

TEST_F(DepreciationExport, TextsAndAmountsThroughTheDatabase) {
    openData();
    account("1001", "建物附属設備器具"); // 8 kanji: exactly 16 bytes
    asset({.rec = 1,
           .kanri = "A001",
           .name = "A建物附属設備器具",
           .date = ymd(2019, 4, 30),
           .cost = "1234.5",
           .total = "-0.4",
           .balance = "1235.5"});
    asset({.rec = 2, .kanri = "A002", .name = "ABCDEFGHIJKLMNO", .date = ymd(2019, 5, 1)});
    const test::ParsedXml xml = exported();
    const std::string first = std::string(kSchedule1) + "[1]";
    const std::string second = std::string(kSchedule1) + "[2]";
    EXPECT_EQ(xml.text(first + "/TEIGAKU_MEISAI_19_0100"), "建物附属設備器具");
    EXPECT_EQ(xml.text(first + "/TEIGAKU_MEISAI_19_0300"), "A建物附属設備器 ");  // byte 16 was a lead byte
    EXPECT_EQ(xml.text(second + "/TEIGAKU_MEISAI_19_0300"), "ABCDEFGHIJKLMNO "); // 15 bytes + 1 blank
    // 2019-04-30 is Heisei 31, month 4, day 30. The second asset, acquired 2019-05-01, is Reiwa 1.
    EXPECT_EQ(xml.text(first + "/TEIGAKU_MEISAI_19_0410"), "平成");
    EXPECT_EQ(xml.text(first + "/TEIGAKU_MEISAI_19_0420"), "31");
    EXPECT_EQ(xml.text(first + "/TEIGAKU_MEISAI_19_0430"), "4");
    EXPECT_EQ(xml.text(first + "/TEIGAKU_MEISAI_19_0440"), "30");
    EXPECT_EQ(xml.text(second + "/TEIGAKU_MEISAI_19_0410"), "令和");
    EXPECT_EQ(xml.text(second + "/TEIGAKU_MEISAI_19_0420"), "1");
    EXPECT_EQ(xml.text(first + "/TEIGAKU_MEISAI_19_0700"), "1234"); // 1,234.5: 1,234 is even
    EXPECT_EQ(xml.text(first + "/TEIGAKU_MEISAI_19_1000"), "1236"); // 1,235.5: 1,236 is even
    EXPECT_EQ(xml.text(first + "/TEIGAKU_MEISAI_19_1400"), "");     // −0.4
    EXPECT_EQ(xml.text(first + "/TEIGAKU_MEISAI_19_2900"), "0");    // new method, amount "0" of −0.4
    EXPECT_EQ(xml.text(first + "/TEIGAKU_MEISAI_19_3000"), "0");
}

TEST_F(DepreciationExport, LoadedEraTableIsUsed) {
    openData();
    account("1001", "器具備品");
    asset({.rec = 1, .kanri = "A001", .date = ymd(2031, 4, 1)});
    // The new era is inserted at the front of the loaded table, so it is found first for dates
    // from 2031-04-01.
    db::GengoArray.insert(db::GengoArray.begin(), db::TGengoRec{"新元", "N", ymd(2031, 4, 1), 2031});
    const test::ParsedXml xml = exported();
    EXPECT_EQ(xml.text(std::string(kSchedule1) + "/TEIGAKU_MEISAI_19_0410"), "新元");
    EXPECT_EQ(xml.text(std::string(kSchedule1) + "/TEIGAKU_MEISAI_19_0420"), "1");

    db::GengoArray.clear(); // not loaded: the built-in table
    const test::ParsedXml builtIn = exported();
    EXPECT_EQ(builtIn.text(std::string(kSchedule1) + "/TEIGAKU_MEISAI_19_0410"), "令和");
    // With the built-in table, 2031 is Reiwa 13 (2031 − 2018).
    EXPECT_EQ(builtIn.text(std::string(kSchedule1) + "/TEIGAKU_MEISAI_19_0420"), "13");
}

TEST_F(DepreciationExport, LumpSumThirdFollowsTheRoundingSetting) {
    openData();
    account("1006", "一括償却資産");
    asset({.rec = 1, .kanri = "F001", .kcode = "1006", .method = 4, .date = std::nullopt, .base = "100000"});
    // 100,000 / 3 = 33,333.33…: settings 0 and 1 give 33,333, and setting 2 gives 33,334.
    const std::vector<std::pair<int, const char*>> settings{{0, "33333"}, {1, "33333"}, {2, "33334"}};
    for (const auto& [setting, third] : settings) {
        db::AccInf.SDAI_HASUU1 = setting;
        const test::ParsedXml xml = exported();
        EXPECT_EQ(xml.text("//IKKATU_TOUKI/IKKATU_TOUKI_0200"), "100000");
        EXPECT_EQ(xml.text("//IKKATU_TOUKI/IKKATU_TOUKI_0400"), third) << setting;
        EXPECT_EQ(xml.text("//IKKATU_TOUKI/IKKATU_TOUKI_0500"), third) << setting;
    }
}

// ---- Streaming: rows go to the document as they are read -------------------------------

// Appends assets REC first .. last with one prepared insert, on account 1001: methods
// by REC (REC % 6 + 1), control numbers in REC order, acquired within the fixture's
// period (small-amount assets are exported only then).
void addManyAssets(fb::Database& database, int first, int last) {
    fb::Transaction transaction(database);
    transaction.start();
    fb::Statement insert(database, transaction);
    insert.add("INSERT INTO KS_SISAN (REC,KANRI,KCODE,GSHOUHOU,MEISYOU,SYUTODATE,TAIYOUYY,SYUTOKIN,KISOKIN,SYOURITU,"
               " SYOUKIKANSTR,SYOUKIKANEND,FUTUSYOUKIN,WARISYOUKIN,SYOUKINKEI,MATUMISYOUKIN)"
               " VALUES (:REC,:KANRI,'1001',:GSHOUHOU,:MEISYOU,:SYUTODATE,:TAIYOUYY,:SYUTOKIN,:KISOKIN,0.0830,"
               " 1,12,:FUTUSYOUKIN,0,:FUTUSYOUKIN,:MATUMISYOUKIN)");
    for (int rec = first; rec <= last; ++rec) {
        char kanri[16];
        // The zero padding makes text order match REC order ("K00000009" sorts before
        // "K00000010"). 16 chars hold "K", 8 digits and the terminator.
        std::snprintf(kanri, sizeof kanri, "K%08d", rec);
        insert.setInt("REC", rec);
        insert.setString("KANRI", kanri);
        insert.setInt("GSHOUHOU", rec % 6 + 1);
        insert.setString("MEISYOU", "空調設備ｶﾞ&<" + std::to_string(rec));
        insert.setDate("SYUTODATE", ymd(2019, 4 + rec % 9, 1 + rec % 28));
        insert.setInt("TAIYOUYY", 2 + rec % 40);
        insert.setCurrency("SYUTOKIN", fb::Currency::fromText(std::to_string(100000 + rec) + ".5"));
        insert.setCurrency("KISOKIN", fb::Currency::fromText(std::to_string(90000 + rec)));
        insert.setCurrency("FUTUSYOUKIN", fb::Currency::fromText(std::to_string(rec * 7)));
        insert.setCurrency("MATUMISYOUKIN", fb::Currency::fromText(std::to_string(50000 + rec)));
        insert.execute();
    }
    transaction.commit();
}

// A generation run as the programs make it: the document spooled to its file (or kept
// whole in memory), saved only when the body was written; counts the assets read.
struct StreamedRun {
    std::optional<EDataExportError> error;
    std::array<std::size_t, 6> rows{};
    int assetsRead = 0;
};

StreamedRun streamedRun(const std::string& file, const std::string& dir, bool spooled) {
    StreamedRun run;
    THojinZeiGenkaDataExport profile(0, file, dir);
    profile.OnAssetRead = [&run] { ++run.assetsRead; };
    TXmlSaveDoc doc("1.0", "Shift_JIS", "");
    if (spooled) {
        // Spooling starts before the system node, so the whole document goes to the temporary
        // file.
        doc.SpoolTo(file);
    }
    profile.SetSystemNode(doc);
    profile.SetBasicNode(doc);
    try {
        profile.SetDataNode(doc);
    } catch (const EDataExportError& e) {
        run.error = e;
        // Returns without saving. The destroyed document leaves no temporary file, as the listings
        // in the tests check.
        return run;
    }
    doc.SaveToFile(file);
    run.rows = profile.WrittenRows();
    return run;
}

TEST_F(DepreciationExport, ALargeRegisterIsWrittenTheSameSpooledAndInMemory) {
    openData();
    account("1001", "器具備品");
    // 6,000 assets: the schedules that are built before the lease schedule and written
    // after it take more than a spool piece.
    addManyAssets(m_dm.IBDatabaseDAT, 1, 6000);
    std::string files[2];
    for (const bool spooled : {false, true}) {
        const std::string file = m_dir.file(spooled ? "spooled.xml" : "memory.xml");
        const StreamedRun run = streamedRun(file, m_dir.path(), spooled);
        ASSERT_FALSE(run.error.has_value()) << run.error->what();
        EXPECT_EQ(run.rows, (std::array<std::size_t, 6>{1000, 1000, 1000, 1000, 1000, 1000}));
        EXPECT_EQ(run.assetsRead, 6000);
        files[spooled ? 1 : 0] = test::readFile(file);
    }
    EXPECT_TRUE(files[0] == files[1]) << "the spooled file differs from the one built in memory";
    EXPECT_GT(files[1].size(), 4u * 1024 * 1024);
    // Besides the two outputs, only the folder's other entries remain ("ini" and the database), so
    // no temporary file is left.
    EXPECT_EQ(test::listDir(m_dir.path()), (std::vector<std::string>{"ini", "memory.xml", "spooled.xml", "vnacc.fdb"}));

    const test::ParsedXml xml = test::ParsedXml::fromFile(m_dir.file("spooled.xml"));
    EXPECT_EQ(xml.validate(test::hj19SchemaPath()), std::vector<std::string>{});
    const std::vector<std::string> forms{"HJK160119", "HJK160219", "HJK160419", "HJK160619", "HJK160719", "HJK160819"};
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const std::string form = "/REPORT/DATA/" + forms[i];
        EXPECT_EQ(xml.count("/REPORT/DATA/*[" + std::to_string(i + 1) + "][self::" + forms[i] + "]"), 1) << form;
        EXPECT_EQ(xml.count(form + "/*[@line]"), 1000) << form;
        EXPECT_EQ(xml.count(form + "/*[1000][@line='1000']"), 1) << form;
    }
    // Rows in control number order: the lease assets are RECs 5, 11, 17, ...
    EXPECT_EQ(xml.text("/REPORT/DATA/HJK160419/LEASE_MEISAI[3]/LEASE_MEISAI_0300"), "空調設備ｶﾞ&amp;&lt;17  ");
    EXPECT_EQ(xml.count("/REPORT/DATA/HJK160419/*[last()][self::LEASE_OTHER]"), 1);
    EXPECT_EQ(xml.count("/REPORT/DATA/HJK160819/*[last()][self::IKKATU_TOUKI]"), 1);
}

// Methods by REC: 6k method 1, 6k + 1 method 2, 6k + 2 method 3, 6k + 3 method 4,
// 6k + 4 method 5, 6k + 5 method 6. Build order: methods 1, 2, 3, 5, 4, 6; the lease
// schedule (method 6) is built last but written third.
TEST_F(DepreciationExport, TheFirstStoppingAssetInBuildOrderStopsTheRunAndNothingIsWritten) {
    openData();
    account("1001", "器具備品");
    addManyAssets(m_dm.IBDatabaseDAT, 1, 6000);
    // assetsRead counts the assets read before the one that stops the run.
    struct Case {
        const char* what;
        std::vector<int> undated;
        int assetsRead; // before the stop
    };
    const Case cases[] = {
        // The lease schedule stops the run only after schedules 4 to 6 were read, although
        // it is written before them.
        {"lease", {605}, 5000 + 100},
        // The lump-sum schedule does not read dates.
        {"lump sum and lease", {603, 605}, 5000 + 100},
        // An asset of a schedule built before the lease schedule stops the run first,
        // whatever the lease schedule holds.
        {"equal instalments and lease", {605, 2000}, 2000 + 333},
        // A small-amount asset without date is outside the period's condition: not read.
        {"small amount and lease", {605, 4000}, 5000 - 1 + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool spooled : {false, true}) {
            m_ui.clear();
            // Every date is reset first so that only the listed RECs lack a date in each case.
            sql("UPDATE KS_SISAN SET SYUTODATE = DATE '2019-05-01'");
            for (const int rec : c.undated) {
                sql("UPDATE KS_SISAN SET SYUTODATE = NULL WHERE REC = " + std::to_string(rec));
            }
            const std::string file = m_dir.file("HJ19.xml");
            test::writeFile(file, "the previous file");
            const StreamedRun run = streamedRun(file, m_dir.path(), spooled);
            ASSERT_TRUE(run.error.has_value());
            EXPECT_EQ(run.error->ErrorCode(), 7);
            EXPECT_EQ(run.assetsRead, c.assetsRead);
            ASSERT_EQ(m_ui.recorded().size(), 1u);
            EXPECT_EQ(m_ui.recorded()[0].message.text, "例外エラー\r取得年月が設定されていません。\r\r");
            EXPECT_EQ(test::readFile(file), "the previous file");
            // Only the previous file and the folder's other entries remain: a stopped spooled run
            // leaves no temporary file.
            EXPECT_EQ(test::listDir(m_dir.path()), (std::vector<std::string>{"HJ19.xml", "ini", "vnacc.fdb"}));
            EXPECT_FALSE(m_dm.IBTransactionDAT.isActive());
            EXPECT_FALSE(m_dm.IBQACC1.isOpen());
            // After a stop, the shared query is closed and no longer in unidirectional mode.
            EXPECT_FALSE(m_dm.IBQACC1.unidirectional());
        }
    }
}

TEST(DepreciationDriver, ElementNames) {
    fb::Database database;
    fb::Transaction transaction(database);
    fb::Query query(database, transaction);
    // The names come from the maker alone; the database is never attached.
    const THojinZeiGenka19DataMake maker({query, transaction, {}});
    const std::vector<std::pair<const char*, const char*>> names{
        {"HJK160119", "TEIGAKU_MEISAI_19"},      {"HJK160219", "TEIRITU_MEISAI_19"}, {"HJK160419", "LEASE_MEISAI"},
        {"HJK160619", "KINTOUSHOUKYAKU_MEISAI"}, {"HJK160719", "SHOUGAKU_MEISAI"},   {"HJK160819", "IKKATU_MEISAI"},
    };
    for (int schedule = 1; schedule <= 6; ++schedule) {
        EXPECT_EQ(maker.FormNodeName(schedule), names[schedule - 1].first);
        EXPECT_EQ(maker.RowNodeName(schedule, 0), names[schedule - 1].second);
    }
    // Index 1 is the summary element, which only schedules 3 and 6 have; schedule 1 gives an empty
    // name. Index 2 and schedules outside 1 to 6 throw std::out_of_range.
    EXPECT_EQ(maker.RowNodeName(3, 1), "LEASE_OTHER");
    EXPECT_EQ(maker.RowNodeName(6, 1), "IKKATU_TOUKI");
    EXPECT_EQ(maker.RowNodeName(1, 1), "");
    EXPECT_THROW(maker.FormNodeName(0), std::out_of_range);
    EXPECT_THROW(maker.FormNodeName(7), std::out_of_range);
    EXPECT_THROW(maker.RowNodeName(1, 2), std::out_of_range);
}

TEST(DepreciationDriver, AssetQueries) {
    using Lines = std::vector<std::string>;
    // The inner join drops assets whose account code has no KAMOKUMST row, which is why code 9999
    // is never exported.
    const std::vector<std::pair<Method, const char*>> methods{{Method::StraightLine, "WHERE KS.GSHOUHOU=1"},
                                                              {Method::DecliningBalance, "WHERE KS.GSHOUHOU=2"},
                                                              {Method::EqualInstalments, "WHERE KS.GSHOUHOU=3"},
                                                              {Method::LumpSum, "WHERE KS.GSHOUHOU=4"},
                                                              {Method::Lease, "WHERE KS.GSHOUHOU=6"}};
    for (const auto& [method, where] : methods) {
        EXPECT_EQ(assetQueryLines(method),
                  (Lines{"SELECT KS.*,K.KNAME FROM KS_SISAN KS", "INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)", where,
                         "ORDER BY KS.KANRI,KS.REC"}));
    }
    // Only the small-amount query adds the inclusive period condition, with the parameters KIKAN1
    // and KIKAN2.
    EXPECT_EQ(assetQueryLines(Method::SmallAmount),
              (Lines{"SELECT KS.*,K.KNAME FROM KS_SISAN KS", "INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)",
                     "WHERE (KS.GSHOUHOU=5)", "AND (KS.SYUTODATE>=:KIKAN1 AND KS.SYUTODATE<=:KIKAN2)",
                     "ORDER BY KS.KANRI,KS.REC"}));
}

} // namespace
} // namespace zeruba::exporting::depreciation
