// The main window on a real demo installation (embedded Firebird, offscreen screen):
// logged in, the data chosen, the pages walked with their checks, the summary read and
// "完了(&F)" pressed; the file is read back and validated, and the wizard ends, or stays
// on the summary, with the result code of each outcome. Messages are answered by the
// scripted interaction.

#include "XmlCheck.h"
#include "app/DataOpening.h"
#include "app/Form1.h"
#include "app/LinkSettings.h"
#include "app/SharedFonts.h"
#include "app/WizardPages.h"
#include "config/SystemDef.h"
#include "controls/QtInteraction.h"
#include "controls/TxAnimeProgressDialog.h"
#include "controls/TxWizard.h"
#include "db/Logon.h"
#include "db/StyleColor.h"
#include "db/SysDefRec.h"
#include "db/TDM.h"
#include "export/HojinZeiGenkaDataExport.h"
#include "fb/TransactionScope.h"
#include "platform/AtomicFile.h"
#include "platform/ScriptedInteraction.h"
#include "selection/Hooks.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/TestSupport.h"
#include "text/Cp932.h"
#include "tools/demo/DemoData.h"
#include "tools/demo/DemoInstaller.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace zeruba;
using test::ScopedEnv;

constexpr const char* kNoAssetText = "対象の減価償却資産が登録されていません。";

class WizardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* sub : {"docs", "tmp", "out"}) {
            fs::create_directories(m_temp.file(sub));
        }
        tools::demo::InstallOptions options;
        options.folder = m_temp.file("appdata");
        m_install = tools::demo::createInstallation(options);
        m_common = std::make_unique<ScopedEnv>("ZERUBA_COMMON_APPDATA", m_install.folder);
        m_docs = std::make_unique<ScopedEnv>("XDG_DOCUMENTS_DIR", m_temp.file("docs"));
        m_tmp = std::make_unique<ScopedEnv>("TEMP", m_temp.file("tmp"));
        platform::setInteraction(&m_ui);
    }
    void TearDown() override {
        m_form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::setInteraction(nullptr);
    }

    std::string dataFolder(int rec) const { return m_install.dataDir + "/" + tools::demo::folderName(rec); }

    // The window made, started and logged in as operator 11 (or the given one), with the
    // data selection screen played: it leaves the folder of the data set `rec` in DataPath,
    // as the screen does when the user picks it.
    app::TForm1& start(std::vector<std::string> arguments, int rec, std::string operatorCode = "11",
                       std::string password = "jimusho") {
        m_form = std::make_unique<app::TForm1>(std::move(arguments));
        app::TForm1& form = *m_form;
        form.FormCreate();
        EXPECT_TRUE(form.InitializeApplication()) << messages();
        form.loginStep = [operatorCode, password] {
            db::TLogonRequest request;
            request.OperatorCode = operatorCode;
            request.Password = password;
            db::TLogon logon(*db::DM);
            return logon.OKBtnClick(request).Result == db::TLogonResult::LoggedOn;
        };
        // The data selection screen, played: the user picks the data set `rec`.
        selection::SyoriKidou = [this, rec](const std::string& name, int, const std::string&) {
            EXPECT_EQ(name, "DoVizaZezever");
            config::SystemDef.DataPath = dataFolder(rec);
            return 1;
        };
        form.show();
        waitUntil([&form] { return form.loggedIn(); });
        return form;
    }

    template <typename F> void waitUntil(F done) {
        for (int i = 0; i < 500 && !done(); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_TRUE(done());
    }

    std::string messages() const {
        std::string all;
        for (const std::string& m : m_ui.messageTexts()) {
            all += m + "\n";
        }
        return all;
    }

    static void next(app::TForm1& form) { form.Button2->click(); }

    // Every state shows its texts whole (measured on the real display when the test runs
    // there, as CTest's WizardWindowInARealXWindow does). With ZERUBA_SCREENSHOT_DIR set
    // (scripts/demo and the end-to-end walk run the test in a real X window), each state
    // is saved as a picture to look at.
    static void snapshot(QWidget* w, const std::string& name) {
        if (w == nullptr) {
            return;
        }
        QApplication::processEvents();
        EXPECT_EQ(test::ClippedTexts(*w), std::vector<std::string>{}) << name;
        EXPECT_EQ(test::BadLineBreaks(*w), std::vector<std::string>{}) << name;
        const char* dir = std::getenv("ZERUBA_SCREENSHOT_DIR");
        if (dir == nullptr) {
            return;
        }
        EXPECT_TRUE(w->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"))) << name;
    }

    test::TempDir m_temp;
    tools::demo::InstallResult m_install;
    std::unique_ptr<ScopedEnv> m_common, m_docs, m_tmp;
    platform::ScriptedInteraction m_ui;
    std::unique_ptr<app::TForm1> m_form;
};

TEST_F(WizardWindowTest, StandAloneRunWritesTheFileThatValidates) {
    app::TForm1& form = start({}, 1);
    ASSERT_TRUE(form.isVisible()) << messages();
    EXPECT_EQ(form.pageNames(), (QStringList{"page1", "page2", "page4", "page5"}));
    EXPECT_EQ(form.Button2->text(), "次へ(&N) >");
    EXPECT_FALSE(form.Button1->isVisible());

    snapshot(&form, "page1");
    next(form);
    ASSERT_EQ(form.currentPageName(), "page2");
    snapshot(&form, "page2-empty");
    // No data chosen yet: the warning, and the page stays.
    next(form);
    EXPECT_EQ(form.currentPageName(), "page2");
    EXPECT_EQ(m_ui.messageTexts(), (std::vector<std::string>{app::kNoDataChosen}));

    form.btnDataSentaku->click();
    ASSERT_EQ(form.listDataInfo->rowCount(), 4) << messages();
    const tools::demo::DemoCompany& company = tools::demo::companies()[0];
    EXPECT_EQ(form.listDataInfo->item(1, 1)->text().toStdString(), company.name);
    EXPECT_TRUE(form.dataOpen());
    snapshot(&form, "page2");

    next(form);
    ASSERT_EQ(form.currentPageName(), "page4");
    // A fresh installation: the file page offers the documents folder and a name made of
    // the data's code and the business prefix.
    EXPECT_EQ(form.Edit4a->text().toStdString(),
              m_temp.file("docs") + "/" + company.code + "_" + form.exportProfile()->BusinessPrefix + ".xml");
    snapshot(&form, "page4");
    EXPECT_EQ(form.exportProfile()->KomonsakiName, company.name);
    m_ui.clear();
    for (const std::string& refused : {std::string(), std::string("/a.xml"), m_temp.file("missing/a.xml")}) {
        form.Edit4a->setText(QString::fromStdString(refused));
        next(form);
        EXPECT_EQ(form.currentPageName(), "page4") << refused;
    }
    EXPECT_EQ(m_ui.recorded().size(), 3u);
    const std::string out = m_temp.file("out/minato.xml");
    // 参照: the screen's save dialog, in Japanese, starting in the documents folder; the
    // chosen path goes into the field.
    {
        controls::QtInteraction screen;
        platform::setInteraction(&screen);
        QTimer watch;
        QString title, saveButton, directory, suffix;
        QStringList filters;
        QObject::connect(&watch, &QTimer::timeout, &form, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) {
                return;
            }
            watch.stop();
            if (const char* dir = std::getenv("ZERUBA_SCREENSHOT_DIR")) {
                dialog->grab().save(QString::fromUtf8(dir) + "/save-dialog.png");
            }
            title = dialog->windowTitle();
            if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
                if (QPushButton* save = box->button(QDialogButtonBox::Save)) {
                    saveButton = save->text();
                }
            }
            directory = dialog->directory().absolutePath();
            suffix = dialog->defaultSuffix();
            filters = dialog->nameFilters();
            dialog->selectFile(QString::fromStdString(out));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        watch.start(0);
        form.BitBtn4a->click();
        platform::setInteraction(&m_ui);
        EXPECT_EQ(title, "中間ﾌｧｲﾙの指定");
        EXPECT_TRUE(saveButton.startsWith("保存")) << saveButton.toStdString();
        EXPECT_EQ(directory.toStdString(), m_temp.file("docs"));
        EXPECT_EQ(suffix, "xml");
        EXPECT_EQ(filters, (QStringList{"中間ﾌｧｲﾙ (*.XML)", "すべてのﾌｧｲﾙ (*.*)"}));
    }
    EXPECT_EQ(form.Edit4a->text().toStdString(), out);
    next(form);
    ASSERT_EQ(form.currentPageName(), "page5");
    EXPECT_EQ(form.Button2->text(), "完了(&F)");
    const QStringList summary = form.Memo5b->toPlainText().split('\n');
    ASSERT_EQ(summary.size(), 7);
    EXPECT_EQ(summary[1].toStdString(), std::string(" 会社名        : ") + company.name);
    EXPECT_EQ(summary.last().toStdString(), " " + out);
    snapshot(&form, "page5");

    m_ui.clear();
    // Looks at each event run of the progress dialog; the picture is taken once the
    // dialog shows the row count.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &form, [&form, &watch] {
        if (form.progressDialog()->Handle() && form.progressDialog()->InfoLabel().contains("件")) {
            watch.stop();
            snapshot(form.progressDialog()->Handle(), "progress");
        }
    });
    watch.start(0);
    next(form);
    EXPECT_EQ(m_ui.messageTexts(), (std::vector<std::string>{"中間ファイルが作成されました。\r"}));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.resultCode(), 0);
    // The progress line counted the register's rows as they were read.
    const QRegularExpressionMatch progress =
        QRegularExpression(R"(\((\d+) / (\d+) 件\)$)").match(form.progressDialog()->InfoLabel());
    ASSERT_TRUE(progress.hasMatch()) << form.progressDialog()->InfoLabel().toStdString();
    EXPECT_GT(progress.captured(1).toInt(), 0);
    EXPECT_LE(progress.captured(1).toInt(), progress.captured(2).toInt());

    const test::ParsedXml xml = test::ParsedXml::fromFile(out);
    EXPECT_EQ(xml.validate(test::hj19SchemaPath()), std::vector<std::string>{});
    EXPECT_EQ(xml.text("/REPORT/BASIC/KOMONSAKINAME"), company.name);
    EXPECT_GT(xml.count("/REPORT/DATA/HJK160119/TEIGAKU_MEISAI_19"), 0);
    // Nothing but the file in its folder: the temporary file went with the save.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_temp.file("out")), fs::directory_iterator()), 1);
}

TEST_F(WizardWindowTest, WithACallerNoAssetStaysOnTheSummaryAndAMissingFolderIsReported) {
    const std::string out = m_temp.file("out/none.xml");
    app::TForm1& form = start({"4242,1234,5," + out}, 4);
    ASSERT_TRUE(form.isVisible()) << messages();
    EXPECT_EQ(form.pageNames(), (QStringList{"page1", "page2", "page5"}));
    EXPECT_TRUE(form.Edit4a.isNull());
    next(form);
    form.btnDataSentaku->click();
    ASSERT_EQ(form.listDataInfo->rowCount(), 4) << messages();
    // The data page leads straight to the summary: four lines, no file block.
    next(form);
    ASSERT_EQ(form.currentPageName(), "page5");
    EXPECT_EQ(form.Memo5b->toPlainText().split('\n').size(), 4);
    snapshot(&form, "page5-caller");

    m_ui.clear();
    next(form);
    ASSERT_EQ(m_ui.messageTexts().size(), 1u);
    EXPECT_EQ(m_ui.messageTexts()[0].rfind(kNoAssetText, 0), 0u) << m_ui.messageTexts()[0];
    EXPECT_EQ(m_ui.recorded()[0].message.kind, platform::MsgKind::Information);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.currentPageName(), "page5");
    EXPECT_EQ(form.resultCode(), 1);
    EXPECT_FALSE(fs::exists(out));

    // The caller's file in a folder that does not exist: reported, the wizard stays and
    // the result code is kept.
    form.exportProfile()->ExportFile = m_temp.file("missing/none.xml");
    m_ui.clear();
    next(form);
    ASSERT_EQ(m_ui.messageTexts().size(), 1u);
    EXPECT_EQ(m_ui.recorded()[0].message.kind, platform::MsgKind::Error);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.resultCode(), 1);
    EXPECT_FALSE(form.progressDialog()->shown());

    // A stop requested while the run goes (a termination request cancels the progress
    // dialog's work): reported, nothing written, the wizard stays.
    form.exportProfile()->ExportFile = out;
    m_ui.clear();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &form, [&form, &watch] {
        if (form.progressDialog()->Handle() && form.progressDialog()->InfoLabel().contains("件")) {
            watch.stop();
            form.progressDialog()->Handle()->requestCancel();
        }
    });
    watch.start(0);
    next(form);
    EXPECT_EQ(m_ui.messageTexts(), (std::vector<std::string>{"連動データの作成を中断しました。"}));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.resultCode(), 1);

    // Cancel answered No keeps everything; Yes ends with code 1.
    m_ui.setAnswers({"No", "Yes"});
    form.btnCancel->click();
    EXPECT_TRUE(form.isVisible());
    form.btnCancel->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.resultCode(), 1);
    EXPECT_EQ(m_ui.messageTexts().back(), app::kCancelQuestion);
}

TEST_F(WizardWindowTest, DataChoiceChecksPasswordAndRightsAndReleasesARefusedData) {
    struct Case {
        const char* what;
        std::string operatorCode, password;
        int rec;
        std::vector<std::string> answers;
        bool opened;
    };
    const Case cases[] = {
        {"data password typed right", "11", "jimusho", 3, {"Aoba2020"}, true},
        // A refusal asks whether to choose other data: Cancel leaves the page without data.
        {"data password typed wrong", "11", "jimusho", 3, {"Aoba2021", "Aoba2021", "Aoba2021", "Cancel"}, false},
        {"operator without the right on all facilities", "12", "tanto", 2, {"Cancel"}, false},
        {"restricted operator with a right on the data", "12", "tanto", 4, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::TForm1& form = start({}, c.rec, c.operatorCode, c.password);
        ASSERT_TRUE(form.loggedIn()) << messages();
        next(form);
        m_ui.clear();
        m_ui.setAnswers(c.answers);
        form.btnDataSentaku->click();
        EXPECT_EQ(form.listDataInfo->rowCount(), c.opened ? 4 : 0) << messages();
        EXPECT_EQ(form.dataOpen(), c.opened);
        EXPECT_EQ(db::DM->IBDatabaseDAT.isAttached(), c.opened);
        if (!c.opened) {
            // The refusal was shown with the question whether to choose other data.
            const auto& recorded = m_ui.recorded();
            EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [](const platform::RecordedRequest& r) {
                return r.type == platform::RecordedRequest::Type::Message2 &&
                       platform::message2Text(r.message2).find(app::kChooseAgainQuestion) != std::string::npos;
            })) << messages();
            // The page stays without data.
            next(form);
            EXPECT_EQ(form.currentPageName(), "page2");
        }
        m_ui.setAnswers({"Yes"});
        form.btnCancel->click();
        EXPECT_FALSE(form.isVisible());
        m_form.reset();
    }
}

TEST_F(WizardWindowTest, LinkSettingsStyleColoursAndTheOperatorsFont) {
    app::TForm1& form = start({}, 1);
    next(form);
    form.btnDataSentaku->click();
    ASSERT_TRUE(form.dataOpen()) << messages();

    // An older product's text in SISETUMST moves into the settings key and the work file.
    const std::string oldText = "[HJ_株主資本等変動計算書]\r\nSAKUSEI=1\r\n";
    {
        fb::TransactionScope scope(db::DM->IBTransactionDAT);
        db::DM->IBQACC1.clear();
        db::DM->IBQACC1.add("UPDATE OR INSERT INTO SISETUMST(SCODE,XSTR7) VALUES(' ',:X) MATCHING (SCODE)");
        db::DM->IBQACC1.setBlobText("X", oldText);
        db::DM->IBQACC1.execute();
        scope.commit();
    }
    const std::string temp = m_temp.file("tmp");
    app::RestoreLinkSettings(*db::DM, temp);
    const std::string file = temp + "/" + app::kLinkSettingsFile;
    EXPECT_EQ(text::fromCp932(platform::readWholeFile(file)), oldText);
    {
        fb::TransactionScope scope(db::DM->IBTransactionDAT);
        db::DM->IBQACC1.clear();
        db::DM->IBQACC1.add("SELECT XSTR7 FROM SISETUMST WHERE SCODE=' '");
        db::DM->IBQACC1.open();
        EXPECT_EQ(db::DM->IBQACC1.field("XSTR7").asText(), "");
        db::DM->IBQACC1.close();
        scope.commit();
    }
    // The product changed the file; the run stores it back, the next choice reads it.
    const std::string changed = "[HJ_株主資本等変動計算書]\r\nSAKUSEI=0\r\n";
    platform::writeFileAtomically(file, text::toCp932(changed));
    app::StoreLinkSettings(temp);
    std::filesystem::remove(file);
    app::RestoreLinkSettings(*db::DM, temp);
    EXPECT_EQ(text::fromCp932(platform::readWholeFile(file)), changed);
    EXPECT_TRUE(app::HasLinkSettings("HJ"));
    EXPECT_FALSE(app::HasLinkSettings("HJ_G"));

    // Print colour styles of the operator.
    const int op = config::SystemDef.OperatorCode;
    EXPECT_EQ(db::GetStyleColor(*db::DM, op, "標準"), std::nullopt);
    ASSERT_TRUE(db::PutStyleColor(*db::DM, op, "標準", "1,2,3"));
    ASSERT_TRUE(db::PutStyleColor(*db::DM, op, "標準", "4,5,6"));
    EXPECT_EQ(db::GetStyleColor(*db::DM, op, "標準"), std::optional<std::string>("4,5,6"));
    EXPECT_EQ(db::GetStyleColor(*db::DM, op + 1, "標準"), std::nullopt);

    // The operator's font: only a name the system lists after its first entry.
    db::TSysDefRec rec;
    rec.FontName = "IPAGothic";
    rec.FontSize = 11;
    rec.FontStyle = 3;
    const QFont base("IPAPGothic");
    const std::optional<QFont> applied = app::OperatorDisplayFont(base, rec, {"Other", "IPAGothic"});
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->family(), "IPAGothic");
    EXPECT_EQ(applied->pointSize(), 11);
    EXPECT_TRUE(applied->bold() && applied->italic());
    EXPECT_FALSE(app::OperatorDisplayFont(base, rec, {"IPAGothic", "Other"}));
    EXPECT_FALSE(app::OperatorDisplayFont(base, rec, {"Other"}));
    // The window's display font is a copy of its own font until an operator font applies.
    EXPECT_EQ(form.printFont(), form.font());
}

} // namespace
