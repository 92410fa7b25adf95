#pragma once

// The data list in memory: one row of the system database's data list (DATALIST,
// CHILD_DATALIST or a data place's DATALIST_EX), a top-level row with its child rows,
// and the rules that belong to a row alone (which folder is opened for it, its period
// text, the names of the data states).

#include "db/EraTable.h"
#include "fb/Date.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::selection {

// GASSAN: the kind of a data set.
namespace gassan {
inline constexpr int kOrdinary = 0;       // 通常データ
inline constexpr int kCombined = 1;       // 合算データ, with child data sets
inline constexpr int kCombinedBranch = 2; // 合算本支店データ, with child data sets
inline constexpr int kChild = 10;         // 分散データ: a row of CHILD_DATALIST
} // namespace gassan

// One data list row. KISHU and KIMATU are calendar days (a free row holds the zero
// date 1899-12-30, serial 0).
struct TDataListRec {
    std::int32_t REC = 0;
    std::int32_t ROWNO = 0; // 0 for a top-level row
    std::int32_t GROUPID = 0;
    std::string DATACODE;
    std::string ENTTEXT;
    std::string SHOUGOU;
    std::int32_t NENDO = 0;
    std::string PeriodText; // "yyyy/mm/dd ～ yyyy/mm/dd", or in era form (TPeriodStyle)
    fb::Date KISHU;
    fb::Date KIMATU;
    std::int32_t NETDRIVE = 0;
    std::string PASNAME;
    std::string WorkFolder; // the folder actually opened for the row
    std::int32_t DATATYPE = 0;
    std::int32_t CODETYPE = 0;
    std::int32_t DATALOCK = 0;
    std::int32_t KYOYULOCK = 0;
    std::int32_t TANTOU = 0;
    std::int32_t VER_MAJOR = 0;
    std::int32_t VER_MINOR1 = 0;
    std::int32_t VER_MINOR2 = 0;
    std::string VER_TEXT;
    std::int32_t UPDATE_LOCK = 0;
    std::uint8_t GASSAN = 0;
    std::string DispName; // a copy of ENTTEXT; the screen numbers child rows
    std::uint8_t DATA_STATUS = 0;
    std::string YOBI1;
    std::string YOBI2;
    std::string YOBI3;
    // Used by the shared data list; cleared on load.
    std::int32_t ServerRec = 0;
    std::string ServerPath;
    std::uint8_t CLOUD = 0;
    std::int32_t READ_ONLY = 0;
};

using TDataListArray = std::vector<TDataListRec>;

// A top-level row with its child rows (combined data sets).
struct TDataSentakuRec : TDataListRec {
    std::int32_t ChildCount = 0;
    TDataListArray Children;
};

using TDataSentakuRecArray = std::vector<TDataSentakuRec>;
// Indexes into a TDataSentakuRecArray, in display order.
using TDataSentakuRecDispArray = std::vector<int>;

// The folder opened for a row. In general PASNAME without a trailing separator. For
// shared data (NETDRIVE 1 and a PASNAME, which then names the shared copy on a server)
// the local copy below the data folder: "<dataDir>/<REC in four digits>" for a top-level
// row, and inside that the last element of PASNAME for a child row (ROWNO above 0).
std::string WorkFolderOf(const TDataListRec& row, const std::string& dataDir);

// Sets WorkFolder and clears NETDRIVE when PASNAME already names the working folder.
void SetWorkFolder(TDataListRec& row, const std::string& dataDir);

// How the period of a row is written: by the operator's era setting (UseEraDates) with
// the era table, as the wizard's data page writes it. The default is the calendar form.
struct TPeriodStyle {
    bool useEraDates = false;
    db::TGengoArray eras = db::BuiltInEraTable();
};

// The period by the shared date-range formatting (db::FormatPeriodText):
// "yyyy/mm/dd ～ yyyy/mm/dd", in era form "R 02/04/01 ～ R 03/03/31"; empty when either
// day is missing (the zero date) or cannot be written.
std::string DataListPeriodText(fb::Date start, fb::Date end, const TPeriodStyle& style);

// The display name of a data state number ("状態不明" for an unknown number).
std::string GetDataStatusName(int state);

// The elements of a folder text split at "\" and "/" (empty elements dropped).
std::vector<std::string> FolderElements(std::string_view path);
// A folder text without trailing "\" or "/".
std::string WithoutTrailingDelimiter(std::string_view path);

// The first character of a UTF-8 text (the drive letter of a folder text); "" for "".
std::string FirstCharacter(std::string_view text);

} // namespace zeruba::selection
