// Operations of the database module on the opened data: version, existence of tables and
// columns, total names, system accounts, the operator's usual branch, journal counts,
// the operator list, and the small rules around them.

#include "DbTestSupport.h"

#include "config/SystemDef.h"
#include "db/AccInfo.h"
#include "fb/DbError.h"

namespace zeruba::db::test {
namespace {

class OpenedData : public DbFixture {
protected:
    // Each test starts with the data database connected through fnAccDatConnected with empty
    // arguments, and with the shared AccInf cleared and given DATATYPE 1 and CODETYPE 1; TearDown
    // clears AccInf again before the base fixture, so no values reach the next test.
    void SetUp() override {
        DbFixture::SetUp();
        ASSERT_TRUE(m_dm->fnAccDatConnected("", "", false));
        AccInf = TACCINF{};
        AccInf.DATATYPE = 1;
        AccInf.CODETYPE = 1;
    }
    void TearDown() override {
        AccInf = TACCINF{};
        DbFixture::TearDown();
    }
};

TEST_F(OpenedData, DataVersionIsRowOneOrZero) {
    std::string text = "stale";
    // An empty ACCVERSION table gives "0.0.0" and overwrites the caller's string, so "stale" never
    // survives the call.
    m_dm->fnGetDataBaseVer(text);
    EXPECT_EQ(text, "0.0.0");
    // A row with REC 2 and MAJOR 99 still reads as "0.0.0", which shows that no other row takes
    // the place of the missing REC 1.
    dat("INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2) VALUES (2, 99, 0, 0)");
    m_dm->fnGetDataBaseVer(text);
    EXPECT_EQ(text, "0.0.0") << "only row REC 1 counts";
    dat("INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2) VALUES (1, 12, 0, 3)");
    // The version is read in a transaction of its own: a caller's open one is committed.
    m_dm->IBTransactionDAT.start();
    // The caller's transaction holds an uncommitted OPINF row; after the read the transaction is
    // inactive and the row is still counted, so it was committed rather than rolled back.
    m_dm->IBQACC1.add("INSERT INTO OPINF (OPCODE) VALUES (5)");
    m_dm->IBQACC1.execute();
    m_dm->fnGetDataBaseVer(text);
    // MAJOR 12, MINOR1 0 and MINOR2 3 are joined with dots as "12.0.3".
    EXPECT_EQ(text, "12.0.3");
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
    EXPECT_EQ(datValue("SELECT COUNT(*) FROM OPINF"), "1");
    EXPECT_TRUE(messages().empty());
}

TEST_F(OpenedData, OptionalTablesAndColumnsAreLookedUpByName) {
    // The fixture builds current data, which has the TUSIN_ID table and the READ_ONLY column;
    // unknown names give false without a message.
    EXPECT_TRUE(m_dm->fnExistence_Table("TUSIN_ID"));
    EXPECT_TRUE(m_dm->fnExistence_Field("ACCDEF1", "READ_ONLY"));
    EXPECT_FALSE(m_dm->fnExistence_Field("ACCDEF1", "NO_SUCH_COLUMN"));
    EXPECT_FALSE(m_dm->fnExistence_Table("NO_SUCH_TABLE"));
    // Data of an older version lacks the later columns and table.
    const std::string old = m_temp.path() + "/data/0009";
    // Passing false to createDataDb builds data in the older layout; the checks below show that it
    // lacks TUSIN_ID and READ_ONLY but keeps SITEN.
    createDataDb(old, false);
    ASSERT_TRUE(m_dm->fnAccDatConnected("", old, false));
    EXPECT_FALSE(m_dm->fnExistence_Table("TUSIN_ID"));
    EXPECT_FALSE(m_dm->fnExistence_Field("ACCDEF1", "READ_ONLY"));
    EXPECT_TRUE(m_dm->fnExistence_Field("ACCDEF1", "SITEN"));
    EXPECT_TRUE(messages().empty());
    // After disconnecting, the lookup cannot run: it returns false and shows one failure message
    // instead of throwing.
    m_dm->AccDatDisconnect("", false, false);
    EXPECT_FALSE(m_dm->fnExistence_Table("ACCREG"));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].starts_with("テーブルの存在情報の取得に失敗しました。"));
}

TEST_F(OpenedData, TotalNamesTakeOnlyAPlainColumnName) {
    dat("INSERT INTO ACCTOTALNAME (KGROUP, PLUSNAME) VALUES ('5880', :NAME)", {{"NAME", "売上総利益"}});
    EXPECT_EQ(m_dm->fnGetAccTotalName("5880", "PLUSNAME"), "売上総利益");
    // An unknown group gives an empty name and no message.
    EXPECT_EQ(m_dm->fnGetAccTotalName("9999", "PLUSNAME"), "");
    EXPECT_TRUE(messages().empty());
    // The refused values are an SQL fragment, a list, an empty name, a name starting with a digit,
    // a quoted name and a 32-letter name; m_ui.clear() empties the recorded messages so that each
    // value must produce exactly one message of its own.
    for (const char* column : {"PLUSNAME FROM ACCTOTALNAME --", "KGROUP,PLUSNAME", "", "1PLUSNAME", "\"PLUSNAME\"",
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF"}) {
        m_ui.clear();
        EXPECT_EQ(m_dm->fnGetAccTotalName("5880", column), "") << column;
        ASSERT_EQ(messages().size(), 1u) << column;
        EXPECT_TRUE(messages()[0].starts_with("集計名称の取得に失敗しました。")) << column;
    }
    // The query text left in IBQACC1 must hold no comment marker, so none of the refused values
    // was put into a statement.
    EXPECT_FALSE(m_dm->IBQACC1.text().find("--") != std::string::npos) << "a refused name never reaches SQL";
}

TEST_F(OpenedData, SystemAccountsAndUserCodes) {
    // The two rows link the name to code 100 through ACCDEF2, and KAMOKUMST gives that code the
    // user code U-100.
    dat("INSERT INTO KAMOKUMST (KCODE, KNAME, USERCODE) VALUES ('100', :NAME, 'U-100')", {{"NAME", "現金"}});
    dat("INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES (:NAME, '100')", {{"NAME", "現金"}});
    std::string code = "x";
    std::string user = "y";
    m_dm->SetSystemCode("現金", code, user);
    EXPECT_EQ(code, "100");
    EXPECT_EQ(user, "U-100");
    // An unknown name clears both outputs rather than leaving "x" and "y" in place.
    m_dm->SetSystemCode("諸口", code, user);
    EXPECT_EQ(code, "");
    EXPECT_EQ(user, "");
    EXPECT_EQ(m_dm->GetUserCode("100"), "U-100");
    // GetUserCode gives an empty string for an empty code and for a code that has no row.
    EXPECT_EQ(m_dm->GetUserCode(""), "");
    EXPECT_EQ(m_dm->GetUserCode("999"), "");
    // The system database stands in for data without the system account table.
    reattach(m_dm->IBDatabaseDAT, systemDbFile());
    // Against the system database the statement fails: DbError is thrown, nothing is shown, the
    // second line of ErrFbAccess.txt names the method with codes 335544569 and -204, and no
    // transaction is left open.
    EXPECT_THROW(m_dm->SetSystemCode("現金", code, user), fb::DbError);
    EXPECT_TRUE(messages().empty()) << "reported without a message: the log only";
    EXPECT_TRUE(logLines("ErrFbAccess.txt").at(1).starts_with("Error=TDM.SetSystemCode [335544569] (-204) "));
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
}

TEST_F(OpenedData, TheUsualBranchFollowsRightsAndDataKind) {
    dat("INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, :NAME)", {{"NAME", "株式会社ゼルバ"}});
    const std::string branch =
        "INSERT INTO SISETUMST (SCODE, SNAME, MB_JIGYOU, XSTR) VALUES (:CODE, :NAME, :KIND, :XSTR)";
    dat(branch, {{"CODE", "00"}, {"NAME", "本部"}, {"KIND", "2"}, {"XSTR", "COLOR=255"}});
    dat(branch, {{"CODE", "01"}, {"NAME", "本店"}, {"KIND", "3"}, {"XSTR", "NAME=a\r\ncolor=65280"}});
    dat(branch, {{"CODE", "02"}, {"NAME", "支店"}, {"KIND", "4"}, {"XSTR", ""}});
    dat("INSERT INTO OPDEFSISETU (OPCODE, SCODE) VALUES (100010001, '02')");
    std::string name;

    config::SystemDef.JobLevel = 9; // unrestricted
    AccInf.SITEN = 0;
    // With SITEN 0 the data uses no branches, so the name is SHOUGOU from ACCDEF1 row 1, the code
    // is a single blank, the kind is 1 and the colour is 16756608, the same value GetXstrValue
    // falls back to for COLOR.
    m_dm->GetOpeDefSisetu(name);
    EXPECT_EQ(name, "株式会社ゼルバ");
    EXPECT_EQ(m_dm->CurrentBranchCode, " ");
    EXPECT_EQ(m_dm->CurrentBranchKind, 1);
    EXPECT_EQ(m_dm->CurrentBranchColor, 16756608);

    AccInf.SITEN = 1;
    // With branches in use, the unrestricted operator gets facility 00, and its XSTR "COLOR=255"
    // sets the colour to 255.
    m_dm->GetOpeDefSisetu(name);
    EXPECT_EQ(name, "本部");
    EXPECT_EQ(m_dm->CurrentBranchColor, 255);

    config::SystemDef.JobLevel = 1; // restricted: the operator's own branch
    // A restricted operator gets the branch from OPDEFSISETU, here 02; its empty XSTR gives the
    // fallback colour.
    m_dm->GetOpeDefSisetu(name);
    EXPECT_EQ(name, "支店");
    EXPECT_EQ(m_dm->CurrentBranchCode, "02");
    EXPECT_EQ(m_dm->CurrentBranchColor, 16756608);

    AccInf.DATATYPE = 3; // medical-facility data
    config::SystemDef.OfficeStaff = true;
    // Medical data with an office-staff operator takes the lowest code other than 00, here 01, and
    // reads "color=65280" from the second line of its XSTR even though the key is lower case.
    m_dm->GetOpeDefSisetu(name);
    EXPECT_EQ(name, "本店") << "the lowest branch other than 00";
    EXPECT_EQ(m_dm->CurrentBranchKind, 3);
    EXPECT_EQ(m_dm->CurrentBranchColor, 65280);

    config::SystemDef.OfficeStaff = false;
    dat("DELETE FROM OPDEFSISETU");
    // With the OPDEFSISETU row deleted, the non-office operator falls back to facility 00.
    m_dm->GetOpeDefSisetu(name);
    EXPECT_EQ(name, "本部") << "no usual branch: the facility 00";
    EXPECT_TRUE(messages().empty());

    AccInf.SITEN = 0;
    config::SystemDef.UnrestrictedRights = true;
    // With SITEN 0 but medical data, the call reports one failure message with a detail section
    // and leaves no transaction open.
    m_dm->GetOpeDefSisetu(name);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "通常使用するデータ（本・支店）の取得に失敗しました。\r\r[詳細情報]\r"
                             "このデータは医療法人データですが、施設管理がおこなわれていません。\r"
                             "データが損傷している可能性があります。");
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
}

TEST_F(OpenedData, JournalCountsPerBranchAndInTotal) {
    // Per-branch valid counts come from SISETUMST.SIWAKECOUNT: branch 01 gives 10, and a single
    // blank sums all branches, 10 + 5 = 15.
    dat("INSERT INTO SISETUMST (SCODE, SIWAKECOUNT) VALUES ('01', 10)");
    dat("INSERT INTO SISETUMST (SCODE, SIWAKECOUNT) VALUES ('02', 5)");
    dat("INSERT INTO SIWAKE (REC, TAISHAKU, DELFLG, SCODE) VALUES (1, 1, 1, '01')");
    dat("INSERT INTO SIWAKE (REC, TAISHAKU, DELFLG, SCODE) VALUES (1, 2, 1, '01')");
    dat("INSERT INTO SIWAKE (REC, TAISHAKU, DELFLG, SCODE) VALUES (2, 1, 2, '02')");
    // REC 1 has two flagged rows, REC 2 has one and REC 3 has DELFLG 0, so the changed count is 1
    // for branch 02 and 2 over all branches: REC 1 counts once and REC 3 not at all.
    dat("INSERT INTO SIWAKE (REC, TAISHAKU, DELFLG, SCODE) VALUES (3, 1, 0, '02')");
    EXPECT_EQ(m_dm->GetYukouSiwakeCount("01"), 10);
    EXPECT_EQ(m_dm->GetYukouSiwakeCount(" "), 15);
    EXPECT_EQ(m_dm->GetUpDelSiwakeCount("02"), 1);
    EXPECT_EQ(m_dm->GetUpDelSiwakeCount(""), 2);
    int valid = 0;
    int changed = 0;
    // GetSiwakeCount fills both pointers and returns their sum, 15 + 2 = 17.
    EXPECT_EQ(m_dm->GetSiwakeCount("", &valid, &changed), 17);
    EXPECT_EQ(valid, 15);
    EXPECT_EQ(changed, 2);
    // A branch code without a row gives 0 rather than an error.
    EXPECT_EQ(m_dm->GetYukouSiwakeCount("77"), 0);
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
}

TEST_F(OpenedData, TheOperatorListIsEmptied) {
    dat("INSERT INTO OPINF (OPCODE) VALUES (1)");
    dat("INSERT INTO OPINF (OPCODE) VALUES (2)");
    // ClearOpInf removes every OPINF row, whatever the operator code.
    m_dm->ClearOpInf();
    EXPECT_EQ(datValue("SELECT COUNT(*) FROM OPINF"), "0");
}

// Each case names the EditionKind and SystemMode set before a TDM is built, together with the
// expected CloudShareEnabled result.
struct RuleCase {
    const char* name;
    std::uint8_t edition;
    std::uint8_t mode;
    bool cloud;
    friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

class CloudShareRule : public ::testing::TestWithParam<RuleCase> {
protected:
    void TearDown() override { resetProcessState(); }
};

TEST_P(CloudShareRule, DependsOnEditionAndMode) {
    // Process state is reset before the settings are made, so values from earlier tests cannot
    // reach the TDM built here.
    resetProcessState();
    config::EditionKind = GetParam().edition;
    config::SystemMode = GetParam().mode;
    TDM dm;
    EXPECT_EQ(dm.CloudShareEnabled(false), GetParam().cloud);
    // The argument makes no difference in any of the cases: true and false give the same result.
    EXPECT_EQ(dm.CloudShareEnabled(true), GetParam().cloud);
}

// Sharing is on for edition 0 in modes 0 and 1, and off in mode 2 and in edition 1.
INSTANTIATE_TEST_SUITE_P(Cases, CloudShareRule,
                         ::testing::Values(RuleCase{"standard_stand_alone", 0, 0, true},
                                           RuleCase{"standard_client_server", 0, 1, true},
                                           RuleCase{"standard_mode_2", 0, 2, false}, RuleCase{"merivald", 1, 0, false}),
                         [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(OperatorRights, UnrestrictedByRightsOfficeOrJobLevel) {
    resetProcessState();
    TDM dm;
    // With the settings left by resetProcessState, the operator is restricted; each of JobLevel 9,
    // OfficeStaff and UnrestrictedRights then lifts the restriction in turn.
    EXPECT_FALSE(dm.IsUnrestrictedOperator());
    config::SystemDef.JobLevel = 9;
    EXPECT_TRUE(dm.IsUnrestrictedOperator());
    config::SystemDef.JobLevel = 8;
    config::SystemDef.OfficeStaff = true;
    EXPECT_TRUE(dm.IsUnrestrictedOperator());
    config::SystemDef.OfficeStaff = false;
    config::SystemDef.UnrestrictedRights = true;
    EXPECT_TRUE(dm.IsUnrestrictedOperator());
    // IsReadOnlyData is true for READ_ONLY 1 and false for 2.
    AccInf.READ_ONLY = 1;
    EXPECT_TRUE(dm.IsReadOnlyData());
    AccInf.READ_ONLY = 2;
    EXPECT_FALSE(dm.IsReadOnlyData());
    // This test has no fixture, so it clears AccInf and the process state itself before the next
    // test runs.
    AccInf = TACCINF{};
    resetProcessState();
}

struct XstrCase {
    const char* text;
    const char* key;
    TRegValue value;
    friend void PrintTo(const XstrCase& c, std::ostream* os) { *os << c.key; }
};

class XstrValue : public ::testing::TestWithParam<XstrCase> {};

TEST_P(XstrValue, ReadsNamedLines) {
    // COLOR lines give a number and fall back to 16756608 when the value is empty, not a number or
    // 0, or when the text is empty; keys match regardless of case, lines may end in CRLF or LF,
    // other keys give text, and a missing key gives an empty string.
    EXPECT_EQ(GetXstrValue(GetParam().text, GetParam().key), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, XstrValue,
                         ::testing::Values(XstrCase{"COLOR=255", "color", std::int32_t{255}},
                                           XstrCase{"A=1\r\nColor=12\r\n", "COLOR", std::int32_t{12}},
                                           XstrCase{"COLOR=", "COLOR", std::int32_t{16756608}},
                                           XstrCase{"COLOR=red", "COLOR", std::int32_t{16756608}},
                                           XstrCase{"COLOR=0", "COLOR", std::int32_t{16756608}},
                                           XstrCase{"", "COLOR", std::int32_t{16756608}},
                                           XstrCase{"NAME=本店\nTEL=03", "name", std::string("本店")},
                                           XstrCase{"NAME=本店", "TEL", std::string()}));

} // namespace
} // namespace zeruba::db::test
