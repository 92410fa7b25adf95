#pragma once

// The wizard's pages as data: which pages each business prefix of the linkage family
// keeps, the texts set at start-up, the data page's value list and the file page's
// check. The main window lays the pages out once and applies these tables; tests read
// them without a screen.

#include "db/EraTable.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zeruba::db {
struct TACCINF;
}

namespace zeruba::app {

// The pages in their order in the wizard, as laid out for every variant.
inline constexpr std::string_view kWizardPageOrder[] = {"page1", "page2", "page3", "page10", "page6",
                                                        "page7", "page8", "page9", "page4",  "page5"};

// What a business prefix of the family uses of the wizard.
struct PrefixPages {
    std::string_view prefix;
    bool periodPage;    // page3, calculation conditions
    bool statementPage; // page9, statement of changes in equity
    bool overviewPage;  // page10, old or new business overview form
    // Started by a caller, the step from the data page goes straight to the summary.
    bool summaryAfterDataPage;
};

inline constexpr PrefixPages kPrefixPages[] = {
    {"HJ", true, true, false, false},    {"SY", true, false, false, false},   {"ST", true, false, false, false},
    {"ST_G", false, false, false, true}, {"UG", true, false, false, false},   {"UG_G", true, false, true, false},
    {"RC", true, true, false, false},    {"RC_G", false, false, false, true}, {"GC", true, true, false, false},
    {"GC_G", false, false, false, true}, {"HJ_G", false, false, false, true},
};

// The row of a prefix; a prefix outside the family gets one that keeps only the common
// pages.
PrefixPages PagesOf(std::string_view prefix);

// The pages removed at start-up, in the order they are removed: "page4" when a caller
// passed the file, then the pages the prefix does not use.
std::vector<std::string> PagesRemovedAtStartup(std::string_view prefix, bool hasCaller);

// The texts set at start-up. source: the accounting product's name; target: the
// importing product's name.
struct PageTexts {
    std::string memo1a;
    std::string memo1b;
    std::string label2a;
    std::string label4a; // stand-alone only; empty with a caller
};
PageTexts StartupTexts(std::string_view source, std::string_view target, bool hasCaller);

inline constexpr const char* kLabel2c = "対象のデータが正しく指定されているか確認し、[次へ]をクリックしてください。";
inline constexpr const char* kLabel4b = "中間ファイル名が正しく指定されているか確認し、[次へ]をクリックしてください。";
inline constexpr const char* kMemo5a =
    "以上で設定が完了しました。\n内容を確認し、よろしければ[完了]をクリックしてください。";
inline constexpr const char* kNoDataChosen =
    "会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。";
inline constexpr const char* kNoIndividualData =
    "指定された会計データは個人データではありません。\rもう一度、選びなおしてください。\r";
inline constexpr const char* kCancelQuestion =
    "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r";

// The data page's value list after a data choice: (key, value) pairs.
std::vector<std::pair<std::string, std::string>> DataInfoLines(const db::TACCINF& info, bool useEraDates,
                                                               const db::TGengoArray& eras);

// Whether a file field names a folder ("/" or "\\" in it).
bool HasFolderPart(std::string_view field);
// The file a field names: a name without a folder lies in the documents folder.
std::string OutputPath(const std::string& field, const std::string& documentsDir);

// The file page's first suggestion when nothing else names the file: in the documents
// folder, "<data code>_<business prefix>.xml" ("AOBA_HJ_G.xml"), or the prefix alone
// when the data has no code. Each character of the code other than an ASCII letter,
// digit, "-" or "_" becomes "_": the code comes from the data and must never lead the
// name out of the folder.
std::string SuggestedOutputFile(const std::string& documentsDir, std::string_view dataCode,
                                std::string_view businessPrefix);

// Why the file page's field cannot take the intermediate file, as the warning to show;
// empty when it can. Refused: an empty field or one without a file name, a file
// directly in the system drive's root (systemDrive "/": a file directly in "/"), and
// what exporting::OutputFileProblem refuses (folders, devices, the installation's
// files, databases, a folder that does not exist).
std::string FileFieldProblem(const std::string& field, const std::string& systemDrive, const std::string& documentsDir,
                             const std::vector<std::string>& installationFolders);

inline constexpr const char* kNoFileGiven = "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r";

// The save dialog of the file page.
inline constexpr const char* kFileDialogCaption = "中間ﾌｧｲﾙの指定";
inline constexpr const char* kFileDialogFilter = "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*";

} // namespace zeruba::app
