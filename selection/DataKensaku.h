#pragma once

// The search conditions of the data selection: the operator's saved conditions
// (KENSAKUJYOKEN, one row per operator and list type), the conditions a launching
// program passes instead, the filter that picks the rows to show, and the sort column
// that decides the order of the list.

#include "selection/DataList.h"
#include "selection/DataSentakuParams.h"

#include <cstdint>
#include <string>

namespace zeruba::db {
class TDM;
}

namespace zeruba::selection {

// Data type condition that stands for "corporation or medical corporation" (1 or 3).
inline constexpr int kCorporateDataTypes = -13;

struct TDataKensakuRec {
    std::int32_t OPCODE = 0;
    std::int32_t LISTTYPE = 0; // 0: the data selection screen
    std::int32_t JYOKENUSE = 0;
    std::int32_t DATATYPE = 0; // 0: any
    std::int32_t CODETYPE = 0; // 0: any
    std::string DATACODE;      // code prefix
    std::string DATANAME;      // the data name contains it
    std::int32_t TANTO = 0;    // 0: any
    std::string DATAVER;
    std::string DATAVER2; // cleared by the major and at-least modes
    // Equal: "%d.%d" of the row's major and first minor number equals the text;
    // SameMajor: the major numbers are equal; AtLeast: the row's (major, first minor) is
    // not lower than the text's.
    VersionMatch VerMode = VersionMatch::Equal;
    std::string SEIHINNAME;
    std::int32_t SortCol = 0;  // grid column of the list
    std::int32_t SortType = 0; // 1: descending
    std::string Spare1;
    std::string Spare2;
};

// Whether a row passes every condition.
bool PassesConditions(const TDataListRec& row, const TDataKensakuRec& conditions);

// The indexes of the rows that pass, in load order.
TDataSentakuRecDispArray FilterDataList(const TDataSentakuRecArray& rows, const TDataKensakuRec& conditions);

// The name rule: both texts mapped to full width, full-width small Latin letters made
// capitals; the mapped condition must occur in the mapped name.
std::string NameMatchForm(const std::string& text);

// Sort column of the grid <-> SORTCOL as saved, and the sort kind of Execute.
std::int32_t SavedSortColOfColumn(std::int32_t column);
std::int32_t ColumnOfSavedSortCol(std::int32_t saved);
std::int32_t SortKindOfColumn(std::int32_t column);

// The conditions in effect: the saved ones (their filter conditions cleared when
// JYOKENUSE is 0), or when the launch parameters hold "JyokenSet" the passed ones for
// the operator, with the saved sort column and order.
TDataKensakuRec EffectiveConditions(const TDataKensakuRec& saved, const DataSentakuParams& launch);

// The conditions the wizard passes (its parameter text read as the screen reads it):
// data type -13, code type 0, major version 15.
DataSentakuParams WizardLaunchConditions();

// Reads the operator's saved conditions of a list type into rec (SORTCOL turned into
// a grid column); inserts an empty row when the operator has none. A failure is
// reported ("検索条件レコードの参照に失敗しました。") and gives false.
bool LoadKensakuJyoken(db::TDM& dm, std::int32_t opCode, std::int32_t listType, TDataKensakuRec& rec);

// Saves the sort column (a grid column) and order. A failure is reported
// ("検索条件レコードの更新に失敗しました。") and gives false.
bool SaveKensakuSort(db::TDM& dm, const TDataKensakuRec& rec);

} // namespace zeruba::selection
