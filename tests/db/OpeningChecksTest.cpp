// The checks a data set passes before it is used: the data password dialog, the right on
// the data, the rights on all branches, and their order.

#include "DbTestSupport.h"

#include "config/SystemDef.h"
#include "db/AccInfo.h"
#include "db/OpeningChecks.h"

namespace zeruba::db::test {
namespace {

// This is the operator code written into every OPLICENSE and OPDEFSISETU row below.
constexpr std::int32_t kOperator = 100010001;

class OpeningChecks : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        ASSERT_TRUE(m_dm->fnAccDatConnected("", "", false));
        AccInf = TACCINF{};
        AccInf.DATATYPE = 1;
        AccInf.CODETYPE = 1;
        // JobLevel 1 makes the operator restricted, so the rights checks read the licence rows
        // unless a test lifts the restriction.
        config::SystemDef.JobLevel = 1;
    }
    void TearDown() override {
        AccInf = TACCINF{};
        DbFixture::TearDown();
    }
    // Three branches and the whole company (blank code); the operator is licensed for
    // the branches given.
    void branchesWithLicences(std::initializer_list<const char*> licensed) {
        for (const char* code : {"", "00", "01", "02"}) {
            dat("INSERT INTO SISETUMST (SCODE, SNAME) VALUES (:S, 'x')", {{"S", code}});
        }
        for (const char* code : licensed) {
            // Licences are written only for operator 100010001, which is the operator the checks
            // run for.
            dat("INSERT INTO OPLICENSE (OPCODE, SCODE) VALUES (100010001, :S)", {{"S", code}});
        }
    }
    // Only Text requests are password dialogs; other recorded requests, such as messages, are left
    // out so that the count matches the dialogs shown.
    std::vector<platform::RecordedRequest> passwordRequests() const {
        std::vector<platform::RecordedRequest> asked;
        for (const platform::RecordedRequest& r : m_ui.recorded()) {
            if (r.type == platform::RecordedRequest::Type::Text) {
                asked.push_back(r);
            }
        }
        return asked;
    }
};

struct PasswordCase {
    const char* name;
    const char* dataPassword;
    // The answers are consumed in order; "<cancel>" cancels the dialog.
    std::vector<std::string> answers;
    bool accepted;
    std::size_t asked; // dialogs shown
    friend void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }
};

class DataPassword : public OpeningChecks, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(DataPassword, AsksUpToThreeTimes) {
    const PasswordCase& c = GetParam();
    AccInf.dataPassword = c.dataPassword;
    m_ui.setAnswers(c.answers);
    // Every dialog is the same apart from its prompt: the first try is black and each later try is
    // red with a different text.
    EXPECT_EQ(m_dm->CheckDataPassword(), c.accepted);
    const auto asked = passwordRequests();
    ASSERT_EQ(asked.size(), c.asked);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const platform::InputRequest& r = asked[i].input;
        EXPECT_EQ(r.kind, platform::InputKind::Password);
        EXPECT_EQ(r.caption, "パスワードの確認");
        EXPECT_EQ(r.maxLength, 8);
        EXPECT_EQ(r.inputMethod, platform::InputMethod::Off);
        EXPECT_TRUE(r.required);
        EXPECT_EQ(r.initial, "") << "each try starts empty";
        EXPECT_EQ(r.hint, "パスワード(英数字8文字以内)を入力し、[OK]ボタンを押して下さい。"
                          "3回続けて失敗すると「データ選択」画面に戻ります。");
        EXPECT_EQ(r.prompt, i == 0 ? "パスワードを入力して下さい。" : "正しいパスワードを入力して下さい。");
        EXPECT_EQ(r.promptColor, i == 0 ? platform::kColorBlack : platform::kColorRed);
    }
}

// With no data password nothing is asked; blanks of either width are trimmed from the ends but
// kept inside; letter case matters; a cancel stops at once; after three wrong answers the result
// is false even though a right fourth answer is waiting; and a blank-only entry uses no try.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataPassword,
    ::testing::Values(PasswordCase{"none_set", "", {"anything"}, true, 0},
                      PasswordCase{"right", "Aoba2020", {"Aoba2020"}, true, 1},
                      PasswordCase{"right_at_third_try", "Aoba2020", {"x", "y", "Aoba2020"}, true, 3},
                      PasswordCase{"three_wrong", "Aoba2020", {"x", "y", "z", "Aoba2020"}, false, 3},
                      PasswordCase{"full_and_half_width_blanks", "Aoba2020", {"\u3000 Aoba2020\u3000"}, true, 1},
                      PasswordCase{"blank_inside_kept", "Aoba2020", {"Aoba 2020", "<cancel>"}, false, 2},
                      PasswordCase{"letter_case", "Aoba2020", {"aoba2020", "AOBA2020", "aOBA2020"}, false, 3},
                      PasswordCase{"cancelled", "Aoba2020", {"<cancel>", "Aoba2020"}, false, 1},
                      PasswordCase{"blank_entry_refused_then_right", "Aoba2020", {"\u3000", "Aoba2020"}, true, 1}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

TEST_F(OpeningChecks, BlankEntryKeepsTheDialogOpen) {
    AccInf.dataPassword = "Aoba2020";
    // The blank entry shows exactly one message and leaves the same dialog open, so the right
    // answer after it still passes on the first dialog.
    m_ui.setAnswers({" ", "Aoba2020"});
    EXPECT_TRUE(m_dm->CheckDataPassword());
    EXPECT_EQ(messages(), std::vector<std::string>{"入力してから[OK]ボタンを押して下さい。"});
}

TEST_F(OpeningChecks, DataRightNeedsAUsualBranchWithALicence) {
    // The right needs an OPDEFSISETU row of the operator plus a licence of that same operator for
    // any branch; the licence for 01 is enough even though the usual branch is blank.
    EXPECT_FALSE(m_dm->fnGetExistsOpeDefSisetu());
    dat("INSERT INTO OPDEFSISETU (OPCODE, SCODE) VALUES (100010001, '')");
    EXPECT_FALSE(m_dm->fnGetExistsOpeDefSisetu()) << "a usual branch without any licence";
    dat("INSERT INTO OPLICENSE (OPCODE, SCODE) VALUES (100010002, '')");
    EXPECT_FALSE(m_dm->fnGetExistsOpeDefSisetu()) << "another operator's licence";
    dat("INSERT INTO OPLICENSE (OPCODE, SCODE) VALUES (100010001, '01')");
    EXPECT_TRUE(m_dm->fnGetExistsOpeDefSisetu());
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
}

TEST_F(OpeningChecks, UnrestrictedOperatorsPassWithoutRows) {
    branchesWithLicences({});
    AccInf.SITEN = 1;
    // Kind 0 is JobLevel 9, kind 1 is office staff and kind 2 is unrestricted rights; each passes
    // both checks without a single licence row.
    for (int kind = 0; kind < 3; ++kind) {
        config::SystemDef.JobLevel = kind == 0 ? 9 : 1;
        config::SystemDef.OfficeStaff = kind == 1;
        config::SystemDef.UnrestrictedRights = kind == 2;
        SCOPED_TRACE(kind);
        EXPECT_TRUE(m_dm->fnGetExistsOpeDefSisetu());
        EXPECT_TRUE(m_dm->HasAllBranchRights(kOperator));
    }
    // Without a data database: no read for the right, none for data without branches.
    reattach(m_dm->IBDatabaseDAT, systemDbFile());
    // The loop leaves UnrestrictedRights set; with it and SITEN 0, both checks pass on the system
    // database without reading anything that would fail.
    AccInf.SITEN = 0;
    EXPECT_TRUE(m_dm->fnGetExistsOpeDefSisetu());
    EXPECT_TRUE(m_dm->HasAllBranchRights(kOperator));
    EXPECT_TRUE(messages().empty());
}

struct BranchCase {
    const char* name;
    int dataType;
    std::int32_t siten;
    std::vector<const char*> licensed;
    bool all;
    friend void PrintTo(const BranchCase& c, std::ostream* os) { *os << c.name; }
};

class BranchRights : public OpeningChecks, public ::testing::WithParamInterface<BranchCase> {};

// Every branch with a non-blank code needs a licence: a blank licence is neither counted nor
// needed, and in medical data a missing licence for 00 also refuses.
TEST_P(BranchRights, EveryNonBlankBranchNeedsALicence) {
    const BranchCase& c = GetParam();
    for (const char* code : {"", "00", "01", "02"}) {
        dat("INSERT INTO SISETUMST (SCODE, SNAME) VALUES (:S, 'x')", {{"S", code}});
    }
    for (const char* code : c.licensed) {
        dat("INSERT INTO OPLICENSE (OPCODE, SCODE) VALUES (100010001, :S)", {{"S", code}});
    }
    AccInf.DATATYPE = c.dataType;
    AccInf.SITEN = c.siten;
    EXPECT_EQ(m_dm->HasAllBranchRights(kOperator), c.all);
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
}

// With SITEN 0 no licence is needed; with SITEN 1, missing 02 or, in medical data, missing 00
// gives false.
INSTANTIATE_TEST_SUITE_P(Cases, BranchRights,
                         ::testing::Values(BranchCase{"no_branches_used", 1, 0, {}, true},
                                           BranchCase{"all_three", 1, 1, {"00", "01", "02"}, true},
                                           BranchCase{"blank_licence_not_counted", 1, 1, {"", "00", "01", "02"}, true},
                                           BranchCase{"one_short", 1, 1, {"00", "01"}, false},
                                           BranchCase{"one_short_with_blank_licence", 1, 1, {"", "00", "01"}, false},
                                           BranchCase{"medical_all", kDataTypeMedical, 1, {"00", "01", "02"}, true},
                                           BranchCase{"medical_one_short", kDataTypeMedical, 1, {"01", "02"}, false}),
                         [](const ::testing::TestParamInfo<BranchCase>& info) { return std::string(info.param.name); });

TEST_F(OpeningChecks, BranchCountFailureIsReportedAndRaised) {
    AccInf.SITEN = 1;
    // The system database has no branch table, so counting branches fails: one message is shown
    // and the exception still reaches the caller.
    reattach(m_dm->IBDatabaseDAT, systemDbFile());
    EXPECT_ANY_THROW(m_dm->HasAllBranchRights(kOperator));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].starts_with("支店リストの取得に失敗しました。")) << messages()[0];
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
}

TEST_F(OpeningChecks, DataRightFailureIsReportedAsFalse) {
    // The same kind of failure in the data-right check shows one message and returns false instead
    // of throwing.
    reattach(m_dm->IBDatabaseDAT, systemDbFile());
    EXPECT_FALSE(m_dm->fnGetExistsOpeDefSisetu());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].starts_with("通常使用するデータ（本・支店）の取得に失敗しました。")) << messages()[0];
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
}

// The version first, then the operator's rights, and the data password last: an
// operator without the rights on a data set is refused before the password is asked,
// so that the answer never tells such an operator whether a guessed password was right.
TEST_F(OpeningChecks, RunInOrderAndStopAtTheFirstRefusal) {
    dat("INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2) VALUES (1, 12, 0, 3)");
    branchesWithLicences({"00", "01"});
    dat("INSERT INTO OPDEFSISETU (OPCODE, SCODE) VALUES (100010001, '01')");
    AccInf.SITEN = 1;
    int passwordAsked = 0;
    bool passwordRight = false;
    const auto password = [&] {
        ++passwordAsked;
        return passwordRight;
    };

    // The minimum 12.0.4 is above the data's 12.0.3, so the version refuses first, and the version
    // read is left in DataVersionText.
    EXPECT_EQ(RunOpeningChecks(*m_dm, "12.0.4", password), TOpeningCheck::DataVersion);
    EXPECT_EQ(config::SystemDef.DataVersionText, "12.0.3");
    EXPECT_EQ(passwordAsked, 0);
    // Licences cover 00 and 01 but not 02, so the branch check refuses before the password is
    // asked.
    EXPECT_EQ(RunOpeningChecks(*m_dm, "12.0.3", password), TOpeningCheck::BranchRights);
    EXPECT_EQ(passwordAsked, 0) << "no password question without the rights on all branches";
    dat("INSERT INTO OPLICENSE (OPCODE, SCODE) VALUES (100010001, '02')");
    // With every branch licensed, the wrong password is asked once and gives the DataPassword
    // refusal.
    EXPECT_EQ(RunOpeningChecks(*m_dm, "12.0.3", password), TOpeningCheck::DataPassword);
    EXPECT_EQ(passwordAsked, 1);
    passwordRight = true;
    EXPECT_EQ(RunOpeningChecks(*m_dm, "12.0.3", password), TOpeningCheck::Passed);
    EXPECT_EQ(passwordAsked, 2);
    // Without the usual-branch row, the refusal is DataRight in both rounds, and the password
    // count stays at 2.
    dat("DELETE FROM OPDEFSISETU");
    for (const bool right : {false, true}) {
        passwordRight = right;
        EXPECT_EQ(RunOpeningChecks(*m_dm, "12.0.3", password), TOpeningCheck::DataRight)
            << "the same refusal whatever the password";
    }
    EXPECT_EQ(passwordAsked, 2) << "no password question without the right on the data";
    dat("DELETE FROM ACCVERSION");
    // With the ACCVERSION row gone the version reads "0.0.0", and even the minimum "0.0.0" is
    // refused.
    EXPECT_EQ(RunOpeningChecks(*m_dm, "0.0.0", password), TOpeningCheck::DataVersion)
        << "a data set without a version row is refused whatever the minimum";
    EXPECT_EQ(config::SystemDef.DataVersionText, "0.0.0");
    EXPECT_TRUE(messages().empty());
}

struct KeyCase {
    const char* folder;
    int rec;
    int rowNo;
};

TEST_F(OpeningChecks, DataListKeyOfAStandAloneFolder) {
    // In stand-alone mode the number comes from the folder after DATA or CB_DATA in any letter
    // case, with blanks of either width removed, and the row number comes from the next folder if
    // it is numeric, else 0; other layouts and empty text give 0 and 0.
    const KeyCase cases[] = {
        {"C:\\Vol\\DATA\\0012\\3", 12, 3},
        {"/home/u/Vol/data/0012", 12, 0},
        {"/home/u/Vol/CB_DATA/0007/x", 7, 0},
        {"/home/u/Vol/ DATA\u3000/00 12/ 3", 12, 3},
        {"/home/u/Vol/other/0012/3", 0, 0},
        {"", 0, 0},
        {"\u3000 ", 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.folder);
        int rec = -1;
        int rowNo = -1;
        // Both outputs are always overwritten, so the -1 values never survive.
        m_dm->GetDataListKey(c.folder, rec, rowNo);
        EXPECT_EQ(rec, c.rec);
        EXPECT_EQ(rowNo, c.rowNo);
    }
}

TEST_F(OpeningChecks, DataListKeyOnTheServerSide) {
    ASSERT_TRUE(m_dm->fnAccDefConnected("", false));
    sys("INSERT INTO DATALIST (REC, GROUPID, PASNAME) VALUES (4, 10000, 'D:\\Acc\\Minato')");
    sys("INSERT INTO DATALIST (REC, GROUPID, PASNAME) VALUES (5, 20000, 'D:\\Acc\\Minato')");
    // Mode 1 makes the folder be looked up in the system database's DATALIST by PASNAME regardless
    // of letter case; of the two rows with that path, REC 4 of group 10000 is returned with row
    // number 0.
    config::SystemMode = 1;
    int rec = -1;
    int rowNo = -1;
    m_dm->GetDataListKey("d:\\acc\\minato", rec, rowNo);
    EXPECT_EQ(rec, 4);
    EXPECT_EQ(rowNo, 0);
    // An unknown path gives REC 0, and the DEF transaction is not left open.
    m_dm->GetDataListKey("d:\\acc\\other", rec, rowNo);
    EXPECT_EQ(rec, 0);
    EXPECT_FALSE(m_dm->IBTransactionDEF.isActive());
}

TEST_F(OpeningChecks, ValidationOfGoodMissingAndForeignFiles) {
    releaseHelpers();
    // A good file validates and is attached again afterwards.
    EXPECT_TRUE(m_dm->ValidateDatabase(TProtocol::Local, "", dataDbFile()));
    EXPECT_TRUE(m_dm->IBDatabaseDAT.isAttached()) << "attached again after the validation";
    // A file that cannot be opened counts as valid but is not attached again; 64 KiB of 'x' is
    // rejected; no case shows a message.
    EXPECT_TRUE(m_dm->ValidateDatabase(TProtocol::Local, "", m_temp.path() + "/none/vnacc.fdb"))
        << "a file that cannot be opened is not counted as damaged";
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached()) << "not attached again after an error";
    const std::string foreign = m_temp.path() + "/foreign.fdb";
    zeruba::test::writeFile(foreign, std::string(64 * 1024, 'x'));
    EXPECT_FALSE(m_dm->ValidateDatabase(TProtocol::Local, "", foreign));
    EXPECT_TRUE(messages().empty());
}

TEST(OpeningCheckLines, TextsOfTheRefusals) {
    // A version refusal gives two lines, and the second line carries the minimum version; Passed
    // gives no lines.
    EXPECT_EQ(OpeningCheckLines(TOpeningCheck::DataVersion, "12.0.0"),
              (std::vector<std::string>{"このプログラムで処理できるデータバージョンに達していません。",
                                        "データバージョン:12.0.0以降のデータを選択して下さい。"}));
    EXPECT_TRUE(OpeningCheckLines(TOpeningCheck::Passed, "1").empty());
}

} // namespace
} // namespace zeruba::db::test
