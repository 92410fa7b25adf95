// Opening the chosen data with its checks (app/DataOpening) on a real demo installation:
// the operators log in through the login logic, the data selection screen is played
// through the launch hook, and every box and dialog is answered by the scripted
// interaction. The data check validates in the real zeruba-datacheck.

#include "tests/dataopening/DataOpeningFixture.h"

namespace zeruba::app::test {
namespace {

// Every demo data set with every demo operator: the data is chosen once; a refusal is
// answered with Cancel.
TEST_F(DataOpeningTest, EveryDemoDataSetOpensWithItsOutcomeForEachOperator) {
    struct Outcome {
        int rec;
        std::string refusal; // the box's first line; "" opens
    };
    struct Case {
        DemoLogin login;
        std::vector<Outcome> outcomes;
    };
    // Job level 9 and office staff have every right; operator 12 is licensed for data
    // sets 1, 4 and 7 only, and for one facility of data set 2. Data set 6 is version
    // 11.0.0; data set 3 has a data password (typed right here).
    const std::vector<Outcome> unrestricted{{1, ""}, {2, ""}, {3, ""}, {4, ""}, {5, ""}, {6, kVersionLine}, {7, ""}};
    const std::vector<Case> cases{
        {kAdministrator, unrestricted},
        {kOfficeStaff, unrestricted},
        {kRestricted,
         {{1, ""}, {2, kBranchLine}, {3, kRightLine}, {4, ""}, {5, kRightLine}, {6, kVersionLine}, {7, ""}}},
    };
    for (const Case& c : cases) {
        logIn(c.login);
        for (const Outcome& o : c.outcomes) {
            SCOPED_TRACE("operator " + std::to_string(c.login.code) + " data " + std::to_string(o.rec));
            const bool opened = openOnce(o.rec);
            EXPECT_EQ(opened, o.refusal.empty());
            // The data password is asked only of an operator with the rights on the data.
            EXPECT_EQ(passwordDialogs(), o.rec == 3 && o.refusal.empty() ? 1u : 0u);
            EXPECT_TRUE(plainMessages().empty()) << plainMessages().front();
            if (o.refusal.empty()) {
                EXPECT_TRUE(boxes().empty());
                EXPECT_TRUE(m_dataOpen);
                EXPECT_TRUE(m_dm->IBDatabaseDAT.isAttached());
                EXPECT_EQ(config::SystemDef.DataPath, folder(o.rec));
                EXPECT_EQ(m_opening->LastDataPath, folder(o.rec));
                EXPECT_EQ(db::AccInf.SHOUGOU, demo::companies()[o.rec - 1].name);
                EXPECT_EQ(infoStatus(o.rec), "2") << "in use while the wizard holds it";
                m_opening->ReleaseOnClose();
                EXPECT_FALSE(m_dataOpen);
            } else {
                const std::vector<std::string> shown = boxes();
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0].substr(0, o.refusal.size()), o.refusal);
                EXPECT_FALSE(m_dataOpen);
            }
            EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached() && !opened);
            EXPECT_EQ(infoStatus(o.rec), "1") << "free again";
        }
    }
}

TEST_F(DataOpeningTest, CancelOnFirstUseOpensNothing) {
    logIn(kAdministrator);
    m_choices = {kCancelScreen};
    EXPECT_FALSE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(m_events, std::vector<std::string>{"screen"}) << "no take-out, no store-back, no progress";
    EXPECT_EQ(config::SystemDef.DataPath, "") << "the operator's last data is cleared too";
    EXPECT_EQ(m_opening->LastDataPath, "");
    EXPECT_FALSE(m_opening->DataOpenedOnce);
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_TRUE(m_ui.recorded().empty());
}

TEST_F(DataOpeningTest, CancelAfterDataWasOpenedBringsThePreviousDataBack) {
    logIn(kAdministrator);
    m_choices = {folder(1)};
    ASSERT_TRUE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(m_events, (std::vector<std::string>{"screen", "take-out", "progress 接続中 会計データに接続中です…",
                                                  "progress hidden"}));
    clearRecords();
    m_choices = {kCancelScreen};
    EXPECT_TRUE(m_opening->OpenSelectedData(3, true));
    // The previous data is released and stored back, the screen cancelled, and the same
    // data attached, taken out and checked again without the screen in between.
    EXPECT_EQ(m_events, (std::vector<std::string>{"store-back", "screen", "take-out",
                                                  "progress 接続中 会計データに接続中です…", "progress hidden"}));
    EXPECT_EQ(config::SystemDef.DataPath, folder(1));
    EXPECT_TRUE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_TRUE(m_dataOpen);
    EXPECT_EQ(infoStatus(1), "2");
}

// A refused check, answered with OK: the data is released before the screen opens
// again, its folder is still remembered, and the next choice opens.
TEST_F(DataOpeningTest, OkAfterARefusedCheckChoosesAgain) {
    logIn(kRestricted);
    m_choices = {folder(2), folder(1)};
    m_ui.setAnswers({"Ok"});
    std::string lastPathAtSecondScreen;
    bool attachedAtSecondScreen = true;
    const auto play = selection::SyoriKidou;
    selection::SyoriKidou = [&](const std::string& name, int mode, const std::string& params) {
        if (m_choices.size() == 1) {
            lastPathAtSecondScreen = m_opening->LastDataPath;
            attachedAtSecondScreen = m_dm->IBDatabaseDAT.isAttached();
            EXPECT_EQ(infoStatus(2), "1") << "released before the screen opens again";
        }
        return play(name, mode, params);
    };
    EXPECT_TRUE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(boxes(), std::vector<std::string>{box(kBranchLine)});
    EXPECT_EQ(lastPathAtSecondScreen, folder(2));
    EXPECT_FALSE(attachedAtSecondScreen);
    EXPECT_EQ(m_events, (std::vector<std::string>{"screen", "take-out", "progress 接続中 会計データに接続中です…",
                                                  "progress hidden", "store-back", "screen", "take-out",
                                                  "progress 接続中 会計データに接続中です…", "progress hidden"}));
    EXPECT_EQ(config::SystemDef.DataPath, folder(1));
    EXPECT_EQ(m_opening->LastDataPath, folder(1));
    EXPECT_TRUE(m_dataOpen);
}

// The data password: a dialog per try, at most three, then the sequence's own box once.
TEST_F(DataOpeningTest, DataPasswordTries) {
    struct Case {
        const char* what;
        std::vector<std::string> typed;
        bool opens;
        std::size_t dialogs;
    };
    const std::vector<Case> cases{
        {"right", {"Aoba2020"}, true, 1},
        {"full-width and half-width blanks around it", {"\u3000Aoba2020 \u3000"}, true, 1},
        {"right at the third try", {"aoba2020", "AOBA2020", "Aoba2020"}, true, 3},
        {"three wrong tries (letter case)", {"aoba2020", "AOBA2020", "Aoba2021"}, false, 3},
        {"cancelled", {"<cancel>"}, false, 1},
    };
    logIn(kAdministrator);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearRecords();
        m_choices = {folder(3)};
        std::vector<std::string> answers = c.typed;
        answers.push_back("Cancel");
        m_ui.setAnswers(answers);
        EXPECT_EQ(m_opening->OpenSelectedData(3, true), c.opens);
        EXPECT_EQ(passwordDialogs(), c.dialogs);
        EXPECT_EQ(boxes(), c.opens ? std::vector<std::string>{} : std::vector<std::string>{box(kPasswordLine)});
        if (c.opens) {
            m_opening->ReleaseOnClose();
        }
        EXPECT_EQ(infoStatus(3), "1");
    }
    // No password set: no dialog at all.
    clearRecords();
    m_choices = {folder(1)};
    EXPECT_TRUE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(passwordDialogs(), 0u);
}

TEST_F(DataOpeningTest, AVersionWithoutRowIsZeroAndRefused) {
    {
        fb::Database db;
        db.setName(database(1));
        db.setLogin(config::SystemDef.UserName.empty() ? demo::install::kDatabaseUser : config::SystemDef.UserName,
                    demo::install::kDatabasePassword);
        db.attach();
        zeruba::test::execSql(db, "DELETE FROM ACCVERSION");
    }
    logIn(kAdministrator);
    m_choices = {folder(1)};
    m_ui.setAnswers({"Cancel"});
    EXPECT_FALSE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(config::SystemDef.DataVersionText, "0.0.0");
    EXPECT_EQ(boxes(),
              std::vector<std::string>{kVersionLine + "\rデータバージョン:15.0.0以降のデータを選択して下さい。\r" +
                                       kChooseAgainQuestion});
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    // The final failure stores the taken-out data back.
    EXPECT_EQ(m_events.back(), "store-back");
}

// Without the screen: the data of DataPath is the first choice; a further choice counts
// as cancelled, which brings back the data that went through the checks last.
TEST_F(DataOpeningTest, WithoutTheScreenTheDataPathIsTheChoice) {
    logIn(kRestricted);
    config::SystemDef.DataPath = folder(1);
    EXPECT_TRUE(m_opening->OpenSelectedData(3, false));
    m_opening->ReleaseOnClose();
    config::SystemDef.DataPath = folder(2);
    m_ui.setAnswers({"Ok", "Cancel"});
    EXPECT_FALSE(m_opening->OpenSelectedData(3, false));
    // Refused, OK: the refused data is the one that went through the checks last.
    EXPECT_EQ(boxes(), (std::vector<std::string>{box(kBranchLine), box(kBranchLine)}));
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "screen"), 0);
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_EQ(infoStatus(2), "1");
}

TEST_F(DataOpeningTest, AnOperatorWithUnrestrictedRightsPassesTheRightChecks) {
    logIn(kRestricted);
    config::SystemDef.UnrestrictedRights = true;
    m_choices = {folder(2)};
    EXPECT_TRUE(m_opening->OpenSelectedData(3, true));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(DataOpeningTest, AFailedTakeOutChoosesAgainAndLeavesTheDataFree) {
    logIn(kAdministrator);
    m_takeOutResult = -912;
    m_choices = {folder(1), kCancelScreen};
    EXPECT_FALSE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(m_events, (std::vector<std::string>{"screen", "take-out", "screen"}));
    EXPECT_EQ(infoStatus(1), "1");
    EXPECT_FALSE(m_opening->DataOpenedOnce);
}

TEST_F(DataOpeningTest, ReleaseOnCloseSendsStoresBackAndFreesTheData) {
    logIn(kAdministrator);
    for (const int gate : {1, -1}) {
        SCOPED_TRACE(gate);
        m_choices = {folder(1)};
        ASSERT_TRUE(m_opening->OpenSelectedData(3, true));
        m_events.clear();
        std::vector<std::string> gateCalls;
        m_opening->CloudShareGate = [&](bool send, const std::string& reason) {
            gateCalls.push_back(std::string(send ? "send " : "receive ") + reason);
            return gate;
        };
        // Detached by a step in between: attached again for the release.
        m_dm->AccDatDisconnect("", false, false);
        m_opening->ReleaseOnClose();
        EXPECT_EQ(gateCalls, std::vector<std::string>{"send APP_CLOSE"});
        EXPECT_EQ(m_events, gate == 1 ? std::vector<std::string>{"store-back"} : std::vector<std::string>{});
        EXPECT_FALSE(m_dataOpen);
        EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
        EXPECT_EQ(infoStatus(1), "1");
        m_opening->CloudShareGate = nullptr;
    }
}

// A data file with a broken page: the check before the attachment finds it, says so,
// and marks the data damaged in the data list (the selection screen shows it red) and in
// its information file; the data is never attached.
TEST_F(DataOpeningTest, DamagedDataIsMarkedAndNotAttached) {
    logIn(kAdministrator);
    // A data page of data set 4 emptied behind its header: the validation
    // reports it (a data page error) and ends normally.
    constexpr std::uint32_t kDataPage = 76;
    const std::string file = database(4);
    const std::uint32_t pageSize = bench::databasePageSize(file);
    ASSERT_EQ(bench::pageType(file, pageSize, kDataPage), bench::kDataPageType) << "the demo's data set 4 has changed";
    bench::emptyPage(file, pageSize, kDataPage);
    m_choices = {folder(4)};
    m_ui.setAnswers({"Ok", "Cancel"});
    EXPECT_FALSE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(plainMessages(), std::vector<std::string>{db::kDataDamagedMessage});
    EXPECT_EQ(boxes(), std::vector<std::string>{box(kConnectFailedLine)});
    EXPECT_EQ(db::DataDamaged, 1);
    EXPECT_EQ(dataListStatus(4), 1);
    EXPECT_EQ(infoStatus(4), "10");
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_EQ(dataListStatus(1), 0) << "no other row";
}

// A validating process that crashes or hangs on a damaged file is the damage message
// with its signal; the program carries on. The check did not end, so it found nothing to
// mark: the data list and the information file stay as they were.
TEST_F(DataOpeningTest, AValidationThatCrashesOrHangsIsTheDamageMessage) {
    logIn(kAdministrator);
    const std::string file = database(1);
    const std::string sound = zeruba::test::readFile(file);
    struct Case {
        std::uint32_t page;
        std::uint32_t seed;
    };
    for (const Case& c : std::vector<Case>{{86, 20261300}, {6, 20261220}}) {
        SCOPED_TRACE(c.page);
        clearRecords();
        zeruba::test::writeFile(file, sound);
        bench::damagePage(file, bench::databasePageSize(file), c.page, c.seed);
        m_choices = {folder(1)};
        m_ui.setAnswers({"Ok", "Cancel"});
        EXPECT_FALSE(m_opening->OpenSelectedData(3, true));
        const std::vector<std::string> shown = plainMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].substr(0, std::string(db::kDataDamagedMessage).size()), db::kDataDamagedMessage);
        EXPECT_NE(shown[0].find("データ検証の処理が"), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("（SIG"), std::string::npos) << shown[0];
        EXPECT_EQ(boxes(), std::vector<std::string>{box(kConnectFailedLine)});
        EXPECT_EQ(infoStatus(1), "1");
        EXPECT_EQ(dataListStatus(1), 0);
        EXPECT_EQ(db::DataDamaged, 0);
    }
}

// The main window's own path: it installs the data check when it is created, opens the
// chosen data through its opening (the real progress dialog over it), releases the data
// when it closes and takes the data check away when it is destroyed.
TEST_F(DataOpeningTest, TheMainWindowOpensTheDataAndReleasesItAtTheClose) {
    auto form = startMainWindow();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(db::DataCheckHook) << "installed by the window";
    ASSERT_NE(form->dataOpening(), nullptr);
    EXPECT_EQ(form->dataOpening()->LastDataPath, "");
    EXPECT_FALSE(form->dataOpening()->DataOpenedOnce);
    logIn(kRestricted);
    m_choices = {folder(2), folder(1)};
    m_ui.setAnswers({"Ok"});
    EXPECT_TRUE(form->OpenSelectedData(3, true));
    EXPECT_EQ(boxes(), std::vector<std::string>{box(kBranchLine)});
    EXPECT_TRUE(form->dataOpen());
    EXPECT_EQ(config::SystemDef.DataPath, folder(1));
    EXPECT_EQ(infoStatus(1), "2");
    EXPECT_EQ(infoStatus(2), "1");
    EXPECT_TRUE(form->isEnabled()) << "the progress dialog has gone";

    form->close();
    EXPECT_FALSE(form->dataOpen());
    EXPECT_FALSE(db::DM->IBDatabaseDAT.isAttached());
    EXPECT_EQ(infoStatus(1), "1");
    db::DM->ReleaseLogon();
    m_loggedIn = false;
    form.reset();
    EXPECT_FALSE(db::DataCheckHook) << "taken away with the window";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace zeruba::app::test
