// The data places through the Firebird server (client/server mode): the seeding of the
// places table, naming, renaming, removing and moving places with each change saved at
// once, the look-ups of the data selection screen, and the place folders made on the
// server by its file procedures.

#include "selection/DataPlaces.h"
#include "DataListServerFixture.h"
#include "db/ErrorReport.h"
#include "tests/support/LoopbackRelay.h"

#include <filesystem>

namespace zeruba::selection::test {
namespace {

namespace fs = std::filesystem;

// Helpers on top of the server fixture: count reads a one-value server query as an int, exec runs
// SQL on the IBDatabaseDEF connection of m_dm, inputs keeps only the text-input requests the UI
// recorded, and placeFolder builds the folder of a place number.
class DataPlacesTest : public DataListServer {
protected:
    // std::stoi throws on text that is not a number, so only queries that yield one number, such
    // as COUNT(*), belong here.
    int count(const std::string& sql) const { return std::stoi(serverValue(sql)); }
    void exec(const std::string& sql) const { db::test::execSql(m_dm->IBDatabaseDEF, sql); }
    // Requests keep the order in which they were recorded, so back() is the latest text prompt;
    // message boxes and other request types are left out.
    std::vector<platform::InputRequest> inputs() const {
        std::vector<platform::InputRequest> result;
        for (const platform::RecordedRequest& r : m_ui.recorded()) {
            if (r.type == platform::RecordedRequest::Type::Text) {
                result.push_back(r.input);
            }
        }
        return result;
    }
    // "%.2d" pads to two digits, so 3 gives "03" and 99 gives "99". The four-byte buffer holds two
    // digits, a third for 100 and the terminator. The digits are appended to m_folder with no
    // separator, which matches the expected PATH of m_folder + "01" in the first test.
    std::string placeFolder(int rec) const {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%.2d", rec);
        return m_folder + digits;
    }
};

TEST_F(DataPlacesTest, TheFirstLoadSeedsOneHundredPlacesWithOnlyTheStandardOneNamed) {
    // When the fixture has no database module the test ends here and checks nothing; every test in
    // this suite opens with the same guard.
    if (!m_dm) {
        return;
    }
    DataPlaces places(*m_dm);
    // LoadPlaces(true) yields only the named places (here just place 0), while LoadPlaces(false)
    // below yields all 100 rows of the table. The first load also seeds the table.
    ASSERT_TRUE(places.LoadPlaces(true));
    ASSERT_EQ(places.places().size(), 1u);
    EXPECT_EQ(places.places()[0].REC, 0);
    EXPECT_EQ(places.places()[0].NAME, m_folder) << "the data folder text names place 0";
    EXPECT_EQ(places.GetPlaceNames(), m_folder + "\r");
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATAPLACEMAN"), 100);
    // Each seeded row has its order position one past its place number: REC 0 has ORDERKBN 1, and
    // REC 99 has ORDERKBN 100.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATAPLACEMAN WHERE ORDERKBN=REC+1"), 100);

    ASSERT_TRUE(places.LoadPlaces(false));
    ASSERT_EQ(places.places().size(), 100u);
    EXPECT_EQ(places.places()[1].PATH, m_folder + "01");
    EXPECT_EQ(places.places()[99].PATH, m_folder + "99");
    EXPECT_EQ(places.places()[99].NAME, "");
    // PlaceRecAt and PlacePathAt take a list position. A position past the last (100 after 99) or
    // before the first (-1) gives -1 or an empty path.
    EXPECT_EQ(places.PlaceRecAt(5), 5);
    EXPECT_EQ(places.PlaceRecAt(100), -1);
    EXPECT_EQ(places.PlacePathAt(-1), "");
    // IndexOfPlace maps a place number to its list position, and PlacePathOf looks up by place
    // number. In the full list the two coincide, and an unknown number gives -1 or "".
    EXPECT_EQ(places.IndexOfPlace(99), 99);
    EXPECT_EQ(places.IndexOfPlace(100), -1);
    EXPECT_EQ(places.PlacePathOf(7), m_folder + "07");
    EXPECT_EQ(places.PlacePathOf(100), "");
    EXPECT_TRUE(m_ui.messageTexts().empty());
}

TEST_F(DataPlacesTest, ALongDataFolderNamesPlaceZeroTheStandardPlace) {
    if (!m_dm) {
        return;
    }
    // 41 bytes in code page 932: 20 two-byte characters and one letter.
    config::SystemDef.DataDir = "/データ置き場のとても長いフォルダの名前です長いa";
    // In the first test the short folder text was also place 0's name. Here, with the 41-byte
    // folder text, NAME is kStandardPlaceName while PATH still holds the whole folder text.
    DataPlaces places(*m_dm);
    ASSERT_TRUE(places.LoadPlaces(true));
    ASSERT_EQ(places.places().size(), 1u);
    EXPECT_EQ(places.places()[0].NAME, kStandardPlaceName);
    EXPECT_EQ(places.places()[0].PATH, config::SystemDef.DataDir);
}

TEST_F(DataPlacesTest, NamingAPlaceMakesItsFolderAndGivesItsListFreeRows) {
    if (!m_dm) {
        return;
    }
    DataPlaces places(*m_dm);
    ASSERT_TRUE(places.LoadPlaces(false));
    // An unnamed place offers only F2 for creating; the F3 and F5 captions are bare.
    EXPECT_EQ(places.keyCaptions(3).f2, "F2:新規作成");
    EXPECT_EQ(places.keyCaptions(3).f3, "F3:");
    EXPECT_EQ(places.keyCaptions(3).f5, "F5:");

    // A cancelled name changes nothing.
    m_ui.addAnswer("<cancel>");
    EXPECT_FALSE(places.NewPlace(3));
    EXPECT_FALSE(fs::exists(placeFolder(3)));

    // The answer carries a leading ideographic space and a trailing ASCII space, and the name
    // saved on the server is "支店", so both kinds of space are trimmed before saving.
    m_ui.addAnswer("　支店 ");
    ASSERT_TRUE(places.NewPlace(3));
    // Two text prompts so far: the cancelled one and this one, and back() is the latest.
    ASSERT_EQ(inputs().size(), 2u);
    const platform::InputRequest request = inputs().back();
    EXPECT_EQ(request.caption, "新規作成");
    EXPECT_EQ(request.prompt, "新しく作成するデータ管理フォルダの名称を入力して下さい。");
    EXPECT_EQ(request.maxLength, 20);
    EXPECT_TRUE(request.required);
    EXPECT_EQ(request.inputMethod, platform::InputMethod::Hiragana);
    EXPECT_TRUE(fs::is_directory(placeFolder(3))) << "made by the server";
    EXPECT_EQ(serverValue("SELECT NAME FROM DATAPLACEMAN WHERE REC=3"), "支店");
    // Naming creates 120 free list rows for the place. Each row's PASNAME is the place folder plus
    // a four-digit row number, so row 120 gets "/0120".
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=3"), 120);
    EXPECT_EQ(serverValue("SELECT PASNAME FROM DATALIST_EX WHERE DATAPLACEREC=3 AND REC=120"),
              placeFolder(3) + "/0120");
    // Each change is saved at once, so the in-memory row goes back to kPlaceUnchanged.
    EXPECT_EQ(places.places()[3].Change, kPlaceUnchanged);
    // Once the place is named, F2 goes blank and F5 offers removing.
    EXPECT_EQ(places.keyCaptions(3).f2, "F2:");
    EXPECT_EQ(places.keyCaptions(3).f5, "F5:削除");
    EXPECT_TRUE(m_ui.messageTexts().empty());

    // A folder that exists already is said so and the place is named.
    fs::create_directories(placeFolder(4));
    m_ui.addAnswer("本店");
    // A folder that already exists still lets NewPlace succeed; only the one notice is shown.
    ASSERT_TRUE(places.NewPlace(4));
    ASSERT_EQ(m_ui.messageTexts().size(), 1u);
    EXPECT_EQ(m_ui.messageTexts()[0], "既にデータサーバーにフォルダが作成されています。");

    // A folder the server may not make (a link leading out) leaves the place unnamed.
    const std::string outside = m_temp.path() + "/outside";
    fs::create_directories(outside);
    // placeFolder(5) becomes a symbolic link to a missing target outside the temporary tree. The
    // server's folder procedure fails on it, so NewPlace returns false with the failure message,
    // the name on the server stays empty, and the link target is never created.
    fs::create_symlink(outside + "/gone", placeFolder(5));
    m_ui.addAnswer("外");
    EXPECT_FALSE(places.NewPlace(5));
    EXPECT_EQ(m_ui.messageTexts().back(), "データサーバーへフォルダの作成に失敗しました。");
    EXPECT_EQ(serverValue("SELECT NAME FROM DATAPLACEMAN WHERE REC=5"), "");
    EXPECT_FALSE(fs::exists(outside + "/gone"));

    // The named list now holds places 0, 3 and 4 at positions 0, 1 and 2, so place 4 sits at index
    // 2 and position 1 has place 3's folder. The names are joined with "\r" after each one, the
    // last included.
    ASSERT_TRUE(places.LoadPlaces(true));
    EXPECT_EQ(places.GetPlaceNames(), m_folder + "\r支店\r本店\r");
    EXPECT_EQ(places.IndexOfPlace(4), 2);
    EXPECT_EQ(places.PlacePathAt(1), placeFolder(3));
}

TEST_F(DataPlacesTest, RenamingAndRemovingKeepTheFolderAndPlaceZeroStays) {
    if (!m_dm) {
        return;
    }
    DataPlaces places(*m_dm);
    ASSERT_TRUE(places.LoadPlaces(false));
    m_ui.addAnswer("営業所");
    ASSERT_TRUE(places.NewPlace(2));

    m_ui.addAnswer("第二営業所");
    // RenamePlace offers the current name as the initial text and saves the answer straight to the
    // server.
    ASSERT_TRUE(places.RenamePlace(2));
    EXPECT_EQ(inputs().back().caption, "名称の変更");
    EXPECT_EQ(inputs().back().initial, "営業所");
    EXPECT_EQ(serverValue("SELECT NAME FROM DATAPLACEMAN WHERE REC=2"), "第二営業所");

    // Place 0 can be renamed, never removed.
    EXPECT_EQ(places.keyCaptions(0).f5, "F5:");
    EXPECT_FALSE(places.RemovePlace(0));

    // A data set still in the place's list keeps the place.
    fs::create_directories(placeFolder(2) + "/0007");
    EXPECT_TRUE(places.PlaceHasData(2));
    EXPECT_FALSE(places.RemovePlace(2));
    EXPECT_EQ(m_ui.messageTexts().back(),
              "このフォルダ配下には会計データが存在しているため削除することが出来ません。\r"
              "どうしても削除を行いたい場合は、配下の会計データをすべて削除してから処理して下さい。");
    fs::remove(placeFolder(2) + "/0007");
    EXPECT_FALSE(places.PlaceHasData(2));

    // "Cancel" on the confirmation leaves all 120 list rows in place.
    m_ui.addAnswer("Cancel");
    EXPECT_FALSE(places.RemovePlace(2));
    EXPECT_EQ(m_ui.messageTexts().back(), "[第二営業所]を削除します。よろしいですか？");
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=2"), 120);

    m_ui.addAnswer("Ok");
    // After "Ok" the place's list rows are deleted and its name is cleared, but its folder on disk
    // is left as it was.
    ASSERT_TRUE(places.RemovePlace(2));
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=2"), 0);
    EXPECT_EQ(serverValue("SELECT NAME FROM DATAPLACEMAN WHERE REC=2"), "");
    EXPECT_TRUE(fs::is_directory(placeFolder(2))) << "the folder stays";

    // The selection screen that worked in the removed place falls back to place 0.
    places.GetPlaceNames();
    // Place 2 is no longer named, so a screen that last used it gets place 0 at index 0 with
    // m_folder as its path.
    const TPlaceChoice fallback = ChoosePlace(places, 2);
    EXPECT_EQ(fallback.place, 0);
    EXPECT_EQ(fallback.index, 0);
    EXPECT_EQ(fallback.path, m_folder);

    // Named again, the place gets fresh free rows, and the screen may keep it.
    m_ui.addAnswer("再開");
    ASSERT_TRUE(places.LoadPlaces(false));
    ASSERT_TRUE(places.NewPlace(2));
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=2"), 120);
    places.GetPlaceNames();
    // Among the named places 0 and 2, place 2 now sits at index 1, so the screen keeps it.
    const TPlaceChoice kept = ChoosePlace(places, 2);
    EXPECT_EQ(kept.place, 2);
    EXPECT_EQ(kept.index, 1);
    EXPECT_EQ(kept.path, placeFolder(2));
}

TEST_F(DataPlacesTest, MovingARowRewritesOnlyThePositionsThatChanged) {
    if (!m_dm) {
        return;
    }
    DataPlaces places(*m_dm);
    ASSERT_TRUE(places.LoadPlaces(false));
    // Position 0 cannot move up and position 99 cannot move down, so MoveUp(0) and MoveDown(99)
    // return their own position.
    EXPECT_FALSE(places.keyCaptions(0).upEnabled);
    EXPECT_TRUE(places.keyCaptions(0).downEnabled);
    EXPECT_TRUE(places.keyCaptions(50).upEnabled);
    EXPECT_FALSE(places.keyCaptions(99).downEnabled);
    EXPECT_EQ(places.MoveUp(0), 0);
    EXPECT_EQ(places.MoveDown(99), 99);

    // Another computer renames a place after this list was loaded: a move must not
    // write that place back.
    exec("UPDATE DATAPLACEMAN SET NAME='other' WHERE REC=80");
    // MoveDown and MoveUp return the new position of the moved row.
    EXPECT_EQ(places.MoveDown(5), 6);
    EXPECT_EQ(places.places()[6].REC, 5);
    EXPECT_EQ(places.MoveUp(6), 5);
    EXPECT_EQ(places.MoveUp(5), 4);
    // Trace from the seeded order 3:4, 4:5, 5:6, 6:7. MoveDown(5) swaps places 5 and 6, giving 5:7
    // and 6:6. MoveUp(6) swaps them back, giving 5:6 and 6:7. MoveUp(5) swaps places 5 and 4,
    // giving 5:5 and 4:6. That leaves 3:4, 4:6, 5:5, 6:7.
    EXPECT_EQ(serverValue("SELECT LIST(REC || ':' || ORDERKBN, ',') FROM (SELECT REC, ORDERKBN FROM DATAPLACEMAN "
                          "WHERE REC BETWEEN 3 AND 6 ORDER BY REC)"),
              "3:4,4:6,5:5,6:7");
    // Place 80's new name survives the moves, so a move does not write back the loaded row of a
    // place that was not moved.
    EXPECT_EQ(serverValue("SELECT NAME FROM DATAPLACEMAN WHERE REC=80"), "other");
    for (const TDataPlaceRec& place : places.places()) {
        EXPECT_EQ(place.Change, kPlaceUnchanged);
    }
}

// A connection cut before the places or a place's data list is loaded ends the loading
// process through the fatal stop, with the one network message and its result code.
TEST_F(DataPlacesTest, ACutConnectionDuringALoadEndsTheProcess) {
    if (!m_dm) {
        return;
    }
    // The answer names place 1 in the block below, so the third case loads the list of a named
    // place. The block ends and the DataPlaces object goes away before any probe runs.
    m_ui.addAnswer("支店");
    {
        DataPlaces places(*m_dm);
        ASSERT_TRUE(places.LoadPlaces(false));
        ASSERT_TRUE(places.NewPlace(1));
    }
    // Each case gives a label for the trace and the extra arguments that tell the probe what to
    // load.
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"places", {"places"}},
        {"data list of place 0", {"list", "0"}},
        {"data list of place 1", {"list", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The relay listens on a port of its own and forwards to 3050, Firebird's default port.
        // The probe connects through it, so cutting the relay cuts only the probe's connection.
        zeruba::test::LoopbackRelay relay(3050);
        // The case's index, taken from its place in the vector, keeps each case's log, message and
        // go files apart.
        const std::string tag = std::to_string(&c - cases.data());
        const std::string messages = m_temp.path() + "/messages" + tag + ".txt";
        const std::string go = m_temp.path() + "/go" + tag;
        // Probe arguments, in order: the server address through the relay, the data folder, the
        // log file, the message file and the go file, followed by the case's own arguments.
        std::vector<std::string> args = {"127.0.0.1/" + std::to_string(relay.port()), m_folder,
                                         m_temp.path() + "/log" + tag, messages, go};
        args.insert(args.end(), c.args.begin(), c.args.end());
        zeruba::test::BackgroundProcess probe(zeruba::test::binDir() + "/test_selection_probe", args);
        // The probe must report ATTACHED before the cut. The empty go file is written only after
        // the cut, so the load starts on a dead connection.
        ASSERT_TRUE(probe.waitForLine("ATTACHED", 30).has_value());
        relay.cut();
        zeruba::test::writeFile(go, "");
        const zeruba::test::ProcessResult result = probe.wait(30);
        // The probe must end with the fatal-stop exit code, print neither LOADED nor PLACES, and
        // write exactly one message line that holds the lost-connection text.
        EXPECT_EQ(result.exitCode, db::kFatalDbStopExitCode) << result.out << result.err;
        EXPECT_EQ(result.out.find("LOADED"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("PLACES"), std::string::npos) << result.out;
        const std::vector<std::string> shown = zeruba::test::readLines(messages);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("Firebirdサービス(RDBMS)との通信が切断されました。"), std::string::npos) << shown[0];
    }
}

TEST(DataPlaceHints, TheEditionsShowTheirOwnServerFolder) {
    // Edition 0 gives kPlaceGridHint whatever folder is passed.
    const std::string standard = DataPlaces::gridHint(0, "\\Other\\Data");
    EXPECT_EQ(standard, kPlaceGridHint);
    const std::string merivald = DataPlaces::gridHint(1, "\\Mer\\Data");
    // Edition 1 puts the folder into its hint in upper case after a drive prefix: "\\Mer\\Data"
    // appears as "\\MER\\DATA".
    EXPECT_NE(merivald.find("\"ﾄﾞﾗｲﾌﾞ:\\MER\\DATA\"行の削除は禁止"), std::string::npos) << merivald;
    EXPECT_EQ(merivald.find("RODUZEDUVE"), std::string::npos);
    // Edition 2 gives the same hint as edition 1, and the folder's letter case makes no
    // difference, since "\\x" and "\\X" yield equal text.
    EXPECT_EQ(DataPlaces::gridHint(2, "\\x"), DataPlaces::gridHint(1, "\\X"));
}

} // namespace
} // namespace zeruba::selection::test
