/*
 * Keeps the data places of client/server mode in m_places, read from DATAPLACEMAN through the
 * TDM's shared statement IBSQLDEF and transaction IBTransactionDEF. LoadPlaces seeds the table
 * when it has no rows and reads the places in ORDERKBN order. The index lookups and ChoosePlace
 * answer from whatever the last load read, so an index only means something against that load.
 * Each dialog action first checks the key captions of its row, edits that row, sets its change
 * mark and calls SavePlaces at once, which writes only marked rows; naming a place also runs
 * SP_DATALIST_INSERT for it, and removing one deletes its DATALIST_EX rows.
 */
#include "selection/DataPlaces.h"

#include "config/SystemDef.h"
#include "db/AccInfo.h"
#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "fb/DbError.h"
#include "fb/TransactionScope.h"
#include "platform/AsciiText.h"
#include "platform/Interaction.h"
#include "text/Cp932.h"

#include <cstdio>

namespace zeruba::selection {

namespace {

// seed writes one row for each REC from 0 to 99; the code here only names and unnames these rows
// afterwards, it never adds or drops one.
constexpr int kPlaceCount = 100;
// Place 0 is named after the data folder unless the folder's code page 932 form is longer than
// this many bytes; a folder of 41 bytes gets kStandardPlaceName instead.
constexpr std::size_t kLongFolderBytes = 40;
constexpr int kPlaceNameLength = 20;
// The action methods compare keyCaptions' text with these three captions, so a row allows New,
// Rename or Remove exactly when its caption is the full one.
constexpr const char* kF2New = "F2:新規作成";
constexpr const char* kF3Rename = "F3:名称変更";
constexpr const char* kF5Remove = "F5:削除";
// Matched without letter case inside kPlaceGridHint by gridHint.
constexpr const char* kStandardServerDir = "\\RODUZEDUVE\\DATA";

// A name as the dialog keeps it: without half-width and full-width blanks at both ends.
std::string trimmedName(const std::string& name) {
    return db::trimPasswordBlanks(name);
}

// Every occurrence of what (compared without regard to ASCII letter case) replaced.
std::string replaceIgnoringCase(const std::string& text, const std::string& what, const std::string& with) {
    // The search runs on lower-cased copies but the pieces are copied from text itself, so
    // everything outside the matches keeps its case; ASCII lower-casing keeps every byte in place,
    // so positions found in the copy are valid in text. Example: replacing "ab" by "X" in "zABzab"
    // finds 1 and 4 and gives "zXzX".
    const std::string lowerText = platform::asciiLower(text);
    const std::string lowerWhat = platform::asciiLower(what);
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = lowerText.find(lowerWhat); at != std::string::npos; at = lowerText.find(lowerWhat, from)) {
        result.append(text, from, at - from);
        result += with;
        // The next search starts after the whole match, so matches never overlap.
        from = at + what.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

// The input for a place name, shared by NewPlace and RenamePlace: required text of at most
// kPlaceNameLength characters with Hiragana input.
platform::InputRequest nameRequest(const char* caption, const char* prompt, const std::string& initial,
                                   const char* hint) {
    platform::InputRequest request;
    request.kind = platform::InputKind::Text;
    request.caption = caption;
    request.prompt = prompt;
    request.initial = initial;
    request.maxLength = kPlaceNameLength;
    request.inputMethod = platform::InputMethod::Hiragana;
    request.hint = hint;
    request.required = true;
    return request;
}

} // namespace

// When the remembered place is not among the loaded places, the choice falls back to place 0 with
// place left at 0; if place 0 was not loaded either, IndexOfPlace and PlacePathOf find nothing, so
// the index is -1 and the path empty.
TPlaceChoice ChoosePlace(const IDataPlaceSource& places, std::int32_t remembered) {
    TPlaceChoice choice;
    choice.index = places.IndexOfPlace(remembered);
    if (choice.index < 0) {
        choice.index = places.IndexOfPlace(0);
        choice.path = places.PlacePathOf(0);
        return choice;
    }
    choice.place = places.PlaceRecAt(choice.index);
    choice.path = places.PlacePathAt(choice.index);
    return choice;
}

// Only a reference to dm is kept; the TDM must outlive this object.
DataPlaces::DataPlaces(db::TDM& dm) : m_dm(dm) {}

// Runs inside LoadPlaces' transaction on the same statement. Each REC gets ORDERKBN REC+1, and
// only place 0 gets a name, so it alone is in use after seeding. Places 1 to 99 get the data
// folder with the number appended in two digits: a data folder "D:/DATA" gives "D:/DATA07" for REC
// 7.
void DataPlaces::seed() {
    const std::string dataDir = config::SystemDef.DataDir;
    fb::Statement& sql = m_dm.IBSQLDEF;
    sql.clear();
    sql.add("INSERT INTO DATAPLACEMAN(REC,ORDERKBN,NAME,PATH)");
    sql.add("VALUES(:REC,:ORDERKBN,:NAME,:PATH)");
    for (int rec = 0; rec < kPlaceCount; ++rec) {
        std::string name;
        std::string path = dataDir;
        if (rec == 0) {
            name = text::toCp932Lossy(dataDir).size() > kLongFolderBytes ? kStandardPlaceName : dataDir;
        } else {
            char digits[8];
            // "%.2d" pads to at least two digits; the loop stays below 100, so the buffer is large
            // enough.
            std::snprintf(digits, sizeof digits, "%.2d", rec);
            path += digits;
        }
        sql.setInt("REC", rec);
        sql.setInt("ORDERKBN", rec + 1);
        sql.setString("NAME", name);
        sql.setString("PATH", path);
        sql.execute();
    }
}

bool DataPlaces::LoadPlaces(bool inUseOnly) {
    m_places.clear();
    // Without a connection the list stays empty and false is returned.
    if (!m_dm.IBDatabaseDEF.isAttached() && !m_dm.fnAccDefConnected("", true)) {
        return false;
    }
    fb::Statement& sql = m_dm.IBSQLDEF;
    try {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        sql.clear();
        sql.add("SELECT COUNT(REC) AS RECCNT FROM DATAPLACEMAN");
        sql.open();
        int count = sql.atEnd() ? 0 : sql.field("RECCNT").asInt();
        sql.close();
        // Seeding depends on the table being empty as a whole, not on how many places are in use.
        if (count == 0) {
            seed();
        }
        sql.clear();
        sql.add("SELECT COUNT(REC) AS RECCNT FROM DATAPLACEMAN");
        // Only named places count as in use; RemovePlace clears the name but keeps the row.
        if (inUseOnly) {
            sql.add("WHERE NAME<>''");
        }
        sql.open();
        count = sql.atEnd() ? 0 : sql.field("RECCNT").asInt();
        sql.close();
        // The count only reserves room; the loop below takes whatever rows the next select
        // returns.
        m_places.reserve(static_cast<std::size_t>(count));
        sql.clear();
        sql.add("SELECT REC,ORDERKBN,NAME,PATH FROM DATAPLACEMAN");
        if (inUseOnly) {
            sql.add("WHERE NAME<>''");
        }
        // REC breaks ties between equal ORDERKBN values.
        sql.add("ORDER BY ORDERKBN,REC");
        sql.open();
        while (!sql.atEnd()) {
            TDataPlaceRec place;
            place.REC = sql.field("REC").asInt();
            place.ORDERKBN = sql.field("ORDERKBN").asInt();
            place.NAME = sql.field("NAME").asText();
            place.PATH = sql.field("PATH").asText();
            m_places.push_back(std::move(place));
            sql.next();
        }
        sql.close();
        scope.commit();
        return true;
    } catch (const fb::DbError& e) {
        sql.close();
        db::ReportDbError(e, "TDataPlaceBox.LoadPlaces", "");
        return false;
    }
}

// The scope opens before the try so the rethrown error leaves through it; the loop that clears the
// marks runs only after the commit.
void DataPlaces::SavePlaces() {
    fb::Statement& sql = m_dm.IBSQLDEF;
    fb::TransactionScope scope(m_dm.IBTransactionDEF);
    try {
        for (const TDataPlaceRec& place : m_places) {
            // Unmarked rows are skipped; a save after a failed one writes the still-marked rows
            // again.
            if (place.Change <= kPlaceUnchanged) {
                continue;
            }
            sql.clear();
            // PATH is never written here: a place keeps the folder it was seeded with.
            sql.add("UPDATE DATAPLACEMAN SET ORDERKBN=:ORDERKBN,NAME=:NAME");
            sql.add("WHERE REC=:REC");
            sql.setInt("ORDERKBN", place.ORDERKBN);
            sql.setString("NAME", place.NAME);
            sql.setInt("REC", place.REC);
            sql.execute();
            // A newly named place runs the procedure with its number, its folder and
            // ZaimuDataListCnt; the procedure's result rows are stepped through and discarded.
            if (place.Change == kPlaceNamed) {
                sql.clear();
                sql.add("SELECT REC FROM SP_DATALIST_INSERT(:REC,:PATH,:MAXCNT)");
                sql.setInt("REC", place.REC);
                sql.setString("PATH", place.PATH);
                sql.setInt("MAXCNT", config::AppInfo.ZaimuDataListCnt);
                sql.open();
                while (!sql.atEnd()) {
                    sql.next();
                }
                sql.close();
            } else if (place.Change == kPlaceRemoved) {
                sql.clear();
                sql.add("DELETE FROM DATALIST_EX");
                sql.add("WHERE DATAPLACEREC=:REC");
                sql.setInt("REC", place.REC);
                sql.execute();
            }
        }
        scope.commit();
    } catch (...) {
        sql.close();
        throw;
    }
    for (TDataPlaceRec& place : m_places) {
        place.Change = kPlaceUnchanged;
    }
}

bool DataPlaces::PlaceHasData(std::int32_t place) {
    // The folders are read first: the server's file test uses the same statement.
    std::vector<std::string> folders;
    fb::Statement& sql = m_dm.IBSQLDEF;
    try {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        sql.clear();
        sql.add("SELECT PASNAME FROM DATALIST_EX");
        sql.add("WHERE (DATAPLACEREC=:REC)");
        sql.add("ORDER BY REC");
        sql.setInt("REC", place);
        sql.open();
        while (!sql.atEnd()) {
            folders.push_back(sql.field("PASNAME").asText());
            sql.next();
        }
        sql.close();
        scope.commit();
    } catch (const fb::DbError& e) {
        sql.close();
        db::ReportDbError(e, "TDataPlaceBox.PlaceHasData", "");
        // True on error, so RemovePlace refuses to remove a place it could not check.
        return true;
    }
    for (const std::string& folder : folders) {
        // Rows with an empty folder are ignored; one existing folder is enough for true.
        if (!folder.empty() && m_dm.DirExistsAt(folder, config::SystemMode)) {
            return true;
        }
    }
    return false;
}

// Reloads the in-use places on every call, replacing m_places, so later indexes refer to that
// list. The result of LoadPlaces is not checked: after a failure the names of whatever was read
// are returned. Two places "A" and "B" give "A\rB\r".
std::string DataPlaces::GetPlaceNames() {
    LoadPlaces(true);
    std::string names;
    for (const TDataPlaceRec& place : m_places) {
        names += place.NAME;
        names += '\r';
    }
    return names;
}

std::int32_t DataPlaces::PlaceRecAt(int index) const {
    // -1 for an index outside the loaded list.
    return validIndex(index) ? m_places[static_cast<std::size_t>(index)].REC : -1;
}

std::string DataPlaces::PlacePathAt(int index) const {
    return validIndex(index) ? m_places[static_cast<std::size_t>(index)].PATH : std::string();
}

int DataPlaces::IndexOfPlace(std::int32_t place) const {
    for (std::size_t i = 0; i < m_places.size(); ++i) {
        if (m_places[i].REC == place) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string DataPlaces::PlacePathOf(std::int32_t place) const {
    return PlacePathAt(IndexOfPlace(place));
}

std::string DataPlaces::gridHint(int editionKind, const std::string& serverDir) {
    if (editionKind == 1 || editionKind == 2) {
        // For editions 1 and 2 the server folder, upper-cased, replaces kStandardServerDir
        // wherever it occurs in the hint, whatever its letter case there.
        return replaceIgnoringCase(kPlaceGridHint, kStandardServerDir, platform::asciiUpper(serverDir));
    }
    return kPlaceGridHint;
}

TPlaceKeyCaptions DataPlaces::keyCaptions(int index) const {
    // An invalid row gets bare captions and both moves disabled, so every action refuses it.
    TPlaceKeyCaptions captions{"F2:", "F3:", "F5:", false, false};
    if (!validIndex(index)) {
        return captions;
    }
    const TDataPlaceRec& place = m_places[static_cast<std::size_t>(index)];
    // A name of blanks alone counts as no name.
    const bool named = !trimmedName(place.NAME).empty();
    captions.f2 = named ? "F2:" : kF2New;
    captions.f3 = named ? kF3Rename : "F3:";
    // Place 0 can never be removed, even when named.
    captions.f5 = named && place.REC != 0 ? kF5Remove : "F5:";
    // Both enabled, except up on the first row and otherwise down on the last.
    captions.upEnabled = index != 0;
    // Example with three rows: row 0 can move down only, row 1 both ways, row 2 up only. A single
    // row still shows down enabled; MoveDown refuses it by its own range check.
    captions.downEnabled = index == 0 || index != static_cast<int>(m_places.size()) - 1;
    return captions;
}

// Allowed only on an unnamed row. Cancelling the input changes nothing; an existing server folder
// is reused after a notice, and a failed creation stops before the name is set. SavePlaces may
// throw.
bool DataPlaces::NewPlace(int index) {
    if (keyCaptions(index).f2 != kF2New) {
        return false;
    }
    const std::optional<std::string> name = platform::interaction().askText(
        nameRequest("新規作成", "新しく作成するデータ管理フォルダの名称を入力して下さい。", "",
                    "新しく作成するデータ管理フォルダの名称を入力します。"));
    if (!name) {
        return false;
    }
    TDataPlaceRec& place = m_places[static_cast<std::size_t>(index)];
    if (m_dm.DirExistsAt(place.PATH, config::SystemMode)) {
        platform::showInfo("既にデータサーバーにフォルダが作成されています。");
    } else if (!m_dm.MakeDirAt(place.PATH, config::SystemMode)) {
        platform::showInfo("データサーバーへフォルダの作成に失敗しました。");
        return false;
    }
    place.NAME = trimmedName(*name);
    // The named mark makes SavePlaces run SP_DATALIST_INSERT for this place.
    place.Change = kPlaceNamed;
    SavePlaces();
    return true;
}

// Allowed only on a named row; the input starts from the current name, and the changed mark writes
// only the name and the order.
bool DataPlaces::RenamePlace(int index) {
    if (keyCaptions(index).f3 != kF3Rename) {
        return false;
    }
    TDataPlaceRec& place = m_places[static_cast<std::size_t>(index)];
    const std::optional<std::string> name =
        platform::interaction().askText(nameRequest("名称の変更", "データ管理フォルダの名称を入力して下さい。",
                                                    place.NAME, "データ管理フォルダの管理名称を変更します。"));
    if (!name) {
        return false;
    }
    place.NAME = trimmedName(*name);
    place.Change = kPlaceChanged;
    SavePlaces();
    return true;
}

bool DataPlaces::RemovePlace(int index) {
    if (keyCaptions(index).f5 != kF5Remove) {
        return false;
    }
    TDataPlaceRec& place = m_places[static_cast<std::size_t>(index)];
    // A place whose list still has an existing folder is kept.
    if (PlaceHasData(place.REC)) {
        platform::showInfo("このフォルダ配下には会計データが存在しているため削除することが出来ません。\r"
                           "どうしても削除を行いたい場合は、配下の会計データをすべて削除してから処理して下さい。");
        return false;
    }
    if (platform::showConfirmation("[" + place.NAME + "]を削除します。よろしいですか？",
                                   platform::MsgButton::Ok | platform::MsgButton::Cancel) != platform::MsgButton::Ok) {
        return false;
    }
    // The row stays in DATAPLACEMAN without a name, so the next in-use load drops it and F2 can
    // name it again.
    place.NAME.clear();
    place.Change = kPlaceRemoved;
    SavePlaces();
    return true;
}

// After the swap every row is renumbered to its position plus one, and only rows whose ORDERKBN
// moved are marked. Example: rows with ORDERKBN 1, 3 and 4 and MoveUp(2) give 1, 4, 3 after the
// swap, then 1, 2, 3: only the middle row is marked and written.
int DataPlaces::swapRows(int index, int other) {
    std::swap(m_places[static_cast<std::size_t>(index)], m_places[static_cast<std::size_t>(other)]);
    for (std::size_t i = 0; i < m_places.size(); ++i) {
        const auto position = static_cast<std::int32_t>(i + 1);
        if (m_places[i].ORDERKBN != position) {
            m_places[i].ORDERKBN = position;
            // A newly named or removed place keeps its own mark (it was saved already).
            if (m_places[i].Change == kPlaceUnchanged) {
                m_places[i].Change = kPlaceChanged;
            }
        }
    }
    SavePlaces();
    // The moved row is now at other, which becomes the current row.
    return other;
}

int DataPlaces::MoveUp(int index) {
    // The first row and invalid rows stay where they are.
    if (!validIndex(index) || index == 0 || !keyCaptions(index).upEnabled) {
        return index;
    }
    return swapRows(index, index - 1);
}

int DataPlaces::MoveDown(int index) {
    // The last row, where index + 1 is out of range, stays where it is.
    if (!validIndex(index + 1) || !keyCaptions(index).downEnabled) {
        return index;
    }
    return swapRows(index, index + 1);
}

} // namespace zeruba::selection
