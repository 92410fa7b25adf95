// The wizard's data opening in client/server mode: the demo installation set up on the
// Firebird server on 127.0.0.1:3050 as well (zeruba-demo --server), the operators logged
// in in client/server mode, the data attached through the server. The real data
// selection screen lists the data of the server's data places; a relay between the
// program and the server is cut like a network cable while the data is being opened.

#include "selection/DataList.h"
#include "selection/DataPlaces.h"
#include "selection/DataSentakuLogic.h"
#include "selection/Processes.h"
#include "selection/SyoriKidou.h"
#include "selection/TDataSentakuBox.h"
#include "tests/dataopening/DataOpeningFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackRelay.h"

#include <QComboBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace zeruba::app::test {
namespace {

namespace fs = std::filesystem;

class DataOpeningServerTest : public DataOpeningTest {
protected:
    bool serverMode() const override { return true; }

    // Logon records, data locks and attachments to data of the installation left on
    // the server.
    std::string leftBehind() const {
        return serverValue("SELECT (SELECT COUNT(*) FROM LOGONUSERLIST) || '/' || "
                           "(SELECT COUNT(*) FROM DATALIST WHERE DATALOCK<>0) FROM RDB$DATABASE");
    }
    // The data's state as another computer sees it (the client/server form of the
    // information read: the lock in the data list, the use by the server's attachments).
    db::TDataInfomationRec seenByOthers(int rec) const {
        db::TDataInfomationRec out;
        // The module of the other computer stands beside this program's own.
        db::TDM* const own = db::DM;
        {
            db::TDM other;
            db::TDataInfomation info(other);
            info.PlaceMode = 1;
            info.ReadIniFile(config::SystemDef.HostName, folder(rec), out);
        }
        db::DM = own;
        return out;
    }
    void setServerHost(const std::string& host) const {
        platform::ProfileFile(m_install.settingsFile).writeString("SERVER", "HOSTNAME", host);
    }
};

// Every demo data set for the administrator and the restricted operator: the same
// outcomes as in stand-alone mode; opened data is in use for the others (an attachment
// of the server), released data is free and leaves nothing on the server.
TEST_F(DataOpeningServerTest, DemoDataOpensWithItsChecksThroughTheServer) {
    struct Outcome {
        int rec;
        std::string refusal;
    };
    struct Case {
        DemoLogin login;
        std::vector<Outcome> outcomes;
    };
    const std::vector<Case> cases{
        {kAdministrator, {{1, ""}, {3, ""}, {6, kVersionLine}}},
        {kRestricted, {{1, ""}, {2, kBranchLine}, {3, kRightLine}, {5, kRightLine}}},
    };
    for (const Case& c : cases) {
        logIn(c.login);
        EXPECT_EQ(config::SystemDef.HostName, "localhost");
        for (const Outcome& o : c.outcomes) {
            SCOPED_TRACE("operator " + std::to_string(c.login.code) + " data " + std::to_string(o.rec));
            const bool opened = openOnce(o.rec);
            EXPECT_EQ(opened, o.refusal.empty());
            EXPECT_TRUE(plainMessages().empty()) << plainMessages().front();
            if (opened) {
                EXPECT_TRUE(boxes().empty());
                EXPECT_EQ(m_dm->IBDatabaseDAT.name(), "localhost:" + database(o.rec));
                EXPECT_EQ(db::AccInf.SHOUGOU, demo::companies()[o.rec - 1].name);
                // The data password is asked only of an operator with the rights on the data.
                EXPECT_EQ(passwordDialogs(), o.rec == 3 && o.refusal.empty() ? 1u : 0u);
                EXPECT_EQ(seenByOthers(o.rec).STATUS, db::kDataStatusInUse);
                EXPECT_TRUE(m_dm->AccDatInConnection(db::TDatabaseWhich::Data, "localhost", true, folder(o.rec)))
                    << "the own attachment counts when it is kept";
                EXPECT_TRUE(m_dm->IBDatabaseDAT.isAttached());
                m_opening->ReleaseOnClose();
                EXPECT_FALSE(m_dm->AccDatInConnection(db::TDatabaseWhich::Data, "localhost", true, folder(o.rec)));
            } else {
                const std::vector<std::string> shown = boxes();
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0].substr(0, o.refusal.size()), o.refusal);
            }
            EXPECT_FALSE(m_dataOpen);
            EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
            EXPECT_EQ(seenByOthers(o.rec).STATUS, db::kDataStatusFree) << "free again";
            EXPECT_EQ(serverValue("SELECT COUNT(*) FROM DATALIST WHERE DATALOCK<>0"), "0");
        }
    }
    db::DM->ReleaseLogon();
    m_loggedIn = false;
    EXPECT_EQ(leftBehind(), "0/0");
}

// Data locked by another operator: the client/server information read says so (status
// 3 with the holder) and the selection screen's folder check refuses it with the status
// box; the lock lifted, the data opens.
TEST_F(DataOpeningServerTest, DataLockedByAnotherOperatorIsRefusedWithTheStatusBox) {
    logIn(kAdministrator);
    // Operator 11 (事務所　一郎) holds the lock on data set 1.
    serverValue("UPDATE DATALIST SET DATALOCK=11 WHERE REC=1");
    const db::TDataInfomationRec locked = seenByOthers(1);
    EXPECT_EQ(locked.STATUS, 3);
    EXPECT_EQ(locked.OPERATOR, "事務所　一郎");
    EXPECT_EQ(locked.SHOUGOU, demo::companies()[0].name);

    selection::TDataSentakuLogic logic(*m_dm);
    logic.SetParams(selection::ParamList::fromText(m_opening->SelectionParams));
    logic.Prepare();
    clearRecords();
    EXPECT_EQ(logic.CheckFolder(folder(1)), selection::TFolderOutcome::NotUsable);
    ASSERT_EQ(m_ui.recorded().size(), 1u);
    const platform::TMessage2InfoRec box = m_ui.recorded()[0].message2;
    EXPECT_EQ(box.title, selection::kStatusBoxTitle);
    EXPECT_EQ(box.lines[0].text, "このデータはデータロック中のため処理が行えません。");
    EXPECT_EQ(box.lines[1].text, "【データフォルダ】");
    EXPECT_EQ(box.lines[2].text, "　" + folder(1));
    EXPECT_EQ(box.lines[5].text, "　11");
    EXPECT_EQ(box.lines[8].text, "　事務所　一郎");
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());

    serverValue("UPDATE DATALIST SET DATALOCK=0 WHERE REC=1");
    clearRecords();
    EXPECT_EQ(logic.CheckFolder(folder(1)), selection::TFolderOutcome::Usable);
    EXPECT_TRUE(m_ui.recorded().empty()) << platform::ScriptedInteraction::recordLine(m_ui.recorded().front());
}

// The real data selection screen, launched by the opening: its client/server title, the
// 鍵 column, the data list of place 0, the drop-down switching to another place's list
// and back; the data chosen with F12 opens.
TEST_F(DataOpeningServerTest, TheSelectionScreenListsTheServersPlacesAndOpensTheChoice) {
    selection::registerProcesses();
    logIn(kAdministrator);
    // The places seeded on first use; place 1 named, its data list made.
    {
        selection::DataPlaces places(*m_dm);
        ASSERT_TRUE(places.LoadPlaces(false));
    }
    const std::string place = serverValue("SELECT PATH FROM DATAPLACEMAN WHERE REC=1");
    ASSERT_FALSE(place.empty());
    serverValue("UPDATE DATAPLACEMAN SET NAME='支店' WHERE REC=1");
    serverValue("UPDATE DATALIST SET DATALOCK=11 WHERE REC=3");
    EXPECT_EQ(serverValue("SELECT COUNT(*) FROM SP_DATALIST_INSERT(1,'" + place + "',3)"), "3");
    // Row 2 of place 1 lists data set 2 (as the data list of its place would after the
    // data was put there).
    std::string copied;
    for (const char* column : {"DATACODE", "DATATYPE", "CODETYPE", "SHOUGOU", "NENDO", "KISHU", "KIMATU", "VER_TEXT",
                               "VER_MAJOR", "VER_MINOR1", "VER_MINOR2"}) {
        copied += std::string(copied.empty() ? "" : ",") + column + "=(SELECT " + column +
                  " FROM DATALIST WHERE REC=2 AND GROUPID=10000)";
    }
    serverValue("UPDATE DATALIST_EX SET " + copied + " WHERE DATAPLACEREC=1 AND REC=2");
    // Data set 2 copied into the folder of row 2 of place 1, for the server's user.
    fs::create_directories(place + "/0002");
    fs::copy_file(database(2), place + "/0002/" + std::string(demo::install::kDataDatabaseFile));
    for (const std::string& path :
         {place, place + "/0002", place + "/0002/" + std::string(demo::install::kDataDatabaseFile)}) {
        ::chmod(path.c_str(), fs::is_directory(path) ? 0777 : 0666);
    }

    std::string title;
    std::string lockHeader;
    bool lockShown = false;
    std::vector<std::string> lockCells;
    std::vector<std::string> placeNames;
    std::vector<std::string> namesOfPlace0;
    std::vector<std::string> namesOfPlace1;
    std::vector<std::string> namesBack;
    const auto names = [](const selection::TDataSentakuLogic& logic) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < logic.Rows().size(); ++i) {
            const selection::TDataListRec& rec = logic.RecOf(static_cast<int>(i));
            out.push_back(rec.VER_MAJOR != 0 ? rec.SHOUGOU : rec.ENTTEXT);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<selection::TDataSentakuBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        poll.stop();
        selection::TDataSentakuLogic& logic = *box->logic();
        title = box->windowTitle().toStdString();
        auto* grid = box->findChild<QTableWidget*>("grdDataList");
        lockHeader = grid->horizontalHeaderItem(selection::gridcol::kLock)->text().toStdString();
        lockShown = !grid->isColumnHidden(selection::gridcol::kLock);
        for (const int rec : {1, 3}) {
            for (int row = 0; row < grid->rowCount(); ++row) {
                if (logic.RecOf(row).PASNAME == folder(rec)) {
                    lockCells.push_back(grid->item(row, selection::gridcol::kLock)->text().toStdString());
                }
            }
        }
        auto* combo = box->findChild<QComboBox*>("cmbDataPlace");
        for (int i = 0; i < combo->count(); ++i) {
            placeNames.push_back(combo->itemText(i).toStdString());
        }
        namesOfPlace0 = names(logic);
        const int branch = combo->findData(1);
        combo->setCurrentIndex(branch);
        emit combo->activated(branch);
        namesOfPlace1 = logic.Place() == 1 ? names(logic) : std::vector<std::string>{"<not switched>"};
        combo->setCurrentIndex(combo->findData(0));
        emit combo->activated(combo->findData(0));
        namesBack = names(logic);
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (logic.RecOf(row).PASNAME == folder(1)) {
                grid->setCurrentCell(row, selection::gridcol::kName);
            }
        }
        QTest::keyRelease(grid, Qt::Key_F12);
    });
    poll.start();
    selection::SyoriKidou = selection::launcher::SyoriKidou;
    EXPECT_TRUE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(title, "データ選択（サーバー）");
    EXPECT_EQ(lockHeader, "鍵");
    EXPECT_TRUE(lockShown);
    // The lock mark on data set 3, locked by operator 11, and none on data set 1.
    ASSERT_EQ(lockCells.size(), 2u);
    EXPECT_EQ(lockCells[0], "");
    EXPECT_NE(lockCells[1], "");
    ASSERT_EQ(placeNames.size(), 2u) << (placeNames.empty() ? "" : placeNames[0]);
    EXPECT_EQ(placeNames[1], "支店");
    // Data sets the screen's conditions (data type, version 15 and above) let through.
    const auto listed = [](const std::vector<std::string>& list, int rec) {
        return std::count(list.begin(), list.end(), demo::companies()[static_cast<std::size_t>(rec - 1)].name);
    };
    for (const int rec : {1, 2, 3}) {
        EXPECT_EQ(listed(namesOfPlace0, rec), 1) << rec;
    }
    EXPECT_EQ(namesOfPlace1, std::vector<std::string>{demo::companies()[1].name});
    EXPECT_EQ(listed(namesOfPlace1, 1), 0);
    EXPECT_EQ(namesBack, namesOfPlace0);
    EXPECT_EQ(config::SystemDef.DataPath, folder(1));
    EXPECT_EQ(db::AccInf.SHOUGOU, demo::companies()[0].name);
    m_opening->ReleaseOnClose();
    EXPECT_EQ(seenByOthers(1).STATUS, db::kDataStatusFree);
}

// The main window's own path in client/server mode: the window opens the chosen data
// through the server under its real progress dialog and releases it when it closes.
TEST_F(DataOpeningServerTest, TheMainWindowOpensTheDataThroughTheServer) {
    auto form = startMainWindow();
    ASSERT_NE(form, nullptr);
    logIn(kOfficeStaff);
    EXPECT_EQ(config::SystemMode, 1);
    m_choices = {folder(2)};
    EXPECT_TRUE(form->OpenSelectedData(3, true));
    EXPECT_TRUE(form->dataOpen());
    EXPECT_EQ(db::DM->IBDatabaseDAT.name(), "localhost:" + database(2));
    EXPECT_EQ(seenByOthers(2).STATUS, db::kDataStatusInUse);
    EXPECT_TRUE(form->isEnabled()) << "the progress dialog has gone";

    form->close();
    EXPECT_FALSE(form->dataOpen());
    EXPECT_FALSE(db::DM->IBDatabaseDAT.isAttached());
    EXPECT_EQ(seenByOthers(2).STATUS, db::kDataStatusFree);
    db::DM->ReleaseLogon();
    m_loggedIn = false;
    EXPECT_EQ(leftBehind(), "0/0");
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A connection cut while the data is being opened, in a child that runs the wizard's
// opening through a relay: the network message, FatalDbStop, the child ends with the
// fatal result code without hanging; the next login straight to the server takes the
// logon record over, the data is free, and the data opens.
TEST_F(DataOpeningServerTest, ACutConnectionDuringTheOpeningEndsTheProgramAndTheNextLoginWorks) {
    // The data password box of data set 3 is up; the progress dialog of data set 1 shows;
    // data set 2 between its first attachment and the opening's.
    enum class Where { PasswordBox, Progress, BetweenAttachments };
    const std::vector<std::pair<Where, int>> cases{
        {Where::PasswordBox, 3}, {Where::Progress, 1}, {Where::BetweenAttachments, 2}};
    const std::string messages = m_temp.file("messages.log");
    for (const auto& [where, rec] : cases) {
        SCOPED_TRACE(rec);
        std::filesystem::remove(messages);
        const int code = zeruba::test::runInChildWithin(90, [&, where = where, rec = rec] {
            zeruba::test::LoopbackRelay relay(kServerPort);
            setServerHost("127.0.0.1/" + std::to_string(relay.port()));
            m_ui.setLogFile(messages);
            logIn(kAdministrator);
            if (config::SystemDef.HostName != "127.0.0.1/" + std::to_string(relay.port())) {
                return 90;
            }
            const auto cut = [&relay] { relay.cut(); };
            if (where == Where::PasswordBox) {
                m_ui.setHoldHandler(cut);
                m_ui.setAnswers({"<hold>", "Ok"});
            } else {
                if (where == Where::Progress) {
                    m_opening->ShowProgress = [cut](const TProgressText&) { cut(); };
                } else {
                    m_opening->TakeOutSharedData = [this, cut] {
                        detach();
                        cut();
                        return 1;
                    };
                }
                // The refused attachment: its error, then the connection failure box,
                // which the user leaves.
                m_ui.setAnswers({"Ok", "Cancel"});
            }
            m_choices = {folder(rec)};
            m_opening->OpenSelectedData(3, true);
            // The program's end logs the operator off through the lost attachment.
            db::DM->ReleaseLogon();
            // Not reached: the lost connection ends the process.
            return db::FatalDbStop ? 91 : 92;
        });
        EXPECT_EQ(code, db::kFatalDbStopExitCode);
        const std::string log = zeruba::test::readFile(messages);
        EXPECT_NE(log.find("何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が"
                           "切断されました。"),
                  std::string::npos)
            << log;

        setServerHost("localhost");
        logIn(kAdministrator);
        EXPECT_EQ(serverValue("SELECT COUNT(*) FROM LOGONUSERLIST"), "1") << "taken over";
        EXPECT_EQ(seenByOthers(rec).STATUS, db::kDataStatusFree);
        clearRecords();
        m_choices = {folder(rec)};
        m_ui.setAnswers({"Aoba2020"});
        EXPECT_TRUE(m_opening->OpenSelectedData(3, true));
        m_opening->ReleaseOnClose();
        db::DM->ReleaseLogon();
        m_loggedIn = false;
        EXPECT_EQ(leftBehind(), "0/0");
    }
}

} // namespace
} // namespace zeruba::app::test
