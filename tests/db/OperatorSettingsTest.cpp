// The operator's settings on the system database: loading and writing back SYSDEF,
// the operator keys, SYSTEMINI rows, the era table, the schema version, the logon
// record and the menu control.

#include "DbTestSupport.h"

#include "config/SystemDef.h"
#include "db/EraTable.h"
#include "db/SysDefRec.h"
#include "fb/DbError.h"

namespace zeruba::db::test {
namespace {

class OperatorSettings : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        // Each test starts with the system database connected through fnAccDefConnected.
        ASSERT_TRUE(m_dm->fnAccDefConnected("", true));
    }
    // The operator code is joined into the SQL text, while the key name is bound as a parameter
    // because the names are Japanese text.
    std::string key(int opCode, const std::string& name) const {
        return sysValue("SELECT STEXT FROM SYSREG WHERE OPCODE=" + std::to_string(opCode) + " AND SCODE=:NAME",
                        {{"NAME", name}});
    }
    // The returned pointer points into SysDefRec.OperatorKeys, so it holds only until that vector
    // changes; null means the key was not loaded.
    const TRegValue* loadedKey(const std::string& name) const {
        for (const TSysRegKey& k : SysDefRec.OperatorKeys) {
            if (k.Key == name) {
                return &k.Value;
            }
        }
        return nullptr;
    }
};

TEST_F(OperatorSettings, ANewOperatorGetsADefaultRowAndKeys) {
    // DataPath is set beforehand so that the check below proves a new operator's load clears it.
    config::SystemDef.DataPath = "/left/over";
    ASSERT_TRUE(m_dm->fnGetSysDef()) << (messages().empty() ? "" : messages()[0]);
    const int op = config::SystemDef.OperatorCode;
    EXPECT_EQ(sysValue("SELECT COUNT(*) FROM SYSDEF WHERE OPCODE=" + std::to_string(op)), "1");
    // A new SYSDEF row gets the defaults 0, 1, 1 and 1 in these four columns.
    EXPECT_EQ(sysValue("SELECT DICSWITCH || ',' || DicTekAuto || ',' || DicTorAuto || ',' || SankakuPlus FROM SYSDEF"),
              "0,1,1,1");
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{{"摘要＿辞書開く区分", "1"},
                                                                                      {"摘要＿連想開く区分", "0"},
                                                                                      {"摘要＿自動開く区分", "1"},
                                                                                      {"摘要＿入力なし区分", "0"},
                                                                                      {"取引先＿辞書開く区分", "1"},
                                                                                      {"取引先＿連想開く区分", "0"},
                                                                                      {"取引先＿自動開く区分", "1"},
                                                                                      {"取引先＿入力なし区分", "0"}}) {
        EXPECT_EQ(key(op, name), value) << name;
    }
    EXPECT_EQ(config::SystemDef.DataPath, "") << "a new operator has no last data folder";
    EXPECT_EQ(SysDefRec.ColHeaderGradColor1, 16777215);
    EXPECT_EQ(SysDefRec.ColHeaderGradColor2, 12303291);
    EXPECT_TRUE(config::SystemDef.DataCheckEnabled) << "the group key defaults to 1";
    // The group key lives under operator code 10000 × 10000 + 9999 = 100009999, and a new one is
    // created with "1".
    EXPECT_EQ(key(10000 * 10000 + 9999, "データ破損チェック区"), "1");
    EXPECT_EQ(key(op, "試算表タイトル"), "合計残高試算表");
    EXPECT_EQ(key(op, "次項目移動区分"), "") << "keys of the other edition are not created";
    // The load also reads the system database version, which is 15 in the fixture's database.
    EXPECT_EQ(SystemDbVersion.Major, 15);
    EXPECT_FALSE(m_dm->IBTransactionDEF.isActive());
    EXPECT_TRUE(messages().empty());
}

TEST_F(OperatorSettings, AnExistingRowFillsTheSharedSettings) {
    const int op = config::SystemDef.OperatorCode;
    sys("INSERT INTO SYSDEF (OPCODE, DataDir, FontName, MFWidth, ColHeaderGradColor1, Reserve2, Reserve4, SSTR) "
        "VALUES (" +
            std::to_string(op) + ", :DIR, :FONT, 1024, 255, 6, 513, 'x')",
        {{"DIR", "/data/会社 A"}, {"FONT", "ＭＳ ゴシック"}});
    // SYSTEMINI row 10 carries the office fields as NAME, JYUSHO and TEL lines in SSTR, plus
    // RESERVE1 3.
    sys("INSERT INTO SYSTEMINI (REC, RESERVE1, RESERVE2, SSTR) VALUES (10, 3, 4, :SSTR)",
        {{"SSTR", "NAME=山田会計事務所\r\nJYUSHO=東京都\r\nTEL=03-0000-0000"}});
    sys("INSERT INTO SYSTEMINI (REC, RESERVE1) VALUES (20, 1)");
    const std::string keySql = "INSERT INTO SYSREG (OPCODE, SCODE, STYPE, STEXT) VALUES (:OP, :KEY, :TYPE, :TEXT)";
    sys(keySql, {{"OP", std::to_string(op)}, {"KEY", "消費税コード印刷区分"}, {"TYPE", "整数"}, {"TEXT", "0"}});
    sys(keySql, {{"OP", std::to_string(op)}, {"KEY", "サーバのデータの場所"}, {"TYPE", "整数"}, {"TEXT", "3"}});
    // A "0" in the group key row 100009999 turns DataCheckEnabled off.
    sys(keySql, {{"OP", "100009999"}, {"KEY", "データ破損チェック区"}, {"TYPE", "整数"}, {"TEXT", "0"}});

    ASSERT_TRUE(m_dm->fnGetSysDef());
    const config::TSystemDef& s = config::SystemDef;
    EXPECT_EQ(s.DataPath, "/data/会社 A");
    EXPECT_EQ(SysDefRec.FontName, "ＭＳ ゴシック");
    EXPECT_EQ(SysDefRec.MFWidth, 1024);
    EXPECT_EQ(SysDefRec.ColHeaderGradColor1, 255);
    EXPECT_EQ(s.Reserve2, 6);
    EXPECT_EQ(s.Reserve4, 513);
    // Reserve4 513 loads both KyoyuDataAuto and UseEraDates as set.
    EXPECT_TRUE(s.KyoyuDataAuto);
    EXPECT_TRUE(s.UseEraDates);
    EXPECT_EQ(SysDefRec.OfficeName, "山田会計事務所");
    EXPECT_EQ(SysDefRec.OfficeAddress, "東京都");
    EXPECT_EQ(SysDefRec.OfficeTel, "03-0000-0000");
    EXPECT_EQ(SysDefRec.OfficeReserve1, 3);
    EXPECT_TRUE(s.UnrestrictedRights);
    EXPECT_FALSE(s.DataCheckEnabled);
    EXPECT_EQ(SysDefRec.ServerDataPlace, 3);
    const TRegValue* taxCode = loadedKey("消費税コード印刷区分");
    ASSERT_NE(taxCode, nullptr);
    EXPECT_EQ(*taxCode, TRegValue(std::int32_t{1})) << "forced to 1 in the standard edition";
    EXPECT_EQ(sysValue("SELECT COUNT(*) FROM SYSDEF"), "1") << "no second row";
}

TEST_F(OperatorSettings, WrittenBackSettingsReadBackTheSame) {
    ASSERT_TRUE(m_dm->fnGetSysDef());
    config::SystemDef.DataPath = "/data/it's \"quoted\"";
    config::SystemDef.UseEraDates = true;
    config::SystemDef.KyoyuDataAuto = false;
    SysDefRec.PrinterName = "プリンタ１";
    SysDefRec.MFLeft = -8;
    for (TSysRegKey& k : SysDefRec.OperatorKeys) {
        if (k.Key == "試算表タイトル") {
            k.Value = std::string("試算表（月次）");
        }
    }
    ASSERT_TRUE(m_dm->fnPutSysDef());
    EXPECT_EQ(sysValue("SELECT DataDir FROM SYSDEF"), "/data/it's \"quoted\"");
    // Written back with KyoyuDataAuto cleared and UseEraDates set, Reserve4 becomes 512.
    EXPECT_EQ(sysValue("SELECT Reserve4 FROM SYSDEF"), "512");
    // The shared settings are cleared and only the operator and group are restored, so every value
    // checked next comes from the database.
    resetProcessState();
    config::SystemDef.OperatorCode = 100010001;
    config::SystemDef.GroupId = 10000;
    ASSERT_TRUE(m_dm->fnGetSysDef());
    EXPECT_EQ(config::SystemDef.DataPath, "/data/it's \"quoted\"");
    EXPECT_TRUE(config::SystemDef.UseEraDates);
    EXPECT_EQ(SysDefRec.PrinterName, "プリンタ１");
    EXPECT_EQ(SysDefRec.MFLeft, -8);
    EXPECT_EQ(key(100010001, "試算表タイトル"), "試算表（月次）");
    EXPECT_TRUE(messages().empty());
}

TEST_F(OperatorSettings, SystemIniRowsAreZeroUnlessExactlyOneExists) {
    // Row 30 does not exist, so the read still succeeds but zeroes RESERVE1 and empties SSTR.
    TSysIniRec rec;
    rec.REC = 30;
    rec.RESERVE1 = 9;
    rec.SSTR = "stale";
    EXPECT_TRUE(m_dm->GetSysIni(rec));
    EXPECT_EQ(rec.RESERVE1, 0);
    EXPECT_EQ(rec.SSTR, "");
    rec.RESERVE1 = 1;
    rec.RESERVE5 = 5;
    rec.SSTR = "一行目";
    ASSERT_TRUE(m_dm->SetSysIni(rec));
    rec.RESERVE1 = 2;
    // The second SetSysIni updates the same row: one row remains, with RESERVE1 2 while RESERVE5
    // and SSTR keep their values.
    ASSERT_TRUE(m_dm->SetSysIni(rec));
    TSysIniRec read;
    read.REC = 30;
    ASSERT_TRUE(m_dm->GetSysIni(read));
    EXPECT_EQ(read.RESERVE1, 2);
    EXPECT_EQ(read.RESERVE5, 5);
    EXPECT_EQ(read.SSTR, "一行目");
    EXPECT_EQ(sysValue("SELECT COUNT(*) FROM SYSTEMINI WHERE REC=30"), "1");
}

TEST_F(OperatorSettings, AFailingSystemIniReadIsReportedAloneAndRaisedInsideACallersTransaction) {
    // The data database stands in for a system database without the table.
    reattach(m_dm->IBDatabaseDEF, dataDbFile());
    TSysIniRec rec;
    rec.REC = 10;
    m_dm->IBTransactionDEF.start();
    // Inside a caller's transaction the failure is thrown without a message, and the transaction
    // stays active for the caller to roll back.
    EXPECT_THROW(m_dm->GetSysIni(rec), fb::DbError);
    EXPECT_TRUE(m_dm->IBTransactionDEF.isActive());
    EXPECT_TRUE(messages().empty());
    m_dm->IBTransactionDEF.rollback();
    // Outside a transaction the same failure returns false and shows one message.
    EXPECT_FALSE(m_dm->GetSysIni(rec));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(
        messages()[0].starts_with("システム情報の取得に失敗しました。\rアプリケーションを終了します。\r\r[詳細情報]"));
    // The same missing tables fail the whole load, which is reported once more.
    EXPECT_FALSE(m_dm->fnGetSysDef());
    // The failed fnGetSysDef writes its own line to ErrFbAccess.txt, naming the method.
    EXPECT_TRUE(logLines("ErrFbAccess.txt").at(1).starts_with("Error=TDM.fnGetSysDef ["));
}

TEST_F(OperatorSettings, EraTableComesFromTheDatabaseNewestFirstElseBuiltIn) {
    sys("INSERT INTO GENGO (GNAME, GSIGN, STARTDATE, YEAROFFSET) VALUES (:NAME, 'F', '2100-01-01', 2100)",
        {{"NAME", "未来"}});
    GengoArray.clear();
    m_dm->LoadEraTable();
    // The database row comes first and the five built-in eras follow it in their own order, giving
    // six entries.
    ASSERT_EQ(GengoArray.size(), 6u);
    EXPECT_EQ(GengoArray[0], (TGengoRec{"未来", "F", fb::Date::fromYmd(2100, 1, 1), 2100}));
    EXPECT_EQ(GengoArray[1], BuiltInEraTable()[0]);
    EXPECT_EQ(std::vector<TGengoRec>(GengoArray.begin() + 1, GengoArray.end()), BuiltInEraTable());

    sys("DELETE FROM GENGO");
    GengoArray.clear();
    m_dm->LoadEraTable();
    EXPECT_EQ(GengoArray, BuiltInEraTable()) << "an empty table";
    EXPECT_EQ(GengoArray.size(), 5u);
    // The built-in table ends with the era starting 1868-09-08 with year offset 1868.
    EXPECT_EQ(GengoArray[4], (TGengoRec{"明治", "M", fb::Date::fromYmd(1868, 9, 8), 1868}));

    reattach(m_dm->IBDatabaseDEF, dataDbFile());
    GengoArray.clear();
    m_dm->LoadEraTable();
    // An unreadable table falls back to the built-in eras without a message or an open
    // transaction.
    EXPECT_EQ(GengoArray, BuiltInEraTable()) << "an unreadable table";
    EXPECT_TRUE(messages().empty()) << "errors are swallowed";
    EXPECT_FALSE(m_dm->IBTransactionDEF.isActive());
}

TEST_F(OperatorSettings, SystemVersionIsTheHighestRowOrZero) {
    sys("INSERT INTO VERSION (MAJOR, MINOR1, MINOR2) VALUES (15, 2, 1)");
    m_dm->GetSystemDbVersion();
    EXPECT_EQ(SystemDbVersion.Major, 15);
    EXPECT_EQ(SystemDbVersion.Minor, 2);
    EXPECT_EQ(SystemDbVersion.Revision, 1);
    reattach(m_dm->IBDatabaseDEF, dataDbFile());
    // When the VERSION table cannot be read, the version is set to zeros instead of keeping
    // 15.2.1.
    m_dm->GetSystemDbVersion();
    EXPECT_EQ(SystemDbVersion.Major, 0);
    EXPECT_EQ(SystemDbVersion.Minor, 0);
    EXPECT_FALSE(m_dm->IBTransactionDEF.isActive());
}

TEST_F(OperatorSettings, TheLogonRecordOfTheOperatorIsDeleted) {
    sys("INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, LOGINCODE) VALUES (100010001, 10000, 1)");
    sys("INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, LOGINCODE) VALUES (100010002, 10000, 2)");
    // Only the current operator's row, 100010001, is deleted; on failure one message is shown.
    m_dm->DeleteLogonInfo();
    EXPECT_EQ(sysValue("SELECT LIST(OPCODE) FROM LOGONUSERLIST"), "100010002");
    reattach(m_dm->IBDatabaseDEF, dataDbFile());
    m_dm->DeleteLogonInfo();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].starts_with("ログイン情報の削除に失敗しました。"));
}

TEST_F(OperatorSettings, MenuControlFollowsTheJobLevel) {
    config::SystemDef.JobLevel = 3;
    // With no JOBCONTROL2 rows for level 3, every procedure and option is allowed.
    EXPECT_TRUE(m_dm->SetJobControl("P100", "")) << "no control rows for the level";
    sys("INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (3, 'P100', 'PRINT,EXPORT')");
    EXPECT_TRUE(m_dm->SetJobControl("P100", ""));
    EXPECT_TRUE(m_dm->SetJobControl("P100", "EXPORT"));
    // Once level 3 has rows, an option missing from PROC_OPTION is refused, and so is a procedure
    // without a row of its own.
    EXPECT_FALSE(m_dm->SetJobControl("P100", "DELETE"));
    EXPECT_FALSE(m_dm->SetJobControl("P200", ""));
    EXPECT_FALSE(m_dm->IBTransactionDEF.isActive());
    EXPECT_TRUE(messages().empty());
}

} // namespace
} // namespace zeruba::db::test
