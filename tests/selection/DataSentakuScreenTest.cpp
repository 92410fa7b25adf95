// The data selection screen on a real system database (embedded) with data folders
// that hold a data file and an information file: its grid, colours and captions, the
// selection with the folder check and the state rule, cancelling, sorting, the
// incremental search, refreshing and the details write-back; then the screen itself,
// launched by its process name and driven by keys.

#include "DataListFixture.h"

#include "config/SystemDef.h"
#include "controls/TxAnimeProgressDialog.h"
#include "db/DataCheckHook.h"
#include "db/SysDefRec.h"
#include "db/TDataInfomation.h"
#include "platform/Folders.h"
#include "selection/DataSentakuLogic.h"
#include "selection/DataSentakuParams.h"
#include "selection/Processes.h"
#include "selection/SyoriKidou.h"
#include "selection/TDataSentakuBox.h"
#include "selection/TDataSyosaiInfoBox.h"
#include "tests/support/ScreenCheck.h"
#include "tools/demo/DemoInstaller.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace zeruba::selection::test {
namespace {

using platform::RecordedRequest;

// "%.4d" pads the data list row number to four digits, so 2 gives "0002". The eight-byte buffer
// leaves room for longer numbers and the terminator.
std::string fourDigits(int rec) {
    char text[8];
    std::snprintf(text, sizeof text, "%.4d", rec);
    return text;
}

class DataSentakuScreen : public DataListFixture {
protected:
    // Data folders live under the temporary directory, and DataPath starts empty. Several tests
    // check that a refused choice leaves DataPath at "".
    void SetUp() override {
        DataListFixture::SetUp();
        config::SystemDef.DataRoot = m_temp.path();
        config::SystemDef.DataPath.clear();
    }

    // folderOf(2) is <temp>/data/0002. folderOf(8) + "/b" and the shared folders elsewhere are
    // built by the tests themselves.
    std::string folderOf(int rec) const { return m_temp.path() + "/data/" + fourDigits(rec); }

    // A data folder with a data file and an information file in the given state.
    std::string putData(int rec, int status = db::kDataStatusFree, int opCode = 0, const std::string& opName = {}) {
        // The data file is written only when missing, so a second call for the same row keeps
        // content a test put there. The information fields come from the row number: rec 2 gets
        // SHOUGOU "会社2", DATALISTNAME "データ2" and NENDO 22.
        const std::string folder = folderOf(rec);
        std::filesystem::create_directories(folder);
        if (!std::filesystem::exists(folder + "/vnacc.fdb")) {
            std::ofstream(folder + "/vnacc.fdb") << "data";
        }
        db::TDataInfomationRec info;
        info.STATUS = static_cast<std::uint8_t>(status);
        info.OPCODE = opCode;
        info.OPERATOR = opName;
        info.SHOUGOU = "会社" + std::to_string(rec);
        info.DATALISTNAME = "データ" + std::to_string(rec);
        info.NENDO = 20 + rec;
        info.KISHU = "2024/04/01";
        info.KIMATU = "2025/03/31";
        // A major version of 15 matches the "15" the wizard parameters ask for.
        info.VERSION1[0] = 15;
        info.DATAKBN = 1;
        db::TDataInfomation writer(*m_dm);
        // WriteIniFile writes the information file into the folder; a test removes it as
        // vnacc.ini.
        writer.WriteIniFile(folder, "", info);
        return folder;
    }

    // A named data list row for a folder of the data folder.
    void putNamed(int rec, const std::string& code, int nendo = 20, int dataStatus = 0) {
        // Named rows start in 2024 with the given year number and code. A nonzero dataStatus is
        // written afterwards to DATA_STATUS, where 1 is what the tests use for damaged.
        putRow({.rec = rec,
                .name = "データ" + std::to_string(rec),
                .company = "会社" + std::to_string(rec),
                .folder = folderOf(rec),
                .nendo = nendo,
                .startYear = 2024,
                .code = code});
        if (dataStatus != 0) {
            db::test::execSql(db(), "UPDATE DATALIST SET DATA_STATUS=" + std::to_string(dataStatus) +
                                        " WHERE REC=" + std::to_string(rec));
        }
    }
    // A free row has only its number and folder, with no name or company.
    void putFree(int rec) { putRow({.rec = rec, .folder = folderOf(rec)}); }

    // SetParams must come before Prepare, because Prepare builds the rows for the parameters. The
    // parameter text is "\r"-separated key=value pairs.
    std::unique_ptr<TDataSentakuLogic> prepared(const std::string& params) {
        auto logic = std::make_unique<TDataSentakuLogic>(*m_dm);
        logic->SetParams(ParamList::fromText(params));
        logic->Prepare();
        return logic;
    }
    // The wizard's parameters plus FormStyle=2, joined with "\r" like every parameter text here.
    static std::string wizardParams() { return dataSentakuParamText(1, "15") + "\rFormStyle=2"; }

    // The grid row of a data list row number; -1 when not shown.
    static int rowOfRec(const TDataSentakuLogic& logic, int rec) {
        for (std::size_t i = 0; i < logic.Rows().size(); ++i) {
            if (logic.Rows()[i].child < 0 && logic.RecOf(static_cast<int>(i)).REC == rec) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // The recorded requests include the two-part message boxes whose message2 the tests read.
    std::vector<RecordedRequest> shown() const { return m_ui.recorded(); }
};

TEST(DataSentakuGrid, ColumnsFollowTheModeAndTheCloudSetting) {
    struct Case {
        std::uint8_t mode;
        bool cloud;
        int cloudWidth, nameWidth, lockWidth, sharedWidth;
    };
    // Each case gives the mode, the cloud setting and the widths of four columns. The name column
    // takes the cloud column's width when there is no cloud (208 + 40 = 248). Mode 0 shows the
    // shared column (32) and hides the lock column, and mode 1 does the reverse.
    for (const Case& c : {Case{0, true, 40, 208, 0, 32}, Case{0, false, 0, 248, 0, 32}, Case{1, true, 40, 208, 32, 0},
                          Case{1, false, 0, 248, 32, 0}}) {
        const auto columns = GridColumns(c.mode, c.cloud);
        EXPECT_EQ(columns[gridcol::kCloud].width, c.cloudWidth);
        EXPECT_EQ(columns[gridcol::kName].width, c.nameWidth);
        EXPECT_EQ(columns[gridcol::kLock].width, c.lockWidth);
        EXPECT_EQ(columns[gridcol::kShared].width, c.sharedWidth);
        EXPECT_EQ(columns[gridcol::kNo].header, "No");
        EXPECT_EQ(columns[gridcol::kName].header, "データ名  ");
        EXPECT_EQ(columns[gridcol::kPeriod].width, 180);
    }
    // SortHeader appends ▲ for ascending and ▼ for descending.
    EXPECT_EQ(SortHeader("会計年度", false), "会計年度▲");
    EXPECT_EQ(SortHeader("会計年度", true), "会計年度▼");
}

TEST(DataSentakuGrid, VirtualKeysBecomeSearchCharacters) {
    struct Case {
        int vk;
        std::optional<char> c;
    };
    // Letters and top-row digits map to themselves. Keypad codes 96 to 105 give '0' to '9' (105 -
    // 96 = 9), 106 gives '*' and 111 gives '/'. The punctuation codes 186 to 226 map as listed,
    // with 219 and 225 both giving '['. Return, space and 112 give no character.
    for (const Case& c : {Case{'A', 'A'}, Case{'Z', 'Z'}, Case{'0', '0'}, Case{96, '0'}, Case{105, '9'}, Case{106, '*'},
                          Case{111, '/'}, Case{186, ':'}, Case{187, ';'}, Case{188, ','}, Case{191, '/'},
                          Case{192, '@'}, Case{219, '['}, Case{222, '^'}, Case{225, '['}, Case{226, '\\'},
                          Case{13, std::nullopt}, Case{32, std::nullopt}, Case{112, std::nullopt}}) {
        EXPECT_EQ(SearchCharOfKey(c.vk), c.c) << c.vk;
    }
    // Japanese keyboard punctuation reaches the same codes from the screen's key events.
    EXPECT_EQ(TDataSentakuBox::virtualKeyOf(Qt::Key_A, "a", false), 'A');
    EXPECT_EQ(TDataSentakuBox::virtualKeyOf(Qt::Key_5, "5", true), 101);
    EXPECT_EQ(TDataSentakuBox::virtualKeyOf(Qt::Key_Minus, "-", false), 189);
    EXPECT_EQ(TDataSentakuBox::virtualKeyOf(Qt::Key_At, "@", false), 192);
    EXPECT_EQ(TDataSentakuBox::virtualKeyOf(Qt::Key_Return, "\r", false), 0);
}

TEST_F(DataSentakuScreen, TheWizardsListShowsRowsWithTheirTextsAndColours) {
    putNamed(2, "A01", 21);
    putNamed(3, "B01", 22, 1); // marked damaged
    putNamed(4, "C01", 23);
    // Rec 4 gets minor version 1 and UPDATE_LOCK, which, with the newest version set below, paints
    // it Prohibited.
    db::test::execSql(db(), "UPDATE DATALIST SET UPDATE_LOCK=1, VER_MINOR1=1 WHERE REC=4");
    putFree(5);
    // Rec 6 has data type 2, rec 7 has major version 16, and rec 8 is a combined set (gassan 1)
    // with one child row.
    putRow({.rec = 6, .name = "個人", .company = "個人", .folder = folderOf(6), .dataType = 2, .startYear = 2024});
    putRow({.rec = 7, .name = "新版", .company = "新版", .folder = folderOf(7), .startYear = 2024, .verMajor = 16});
    putRow({.rec = 8, .name = "合算", .company = "合算", .folder = folderOf(8), .startYear = 2024, .gassan = 1});
    putChild({.rec = 8, .rowNo = 1, .name = "支店", .folder = folderOf(8) + "/b", .startYear = 2024, .gassan = 10});

    auto logic = prepared(wizardParams());
    // The newest version 15.2.0 is above rec 4's version with minor 1, and rec 4's update lock
    // then makes it Prohibited. Redrawing after this call is what applies it.
    logic->SetNewestDataVersion(15, 2, 0);
    logic->SortByColumn(0); // the sort column again: descending, redrawn with the newest version set

    // Data type 2 and major version 16 are not the wizard's data.
    std::vector<int> recs;
    // RecOf(row) yields the parent's row for a child row too, so rec 8 appears twice. Recs 6 and 7
    // are left out, and the order is by No, descending.
    for (const TGridRow& row : logic->Rows()) {
        recs.push_back(logic->RecOf(row).REC);
    }
    EXPECT_EQ(recs, (std::vector<int>{8, 8, 5, 4, 3, 2}));
    EXPECT_EQ(logic->HeaderText(gridcol::kNo), "No▼");

    const TGridRow& named = logic->Rows()[static_cast<std::size_t>(rowOfRec(*logic, 2))];
    // The year number is shown with " 期", so rec 2's 21 reads "21 期", and the period joins start
    // and end with " ～ ".
    EXPECT_EQ(named.text[gridcol::kNendo], "21 期");
    EXPECT_EQ(named.text[gridcol::kPeriod], "2024/04/01 ～ 2025/03/31");
    // The folder is shown as the path it is, not abbreviated with "~".
    EXPECT_EQ(named.text[gridcol::kFolder], folderOf(2));
    EXPECT_EQ(named.version, "15.0.0");
    // A free row has an empty year cell, and its period is the bare separator "～".
    const TGridRow& free = logic->Rows()[static_cast<std::size_t>(rowOfRec(*logic, 5))];
    EXPECT_EQ(free.text[gridcol::kNendo], "");
    EXPECT_EQ(free.text[gridcol::kPeriod], "～");
    // The child row's name is its two-digit row number and its name, "01 支店". Its child index 0
    // marks it as the first sub-row.
    EXPECT_EQ(logic->Rows()[1].text[gridcol::kName], "01 支店");
    EXPECT_EQ(logic->Rows()[1].child, 0);

    // Damage comes from DATA_STATUS 1. The other rows alternate Normal and Alternate, counting the
    // child row: row 0 is Normal, row 1 (the child) is Alternate and row 2 is Normal.
    EXPECT_EQ(logic->Rows()[static_cast<std::size_t>(rowOfRec(*logic, 3))].colour, TRowColour::Damaged);
    EXPECT_EQ(logic->Rows()[static_cast<std::size_t>(rowOfRec(*logic, 4))].colour, TRowColour::Prohibited);
    EXPECT_EQ(logic->Rows()[0].colour, TRowColour::Normal);
    EXPECT_EQ(logic->Rows()[1].colour, TRowColour::Alternate);
    EXPECT_EQ(logic->Rows()[2].colour, TRowColour::Normal);
}

TEST_F(DataSentakuScreen, KeyCaptionsOfTheWizardOnlyOfferSelectingAUsableRow) {
    putNamed(2, "A01");
    putNamed(3, "B01", 20, 1);
    // netDrive 1 marks a shared row whose folder lies outside the data root.
    putRow({.rec = 4, .name = "共有", .company = "共有", .folder = "/srv/share/x", .netDrive = 1, .startYear = 2024});
    auto logic = prepared(wizardParams());

    // On a usable row the wizard offers only ESC and F12; F1 to F8 are blank.
    logic->SetCurrentRow(rowOfRec(*logic, 2));
    TKeyCaptions k = logic->KeyCaptions();
    EXPECT_EQ(k[keybtn::kEsc], "ESC:ｷｬﾝｾﾙ");
    for (int f = 1; f <= 8; ++f) {
        EXPECT_TRUE(IsBlankKeyCaption(k[static_cast<std::size_t>(f)])) << k[static_cast<std::size_t>(f)];
    }
    EXPECT_EQ(k[keybtn::kF12], "F12:選択");
    // While the screen is not responsive, F12 is blank.
    logic->SetResponsive(false);
    EXPECT_EQ(logic->KeyCaptions()[keybtn::kF12], "F12:");
    logic->SetResponsive(true);

    // The damaged row (DATA_STATUS 1) and the shared row not taken out both blank F12. The shared
    // row gets F12 back only when KyoyuDataAuto is on.
    logic->SetCurrentRow(rowOfRec(*logic, 3));
    EXPECT_EQ(logic->KeyCaptions()[keybtn::kF12], "F12:");

    logic->SetCurrentRow(rowOfRec(*logic, 4));
    EXPECT_EQ(logic->KeyCaptions()[keybtn::kF12], "F12:");
    config::SystemDef.KyoyuDataAuto = true;
    EXPECT_EQ(logic->KeyCaptions()[keybtn::kF12], "F12:選択");
}

TEST_F(DataSentakuScreen, SharedButtonsFollowTheRowState) {
    putNamed(2, "A01");
    putFree(3);
    putRow({.rec = 4, .name = "共有", .company = "共有", .folder = "/srv/share/x", .netDrive = 1, .startYear = 2024});
    putRow({.rec = 5,
            .name = "取得済",
            .company = "取得済",
            .folder = "/srv/share/y",
            .netDrive = 1,
            .startYear = 2024,
            .kyoyuLock = 1});
    putRow({.rec = 6, .folder = "/srv/share/z", .netDrive = 1});
    auto logic = prepared("SyoriType=0");
    struct Case {
        int rec;
        bool take, store;
    };
    // Expected take and store per row: a local named row has neither, a free row and an untaken
    // shared row offer take, a shared row with kyoyuLock offers store, and a shared row with no
    // name offers neither.
    for (const Case& c : {Case{2, false, false}, Case{3, true, false}, Case{4, true, false}, Case{5, false, true},
                          Case{6, false, false}}) {
        logic->SetCurrentRow(rowOfRec(*logic, c.rec));
        const TSharedButtons b = logic->SharedButtonState();
        EXPECT_EQ(b.take, c.take) << c.rec;
        EXPECT_EQ(b.store, c.store) << c.rec;
    }
    // With KyoyuDataAuto on, the store button of the taken row is withdrawn.
    config::SystemDef.KyoyuDataAuto = true;
    logic->SetCurrentRow(rowOfRec(*logic, 5));
    EXPECT_FALSE(logic->SharedButtonState().store);
}

TEST_F(DataSentakuScreen, SelectingAUsableRowPutsItsFolderInDataPath) {
    putNamed(2, "A01");
    putData(2);
    auto logic = prepared(wizardParams());
    logic->SetCurrentRow(rowOfRec(*logic, 2));
    // Close with result 1. Both DataPath and DataListPath become the row's folder, and no message
    // is shown.
    EXPECT_EQ(logic->Select(), TScreenAction::Close);
    EXPECT_EQ(logic->Result(), 1);
    EXPECT_EQ(config::SystemDef.DataPath, folderOf(2));
    EXPECT_EQ(config::SystemDef.DataListPath, folderOf(2));
    EXPECT_TRUE(messages().empty());
}

TEST_F(DataSentakuScreen, SharedDataNotTakenOutIsChosenOnlyWithAutomation) {
    // The shared copy sits in folderOf(40), apart from any local folder, and row 4 points at it.
    const std::string shared = putData(40); // the shared copy, in a folder of its own
    putRow({.rec = 4, .name = "共有", .company = "共有", .folder = shared, .netDrive = 1, .startYear = 2024});
    config::SystemDef.DataDir = m_temp.path() + "/local";
    auto logic = prepared(wizardParams());
    logic->SetCurrentRow(rowOfRec(*logic, 4));
    // Without automation, Select on the untaken shared row does nothing and shows nothing.
    EXPECT_EQ(logic->Select(), TScreenAction::Stay); // F12 is blank: nothing happens
    EXPECT_TRUE(messages().empty());

    config::SystemDef.KyoyuDataAuto = true;
    // With automation, DataPath becomes the local DataDir plus the row's four-digit number
    // ("/0004"), while DataListPath keeps the shared folder.
    EXPECT_EQ(logic->Select(), TScreenAction::Close);
    EXPECT_EQ(config::SystemDef.DataPath, m_temp.path() + "/local/0004");
    EXPECT_EQ(config::SystemDef.DataListPath, shared);
    EXPECT_TRUE(messages().empty());
}

TEST_F(DataSentakuScreen, AFreeRowOrAFolderThatLostItsDataIsNeverChosen) {
    putFree(3);
    putNamed(4, "D01");
    // Rec 4's folder exists but holds no data file.
    std::filesystem::create_directories(folderOf(4));
    config::SystemDef.DataPath = "/elsewhere";
    auto logic = prepared(wizardParams());

    // Rec 3 is a free row and rec 4's folder lacks a data file. Both stay on the screen with
    // kNoDataInFolderMessage, and DataPath keeps "/elsewhere".
    logic->SetCurrentRow(rowOfRec(*logic, 3));
    EXPECT_EQ(logic->Select(), TScreenAction::Stay);
    logic->SetCurrentRow(rowOfRec(*logic, 4));
    EXPECT_EQ(logic->Select(), TScreenAction::Stay);

    EXPECT_EQ(messages(), (std::vector<std::string>{kNoDataInFolderMessage, kNoDataInFolderMessage}));
    EXPECT_EQ(config::SystemDef.DataPath, "/elsewhere");
    // The row of the folder without data became a free row, in the list and on the screen.
    EXPECT_EQ(value("SELECT ENTTEXT || '|' || SHOUGOU FROM DATALIST WHERE REC=4"), "|");
    EXPECT_EQ(logic->RecOf(logic->CurrentRow()).REC, 4);
    EXPECT_EQ(logic->Rows()[static_cast<std::size_t>(logic->CurrentRow())].text[gridcol::kPeriod], "～");
}

TEST_F(DataSentakuScreen, TheStateRuleRefusesBusyDataWithTheStatusBox) {
    struct Case {
        std::uint8_t mode;
        int state;
        bool allowed;
        bool box;
    };
    // StateAllowed is called on a logic that was never prepared; only the record, the folder and
    // SystemMode feed it.
    auto logic = std::make_unique<TDataSentakuLogic>(*m_dm);
    // Mode 0 refuses states 0 and 10 silently, allows 1, and refuses 2 and 3 with the status box.
    // Mode 1 allows 2 and refuses 8 with the box.
    for (const Case& c :
         {Case{0, 0, false, false}, Case{0, 1, true, false}, Case{0, 2, false, true}, Case{1, 2, true, false},
          Case{0, 3, false, true}, Case{1, 8, false, true}, Case{0, 10, false, false}}) {
        config::SystemMode = c.mode;
        // The recorder is cleared per case, so recorded() counts only this case's box.
        m_ui.clear();
        db::TDataInfomationRec rec;
        rec.STATUS = static_cast<std::uint8_t>(c.state);
        rec.OPCODE = 100000012; // group 10000, login code 12
        rec.OPERATOR = "山田";
        EXPECT_EQ(logic->StateAllowed(rec, "/d/0002"), c.allowed) << int(c.mode) << "/" << c.state;
        ASSERT_EQ(m_ui.recorded().size(), c.box ? 1u : 0u) << c.state;
        if (c.box) {
            const platform::TMessage2InfoRec& box = m_ui.recorded()[0].message2;
            EXPECT_EQ(box.title, "選択データの状態");
            EXPECT_EQ(box.lines[0].color, platform::kColorRed);
            EXPECT_EQ(box.lines[0].text, "このデータは" + GetDataStatusName(c.state) + "のため処理が行えません。");
            const std::size_t first = c.state == 2 ? 2 : 1;
            if (c.state == 2) {
                EXPECT_EQ(box.lines[1].text, kInUseRecoveryText);
            }
            EXPECT_EQ(box.lines[first].text, "【データフォルダ】");
            EXPECT_EQ(box.lines[first + 1].text, "　/d/0002");
            EXPECT_EQ(box.lines[first + 4].text, "　12");
            EXPECT_EQ(box.lines[first + 7].text, "　山田");
        }
    }
}

TEST_F(DataSentakuScreen, DataInUseInStandAloneModeStaysOnTheScreen) {
    putNamed(2, "A01");
    // The data is marked in use by another operator, which the stand-alone wizard refuses.
    putData(2, db::kDataStatusInUse, 100010007, "佐藤");
    auto logic = prepared(wizardParams());
    logic->SetCurrentRow(rowOfRec(*logic, 2));
    EXPECT_EQ(logic->Select(), TScreenAction::Stay);
    ASSERT_EQ(shown().size(), 1u);
    // The box's second line is the in-use recovery text, and DataPath stays empty.
    EXPECT_EQ(shown()[0].message2.lines[1].text, kInUseRecoveryText);
    EXPECT_EQ(config::SystemDef.DataPath, "");
}

TEST_F(DataSentakuScreen, DamagedDataIsPaintedRedAndNotChosen) {
    putNamed(2, "A01");
    putData(2, db::kDataStatusDamaged);
    // A folder whose data file is no database and that has no information file yet: the
    // failed attachment runs the data check, which finds the damage.
    putNamed(3, "B01");
    putData(3);
    std::filesystem::remove(folderOf(3) + "/vnacc.ini");
    // 65536 filler bytes make the data file something that is no database, so attaching it fails.
    std::ofstream(folderOf(3) + "/vnacc.fdb", std::ios::binary | std::ios::trunc) << std::string(65536, '\xAB');
    config::SystemDef.DataCheckEnabled = true;
    std::vector<std::string> checked;
    // The hook notes each checked folder with its quiet flag, then reports damage through
    // DataDamaged = 1 and result 0.
    db::DataCheckHook = [&](const std::string&, const std::string& folder, bool quiet, int& result) {
        checked.push_back(folder + (quiet ? " quiet" : " loud"));
        db::DataDamaged = 1;
        result = 0;
    };
    auto logic = prepared(wizardParams());

    // Both rows stay on the screen, stay current, turn Damaged and blank F12.
    for (int rec : {2, 3}) {
        logic->SetCurrentRow(rowOfRec(*logic, rec));
        EXPECT_EQ(logic->Select(), TScreenAction::Stay) << rec;
        const int row = rowOfRec(*logic, rec);
        EXPECT_EQ(logic->CurrentRow(), row);
        EXPECT_EQ(logic->Rows()[static_cast<std::size_t>(row)].colour, TRowColour::Damaged) << rec;
        EXPECT_EQ(logic->KeyCaptions()[keybtn::kF12], "F12:");
    }
    // Only rec 3 runs the check, and quietly; rec 2 is refused from its information file's status
    // without a check.
    EXPECT_EQ(checked, (std::vector<std::string>{folderOf(3) + " quiet"})) << testing::PrintToString(messages());
    EXPECT_EQ(config::SystemDef.DataPath, "");
}

TEST_F(DataSentakuScreen, CancellingReChecksThePreviousData) {
    putNamed(2, "A01");
    putData(2);
    putNamed(3, "B01");
    putData(3, db::kDataStatusLocked, 100010005, "鈴木");

    // The previous data is still usable: it comes back, the list path is forgotten.
    config::SystemDef.DataPath = folderOf(2);
    config::SystemDef.DataListPath = "stale";
    auto logic = prepared(wizardParams());
    // Prepare makes the row of the current DataPath the current row.
    EXPECT_EQ(logic->RecOf(logic->CurrentRow()).REC, 2);
    // Cancel closes with result 2, keeps DataPath and clears DataListPath, because the previous
    // data is still usable.
    EXPECT_EQ(logic->Cancel(), TScreenAction::Close);
    EXPECT_EQ(logic->Result(), 2);
    EXPECT_EQ(config::SystemDef.DataPath, folderOf(2));
    EXPECT_EQ(config::SystemDef.DataListPath, "");
    EXPECT_TRUE(messages().empty());

    // The previous data was locked meanwhile: the status box says so, nothing changes.
    config::SystemDef.DataPath = folderOf(3);
    config::SystemDef.DataListPath = "stale";
    logic = prepared(wizardParams());
    // Cancel still closes, but the status box is shown and DataListPath is left "stale".
    EXPECT_EQ(logic->Cancel(), TScreenAction::Close);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].message2.lines[0].text, "このデータはデータロック中のため処理が行えません。");
    EXPECT_EQ(config::SystemDef.DataListPath, "stale");

    // ESC is ignored while the bottom panel is disabled.
    logic->SetBottomPanelEnabled(false);
    EXPECT_EQ(logic->Cancel(), TScreenAction::Stay);
}

TEST_F(DataSentakuScreen, AnEmptyListSelectsNothing) {
    config::SystemDef.DataPath = "/kept";
    auto logic = prepared(wizardParams());
    EXPECT_TRUE(logic->Rows().empty());
    // With no rows, Select does nothing, while Cancel closes with result 2 and leaves DataPath
    // alone.
    EXPECT_EQ(logic->Select(), TScreenAction::Stay);
    EXPECT_EQ(logic->Cancel(), TScreenAction::Close);
    EXPECT_EQ(logic->Result(), 2);
    EXPECT_EQ(config::SystemDef.DataPath, "/kept");
}

TEST_F(DataSentakuScreen, HeadersSortAndTheSortIsSavedOnClosing) {
    putNamed(2, "A01", 30);
    putNamed(3, "B01", 10);
    putNamed(4, "C01", 20);
    auto logic = prepared(wizardParams());
    logic->SetCurrentRow(rowOfRec(*logic, 4));
    // The cloud column is not sortable, so SortByColumn returns false.
    EXPECT_FALSE(logic->SortByColumn(gridcol::kCloud));

    // The first click sorts the year ascending, so rec 3 (10) comes first. The second click sorts
    // descending, so rec 2 (30) comes first, and the No header loses its arrow.
    ASSERT_TRUE(logic->SortByColumn(gridcol::kNendo));
    EXPECT_EQ(logic->HeaderText(gridcol::kNendo), "会計年度▲");
    EXPECT_EQ(logic->RecOf(0).REC, 3);
    ASSERT_TRUE(logic->SortByColumn(gridcol::kNendo));
    EXPECT_EQ(logic->HeaderText(gridcol::kNendo), "会計年度▼");
    EXPECT_EQ(logic->HeaderText(gridcol::kNo), "No");
    EXPECT_EQ(logic->RecOf(0).REC, 2);
    // The same data stays current after a re-sort.
    EXPECT_EQ(logic->RecOf(logic->CurrentRow()).REC, 4);

    // Closing saves the sort as SORTCOL "2" and SORTTYPE "1" for this operator. A new screen reads
    // it back and shows the year header descending.
    logic->Closing();
    EXPECT_EQ(value("SELECT SORTCOL || ',' || SORTTYPE FROM KENSAKUJYOKEN WHERE OPCODE=100010001"), "2,1");
    auto again = prepared(wizardParams());
    EXPECT_EQ(again->HeaderText(gridcol::kNendo), "会計年度▼");
}

TEST_F(DataSentakuScreen, IncrementalSearchFindsTheNextCodeAfterTheCurrentRow) {
    putNamed(2, "AB1");
    putNamed(3, "AC1");
    putNamed(4, "ab2");
    putNamed(5, "X");
    auto logic = prepared(wizardParams());
    logic->SetCurrentRow(rowOfRec(*logic, 2));

    // SearchKey returns the timer interval to start: kSearchFirstIntervalMs for the first
    // character, kSearchNextIntervalMs after that. Return (13) gives 0 and adds nothing.
    EXPECT_EQ(logic->SearchKey('A'), kSearchFirstIntervalMs);
    EXPECT_EQ(logic->SearchKey('B'), kSearchNextIntervalMs);
    EXPECT_EQ(logic->SearchKey(13), 0);
    EXPECT_EQ(logic->SearchText(), "AB");
    // The search starts after the current row (rec 2) and ignores case. AC1 does not start with
    // "AB", but ab2 does, so rec 4 becomes current and the text is cleared.
    logic->SearchTimerFired();
    EXPECT_EQ(logic->RecOf(logic->CurrentRow()).REC, 4); // after the current row, case ignored
    EXPECT_EQ(logic->SearchText(), "");

    // Starting from rec 4, nothing after it starts with "AB", so the search wraps round and finds
    // rec 2.
    logic->SearchKey('A');
    logic->SearchKey('B');
    logic->SearchTimerFired();
    EXPECT_EQ(logic->RecOf(logic->CurrentRow()).REC, 2); // wrapped round to the first rows

    // Ten keys keep only eight characters. When nothing matches, the current row stays as it was.
    for (int i = 0; i < 10; ++i) {
        logic->SearchKey('Z');
    }
    EXPECT_EQ(logic->SearchText(), "ZZZZZZZZ");
    logic->SearchTimerFired();
    EXPECT_EQ(logic->RecOf(logic->CurrentRow()).REC, 2); // nothing found: the row stays
}

TEST_F(DataSentakuScreen, RefreshingStopsWhereTheUserCancelled) {
    putNamed(2, "A01");
    putNamed(3, "B01");
    putNamed(4, "C01");
    auto logic = prepared(wizardParams());

    // Answering "No" to the question ends the refresh with false, and the callback is never
    // called.
    m_ui.setAnswers({"No"});
    EXPECT_FALSE(logic->RefreshAll([](int) { return true; }));
    EXPECT_EQ(messages(), (std::vector<std::string>{kRefreshQuestion}));

    m_ui.setAnswers({"Yes"});
    std::vector<int> asked;
    // The callback gets 1-based row numbers. It returns true for row 1 and false for row 2, so the
    // refresh stops before row 2 is refreshed.
    EXPECT_TRUE(logic->RefreshAll([&](int row) {
        asked.push_back(row);
        return row < 2;
    }));
    EXPECT_EQ(asked, (std::vector<int>{1, 2}));
    // Only the first row, whose folder has no data, became a free row.
    EXPECT_EQ(value("SELECT LIST(ENTTEXT, ',') FROM (SELECT ENTTEXT FROM DATALIST ORDER BY REC)"), ",データ3,データ4");

    // Progress text is given for row 10, with that number in it, and none for row 4.
    EXPECT_EQ(RefreshProgressText(4), std::nullopt);
    EXPECT_EQ(RefreshProgressText(10), std::optional<std::string>("データリスト（10行目）の更新中…"));

    // While the screen is not responsive, RefreshAll refuses with kNotResponsiveMessage without
    // asking.
    logic->SetResponsive(false);
    m_ui.clear();
    EXPECT_FALSE(logic->RefreshAll({}));
    EXPECT_EQ(messages(), (std::vector<std::string>{kNotResponsiveMessage}));
}

TEST_F(DataSentakuScreen, RefreshingReadsTheDataFolders) {
    putFree(2);
    putData(2);
    auto logic = prepared("SyoriType=0");
    // Stand-alone type 0 with no named data refreshes every row as it opens.
    EXPECT_EQ(value("SELECT ENTTEXT || '|' || SHOUGOU || '|' || NENDO FROM DATALIST WHERE REC=2"), "データ2|会社2|22");
    EXPECT_EQ(logic->Rows()[static_cast<std::size_t>(rowOfRec(*logic, 2))].text[gridcol::kNendo], "22 期");
}

TEST_F(DataSentakuScreen, DetailsAreWrittenBackToTheInformationFileAndTheList) {
    putNamed(2, "A01");
    const std::string folder = putData(2, db::kDataStatusInUse, 100010007, "佐藤");
    auto logic = prepared(wizardParams());
    logic->SetCurrentRow(rowOfRec(*logic, 2));
    db::TDataInfomationRec seen;
    // The dialog hook gets the information file's record, so the in-use status shows up there.
    logic->DetailsDialog = [&](const TDataListRec&, const db::TDataInfomationRec& info) {
        seen = info;
        return std::optional<TDataSyosaiResult>(
            TDataSyosaiResult{.listName = "新しい名前", .updateLock = 1, .readOnly = 1, .clearState = true});
    };
    logic->ShowDetails();
    EXPECT_EQ(seen.STATUS, db::kDataStatusInUse);

    db::TDataInfomationRec info;
    db::ReadDataInfoFile(db::DataInfoFilePath(folder), info);
    EXPECT_EQ(info.DATALISTNAME, "新しい名前");
    EXPECT_EQ(info.UPDATE_LOCK, 1);
    EXPECT_EQ(info.READ_ONLY, 1);
    EXPECT_EQ(info.STATUS, db::kDataStatusFree);
    EXPECT_EQ(value("SELECT ENTTEXT || '|' || UPDATE_LOCK || '|' || READ_ONLY FROM DATALIST WHERE REC=2"),
              "新しい名前|1|1");
    EXPECT_EQ(logic->Rows()[static_cast<std::size_t>(logic->CurrentRow())].text[gridcol::kName], "新しい名前");

    // Cancelled: nothing is written.
    logic->DetailsDialog = [](const TDataListRec&, const db::TDataInfomationRec&) {
        return std::optional<TDataSyosaiResult>();
    };
    logic->ShowDetails();
    EXPECT_EQ(value("SELECT ENTTEXT FROM DATALIST WHERE REC=2"), "新しい名前");
}

TEST_F(DataSentakuScreen, DestinationTypesRefuseDataAndTheCurrentData) {
    putNamed(2, "A01");
    putData(2);
    putFree(3);
    config::SystemDef.DataPath = folderOf(2);
    auto logic = prepared("SyoriType=2");
    logic->SetCurrentRow(rowOfRec(*logic, 2));
    // SyoriType 2 refuses the row of the data in use with kCurrentDataMessage, accepts the free
    // rec 3 and reports its folder as both PATH1 and PATH2.
    EXPECT_EQ(logic->Select(), TScreenAction::Stay);
    logic->SetCurrentRow(rowOfRec(*logic, 3));
    EXPECT_EQ(logic->Select(), TScreenAction::Close);
    EXPECT_EQ(logic->PathResult(), "PATH1=" + folderOf(3) + "\rPATH2=" + folderOf(3));
    EXPECT_EQ(messages(), (std::vector<std::string>{kCurrentDataMessage}));
    EXPECT_TRUE(IsBlankKeyCaption(logic->KeyCaptions()[3]));
}

TEST_F(DataSentakuScreen, ClosingRecordsTheChosenDataForTheOperatorExceptForADestination) {
    // A SYSDEF row for this operator code must exist for Closing to record DATADIR in it.
    db::test::execSql(db(), "INSERT INTO SYSDEF(OPCODE) VALUES(100010001)");
    putNamed(2, "A01");
    putData(2);
    putFree(3);
    auto logic = prepared(wizardParams());
    logic->SetCurrentRow(rowOfRec(*logic, 2));
    ASSERT_EQ(logic->Select(), TScreenAction::Close);
    logic->Closing();
    EXPECT_EQ(value("SELECT DATADIR FROM SYSDEF WHERE OPCODE=100010001"), folderOf(2));

    // A destination choice neither records the folder nor keeps automation switched off.
    config::SystemDef.KyoyuDataAuto = true;
    config::SystemDef.DataPath = "/other";
    // Preparing a SyoriType 2 screen switches KyoyuDataAuto off and Closing switches it back on,
    // while DATADIR keeps rec 2's folder.
    logic = prepared("SyoriType=2");
    EXPECT_FALSE(config::SystemDef.KyoyuDataAuto);
    logic->SetCurrentRow(rowOfRec(*logic, 3));
    ASSERT_EQ(logic->Select(), TScreenAction::Close);
    logic->Closing();
    EXPECT_TRUE(config::SystemDef.KyoyuDataAuto);
    EXPECT_EQ(value("SELECT DATADIR FROM SYSDEF WHERE OPCODE=100010001"), folderOf(2));
    EXPECT_TRUE(messages().empty());
}

TEST_F(DataSentakuScreen, SavedConditionsFilterUntilTheyAreStopped) {
    // The saved condition (JYOKENUSE 1, DATACODE 'A') shows only A01 until StopConditions lifts
    // it.
    db::test::execSql(db(), "INSERT INTO KENSAKUJYOKEN(OPCODE,LISTTYPE,JYOKENUSE,DATACODE,SORTCOL,SORTTYPE) "
                            "VALUES(100010001,0,1,'A',0,0)");
    putNamed(2, "A01");
    putNamed(3, "B01");
    auto logic = prepared("SyoriType=0");
    EXPECT_TRUE(logic->ConditionsInUse());
    EXPECT_EQ(logic->Rows().size(), 1u);
    logic->StopConditions();
    EXPECT_FALSE(logic->ConditionsInUse());
    EXPECT_EQ(logic->Rows().size(), 2u);
}

TEST_F(DataSentakuScreen, TheCloseBoxOfTheStartingSelectionAsksToEndTheApplication) {
    config::SystemDef.AppName = "会計";
    auto logic = prepared("SyoriType=1");
    // For SyoriType 1, the close box asks whether to end the application named by AppName. "No"
    // gives no result and keeps the screen; "Yes" gives 3.
    m_ui.setAnswers({"No", "Yes"});
    EXPECT_EQ(logic->CloseBox(), std::nullopt);
    EXPECT_EQ(logic->CloseBox(), std::optional<int>(3));
    EXPECT_EQ(messages(), (std::vector<std::string>(2, "会計を終了します。よろしいですか？")));
    // Other types close as with ESC.
    logic = prepared(wizardParams());
    // Other types answer the close box as ESC does, with 2.
    EXPECT_EQ(logic->CloseBox(), std::optional<int>(2));
}

TEST_F(DataSentakuScreen, RestoringPutsTheBackupIntoAFreeRowOnly) {
    std::filesystem::create_directories(m_temp.path() + "/backup");
    // The backup file is made in the backup folder from the fixture's data database.
    ASSERT_TRUE(m_dm->BackupFDB(db::TProtocol::Local, "", true, m_temp.path() + "/backup/vnacc.fbk", dataDbFile()));
    putNamed(2, "A01");
    putData(2);
    putFree(3);

    // A backup folder with no backup makes Select stay, with kNoBackupMessage.
    auto missing = prepared("SyoriType=5\rOnlySA_Syori=Restore\rOnlySA_BackupPath=" + m_temp.path() + "/none");
    missing->SetCurrentRow(rowOfRec(*missing, 3));
    EXPECT_EQ(missing->Select(), TScreenAction::Stay);
    EXPECT_EQ(messages(), (std::vector<std::string>{kNoBackupMessage}));

    m_ui.clear();
    // The answers go, in order, to kHasDataMessage, then the first restore question, then the
    // second.
    m_ui.setAnswers({"Ok", "No", "Yes"});
    auto logic = prepared("SyoriType=5\rOnlySA_Syori=Restore\rOnlySA_BackupPath=" + m_temp.path() + "/backup");
    EXPECT_TRUE(IsBlankKeyCaption(logic->KeyCaptions()[7]));
    logic->SetCurrentRow(rowOfRec(*logic, 2));
    EXPECT_EQ(logic->Select(), TScreenAction::Stay); // holds data: never overwritten
    logic->SetCurrentRow(rowOfRec(*logic, 3));
    EXPECT_EQ(logic->Select(), TScreenAction::Stay); // not confirmed
    EXPECT_FALSE(std::filesystem::exists(folderOf(3) + "/vnacc.fdb"));
    logic->SetCurrentRow(rowOfRec(*logic, 3));
    EXPECT_EQ(logic->Select(), TScreenAction::Close);
    EXPECT_EQ(logic->Result(), 1);
    EXPECT_EQ(logic->PathResult(), "PATH1=" + folderOf(3) + "\rPATH2=" + folderOf(3));
    // The confirmed restore closes with result 1, reports the folder as both paths, writes the
    // data file and, through the refresh, the information file.
    EXPECT_TRUE(std::filesystem::exists(folderOf(3) + "/vnacc.fdb"));
    // The row was refreshed from the restored data, which wrote its information file.
    EXPECT_TRUE(std::filesystem::exists(folderOf(3) + "/vnacc.ini"));
    EXPECT_EQ(messages(), (std::vector<std::string>{kHasDataMessage, kRestoreQuestion, kRestoreQuestion}));
}

// Data places given by the test; the settings dialog removes place 2.
class TestPlaces : public TDataPlaceSource {
public:
    // Place 0 and place 2. ShowPlaceSettings counts its calls and drops the last place, which is
    // place 2.
    std::vector<TDataPlaceItem> places{{0, "標準", "/srv/data"}, {2, "東京", "/srv/tokyo"}};
    int settingsShown = 0;
    std::vector<TDataPlaceItem> PlacesInUse() override { return places; }
    void ShowPlaceSettings() override {
        ++settingsShown;
        places.pop_back();
    }
};

TEST_F(DataSentakuScreen, ClientServerListsFollowTheDataPlace) {
    config::SystemMode = 1;
    putFreeRows("/srv/tokyo", 3, 2);
    putNamed(5, "S01");
    db::SysDefRec.ServerDataPlace = 2;
    TestPlaces places;
    auto logic = std::make_unique<TDataSentakuLogic>(*m_dm);
    // The place source must be set before Prepare, which reads ServerDataPlace 2 and loads that
    // place's list.
    logic->SetPlaceSource(&places);
    logic->SetParams(ParamList::fromText("SyoriType=0"));
    logic->Prepare();
    // The remembered place and its list.
    EXPECT_EQ(logic->Place(), 2);
    EXPECT_EQ(logic->PlaceFolder(), "/srv/tokyo");
    EXPECT_EQ(logic->Places().size(), 2u);
    EXPECT_EQ(logic->Rows().size(), 3u);
    // Mode 1 shows the lock column and hides the shared one, as in the grid test.
    EXPECT_EQ(logic->Columns()[gridcol::kLock].width, 32);
    EXPECT_EQ(logic->Columns()[gridcol::kShared].width, 0);

    // Between BeginPlaceChange and EndPlaceChange the screen is not responsive and F12 is blank.
    logic->BeginPlaceChange();
    EXPECT_FALSE(logic->Responsive());
    EXPECT_EQ(logic->KeyCaptions()[keybtn::kF12], "F12:");
    // Place 0's list holds only rec 5.
    logic->EndPlaceChange(0);
    EXPECT_TRUE(logic->Responsive());
    EXPECT_EQ(logic->Place(), 0);
    ASSERT_EQ(logic->Rows().size(), 1u);
    EXPECT_EQ(logic->RecOf(0).REC, 5);

    logic->EndPlaceChange(2);
    // The settings drop place 2, so the chosen place falls back to 0 and its list is reloaded.
    logic->PlaceSettings();
    EXPECT_EQ(places.settingsShown, 1);
    EXPECT_EQ(logic->Place(), 0); // the chosen place went: back to place 0 and its list
    EXPECT_EQ(logic->Rows().size(), 1u);

    // Place 2 is no longer in the source, so Closing saves place 0 as ServerDataPlace.
    logic->EndPlaceChange(2);
    logic->Closing();
    EXPECT_EQ(db::SysDefRec.ServerDataPlace, 0);
}

TEST_F(DataSentakuScreen, TheDataLockIsTheOperatorsOwn) {
    config::SystemMode = 1;
    db::test::execSql(db(), "INSERT INTO OPERATOR(GROUPID,OPCODE,OPNAME) VALUES(10000,7,:NAME)", {{"NAME", "佐藤"}});
    putNamed(2, "A01");
    putNamed(3, "B01");
    // Rec 3 is locked with code 100000007, which by the pattern group 10000, login code 7 matches
    // the operator row just inserted and not the current operator.
    db::test::execSql(db(), "UPDATE DATALIST SET DATALOCK=100000007 WHERE REC=3");
    auto logic = prepared("SyoriType=0");

    logic->SetCurrentRow(rowOfRec(*logic, 2));
    // Toggling the current operator's own row writes its code (100010001) to the database and the
    // grid row, and toggling again clears it to 0.
    logic->ToggleDataLock();
    EXPECT_EQ(value("SELECT DATALOCK FROM DATALIST WHERE REC=2"), "100010001");
    EXPECT_EQ(logic->Rows()[static_cast<std::size_t>(logic->CurrentRow())].DATALOCK, 100010001);
    logic->ToggleDataLock();
    EXPECT_EQ(value("SELECT DATALOCK FROM DATALIST WHERE REC=2"), "0");

    logic->SetCurrentRow(rowOfRec(*logic, 3));
    logic->ToggleDataLock();
    EXPECT_EQ(value("SELECT DATALOCK FROM DATALIST WHERE REC=3"), "100000007");
    ASSERT_EQ(shown().size(), 1u);
    const platform::TMessage2InfoRec box = shown()[0].message2;
    EXPECT_EQ(box.title, "ロックデータの状態");
    EXPECT_EQ(box.lines[0].text, kLockedByOtherText);
    EXPECT_EQ(box.lines[5].text, "　7");
    EXPECT_EQ(box.lines[8].text, "　佐藤");
}

// --- The screen, launched by its process name ---

// Runs act on the data selection screen once it is shown modally by the launch.
int launchAndRun(const std::string& params, const std::function<void(TDataSentakuBox&)>& act) {
    // SyoriKidou shows the screen modally and blocks, so a 10 ms timer polls for the visible modal
    // box. The timer stops before act so act runs only once, and the launch's result is returned.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<TDataSentakuBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->isVisible()) {
            poll.stop();
            act(*box);
        }
    });
    poll.start();
    return launcher::SyoriKidou(kDataSentakuProcess, 1, params);
}

class DataSentakuBoxScreen : public DataSentakuScreen {
protected:
    // The process names are registered once for the suite, so kDataSentakuProcess can be launched.
    static void SetUpTestSuite() { registerProcesses(); }
};

TEST_F(DataSentakuBoxScreen, F12SelectsAndEscCancels) {
    putNamed(2, "A01");
    putData(2);
    putNamed(3, "B01");
    putData(3);
    config::SystemDef.DataPath = folderOf(3);
    const std::string params = dataSentakuParamText(1, "15");

    std::string f12Caption;
    int result = launchAndRun(params, [&](TDataSentakuBox& box) {
        // The screen opens on the data in use.
        auto* grid = box.findChild<QTableWidget*>("grdDataList");
        // The screen opens on rec 3, the row of DataPath.
        EXPECT_EQ(grid->currentRow(), rowOfRec(*box.logic(), 3));
        f12Caption = box.findChild<QPushButton*>("btnF12")->text().toStdString();
        QTest::keyClick(grid, Qt::Key_Up);
        // F12 and ESC are sent as releases alone, and the screen acts on them. Up and F12 choose
        // rec 2 with result 1, ESC gives 2 and keeps DataPath, Down and Return choose rec 3, and a
        // click then a double click choose rec 2.
        QTest::keyRelease(grid, Qt::Key_F12);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(f12Caption, "F12:選択");
    EXPECT_EQ(config::SystemDef.DataPath, folderOf(2));

    result = launchAndRun(params, [&](TDataSentakuBox& box) {
        QTest::keyRelease(box.findChild<QTableWidget*>("grdDataList"), Qt::Key_Escape);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(config::SystemDef.DataPath, folderOf(2));

    result = launchAndRun(params, [&](TDataSentakuBox& box) {
        auto* grid = box.findChild<QTableWidget*>("grdDataList");
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(config::SystemDef.DataPath, folderOf(3));

    result = launchAndRun(params, [&](TDataSentakuBox& box) {
        auto* grid = box.findChild<QTableWidget*>("grdDataList");
        const QRect cell = grid->visualItemRect(grid->item(rowOfRec(*box.logic(), 2), gridcol::kName));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(config::SystemDef.DataPath, folderOf(2));
}

TEST_F(DataSentakuBoxScreen, HeadersAndTypedCodesMoveThroughTheGrid) {
    putNamed(2, "AB1", 30);
    putNamed(3, "CD1", 10);
    putNamed(4, "AB2", 20);
    std::string header;
    std::vector<int> afterSearch;
    bool boxShown = false;
    bool boxHidden = false;
    const int result = launchAndRun(dataSentakuParamText(1, "15"), [&](TDataSentakuBox& box) {
        auto* grid = box.findChild<QTableWidget*>("grdDataList");
        QHeaderView* headerView = grid->horizontalHeader();
        // Two clicks on the year header sort it ascending, then descending.
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(headerView->viewport(), Qt::LeftButton, {},
                              QPoint(headerView->sectionViewportPosition(gridcol::kNendo) + 10, 5));
        }
        header = grid->horizontalHeaderItem(gridcol::kNendo)->text().toStdString();
        grid->setCurrentCell(0, gridcol::kName);
        QTest::keyClick(grid, Qt::Key_A);
        QTest::keyClick(grid, Qt::Key_B);
        auto* search = box.findChild<QLineEdit*>("edtIncSearch");
        boxShown = search->isVisible() && search->text() == "AB";
        // The search box shows the typed "AB" and must hide by itself within 3 s, once the search
        // timer has run.
        boxHidden = QTest::qWaitFor([&] { return !search->isVisible(); }, 3000);
        afterSearch.push_back(box.logic()->RecOf(grid->currentRow()).REC);
        QTest::keyRelease(grid, Qt::Key_Escape);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(header, "会計年度▼");
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(boxHidden);
    // Sorted by year descending: 2 (30), 4 (20), 3 (10); from row 0 the next "AB" is 4.
    EXPECT_EQ(afterSearch, (std::vector<int>{4}));
}

// Presses the キャンセル button of every progress dialog as soon as it shows, and notes
// its caption and text.
class CancelProgressOnShow : public QObject {
public:
    std::vector<std::string> seen;

protected:
    // Returns false so every event still reaches its target. The cancel click is queued, so the
    // dialog finishes showing before it is cancelled.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* form = qobject_cast<controls::TxProgressForm*>(watched); form != nullptr) {
                seen.push_back(form->windowTitle().toStdString() + "|" + form->infoLabel()->text().toStdString());
                QMetaObject::invokeMethod(form->cancelButton(), "click", Qt::QueuedConnection);
            }
        }
        return false;
    }
};

TEST_F(DataSentakuBoxScreen, TheRefreshStopsWhenItsProgressDialogIsCancelled) {
    // Rows 2 to 30 give 29 named rows.
    for (int rec = 2; rec <= 30; ++rec) {
        putNamed(rec, "A" + std::to_string(rec));
    }
    CancelProgressOnShow watch;
    qApp->installEventFilter(&watch);
    m_ui.setAnswers({"Yes"});
    bool backAfter = false;
    // The refresh question is answered "Yes", the progress dialog is cancelled as it shows, and
    // the screen stays visible until ESC.
    const int result = launchAndRun(dataSentakuParamText(1, "15"), [&](TDataSentakuBox& box) {
        box.findChild<QPushButton*>("btnRefresh")->click();
        backAfter = box.isVisible();
        QTest::keyRelease(box.findChild<QTableWidget*>("grdDataList"), Qt::Key_Escape);
    });
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(backAfter);
    EXPECT_EQ(watch.seen, (std::vector<std::string>{"更新中|データリストの更新中…"}));
    EXPECT_EQ(messages(), (std::vector<std::string>{kRefreshQuestion}));
    // Folders without data become free rows when refreshed; the cancel came while the
    // dialog opened, before the first row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATALIST WHERE ENTTEXT<>''"), 29);
}

// The demo installation's list as the wizard sees it, in the calendar and in the era
// form: every header, cell, caption and key fits its place, and so does every text of
// the details dialog of a data set. Run on the real display as well (CTest's RealDisplay
// tests), where the program's fonts measure as the user sees them; with
// ZERUBA_SCREENSHOT_DIR set, the screens are saved there.
TEST_F(DataSentakuBoxScreen, TheDemoListFitsItsColumns) {
    tools::demo::InstallOptions options;
    options.folder = m_temp.path() + "/appdata";
    const tools::demo::InstallResult demo = tools::demo::createInstallation(options);
    // The installer's own database module has come and gone.
    db::DM = m_dm.get();
    // The system database is reattached to the demo's and its version is read before the screen
    // uses it.
    reattach(m_dm->IBDatabaseDEF, demo.systemDatabase);
    m_dm->GetSystemDbVersion();
    config::SystemDef.DataDir = demo.dataDir;
    config::SystemDef.DataRoot = demo.dataRoot;
    config::SystemDef.DataPath = demo.dataDir + "/0002";
    // One data set marked damaged by an earlier check.
    db::test::execSql(*attach(demo.systemDatabase), "UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=3");
    // And one that may not be updated although a newer version is installed.
    db::test::execSql(*attach(demo.systemDatabase), "UPDATE DATALIST SET UPDATE_LOCK=1 WHERE REC=4");

    struct Case {
        bool useEraDates;
        const char* picture;
        const char* period; // of the demo's AOBA, whose first period is 1 October 2020 to 31 March 2021
    };
    for (const Case& c : {Case{false, "data-selection", "2020/10/01 ～ 2021/03/31"},
                          Case{true, "data-selection-era", "R 02/10/01 ～ R 03/03/31"}}) {
        SCOPED_TRACE(c.picture);
        config::SystemDef.UseEraDates = c.useEraDates;
        std::vector<std::string> clipped;
        std::vector<std::string> detailsClipped;
        std::string period;
        std::string folder;
        int rows = 0;
        bool damagedRed = false;
        bool prohibitedGrey = false;
        const int result = launchAndRun(dataSentakuParamText(1, "15"), [&](TDataSentakuBox& box) {
            auto* grid = box.findChild<QTableWidget*>("grdDataList");
            const TDataListRec& fourth = box.logic()->RecOf(rowOfRec(*box.logic(), 4));
            // The newest version is one step above rec 4's, so its update lock paints it grey.
            // redraw applies the new version to the grid.
            box.logic()->SetNewestDataVersion(fourth.VER_MAJOR, fourth.VER_MINOR1, fourth.VER_MINOR2 + 1);
            box.redraw();
            rows = grid->rowCount();
            prohibitedGrey =
                grid->item(rowOfRec(*box.logic(), 4), gridcol::kName)->background().color() == QColor(192, 192, 192);
            damagedRed =
                grid->item(rowOfRec(*box.logic(), 3), gridcol::kName)->background().color() == QColor(255, 0, 0);
            for (int r = 0; r < grid->rowCount(); ++r) {
                // The AOBA data set is found by its code, not by its row number.
                if (box.logic()->RecOf(r).DATACODE == "AOBA") {
                    period = grid->item(r, gridcol::kPeriod)->text().toStdString();
                }
            }
            folder = grid->item(rowOfRec(*box.logic(), 2), gridcol::kFolder)->text().toStdString();
            clipped = zeruba::test::ClippedTexts(box);
            zeruba::test::SaveScreenshot(box, c.picture);

            const TDataListRec& second = box.logic()->RecOf(rowOfRec(*box.logic(), 2));
            db::TDataInfomationRec info;
            db::ReadDataInfoFile(db::DataInfoFilePath(second.WorkFolder), info);
            // The details dialog gets rec 2's list row and information file, is waited for until
            // exposed, and is closed before ESC ends the screen.
            TDataSyosaiInfoBox details(second, info, &box);
            details.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&details));
            detailsClipped = zeruba::test::ClippedTexts(details);
            zeruba::test::SaveScreenshot(details, std::string(c.picture) + "-details");
            details.close();
            QTest::keyRelease(grid, Qt::Key_Escape);
        });
        EXPECT_EQ(result, 2) << testing::PrintToString(messages());
        EXPECT_GT(rows, 0);
        EXPECT_TRUE(damagedRed);
        EXPECT_TRUE(prohibitedGrey);
        // The list writes the period as the data page does, by the operator's setting,
        // and the folder as the path it is.
        EXPECT_EQ(period, c.period);
        EXPECT_EQ(folder, demo.dataDir + "/0002");
        EXPECT_EQ(clipped, std::vector<std::string>{});
        EXPECT_EQ(detailsClipped, std::vector<std::string>{});
    }
    // SystemDef is shared by later tests, so the era setting is put back.
    config::SystemDef.UseEraDates = false;
}

TEST_F(DataSentakuBoxScreen, AScreenWithoutItsDatabaseModuleRefusesToRun) {
    // With m_dm moved out and DM null, the launch returns -1 with the initialisation message. The
    // module is put back before the checks so the fixture's teardown still has it.
    std::unique_ptr<db::TDM> module = std::move(m_dm);
    db::DM = nullptr;
    const int result = launcher::SyoriKidou(kDataSentakuProcess, 1, dataSentakuParamText(1, "15"));
    db::DM = module.get();
    m_dm = std::move(module);
    EXPECT_EQ(result, -1);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), "データ選択画面の初期化に失敗しました。\r処理を終了します。");
}

} // namespace
} // namespace zeruba::selection::test
