#pragma once

// The data places of client/server mode: up to 100 numbered folders on the data
// server, each with its own data list (place 0 is the data folder itself, its list
// DATALIST; places 1 to 99 keep their rows in DATALIST_EX). DataPlaces holds the one
// list of places that the places dialog (TDataPlaceBox) and the data selection
// screen's place drop-down share, seeds and reads the places table DATAPLACEMAN, saves
// each change at once, and carries the dialog's actions without a screen: naming,
// renaming, removing and moving places, with the key captions of the current row.

#include <cstdint>
#include <string>
#include <vector>

namespace zeruba::db {
class TDM;
}

namespace zeruba::selection {

// Change marks of a place.
enum TDataPlaceChange : std::int32_t {
    kPlaceUnchanged = 0,
    kPlaceNamed = 1,
    kPlaceChanged = 2, // renamed or moved
    kPlaceRemoved = 9,
};

struct TDataPlaceRec {
    std::int32_t REC = 0;
    std::int32_t Change = kPlaceUnchanged;
    std::int32_t ORDERKBN = 0;
    std::string PATH;
    std::string NAME;
    std::string Spare;
};
using TDataPlaceList = std::vector<TDataPlaceRec>;

// What the data selection screen's place drop-down needs.
class IDataPlaceSource {
public:
    virtual ~IDataPlaceSource() = default;
    // The names of the places in use, each followed by a carriage return.
    virtual std::string GetPlaceNames() = 0;
    virtual std::int32_t PlaceRecAt(int index) const = 0;
    virtual std::string PlacePathAt(int index) const = 0;
    virtual int IndexOfPlace(std::int32_t place) const = 0;
    virtual std::string PlacePathOf(std::int32_t place) const = 0;
};

// The place the data selection screen works in, as its drop-down shows it.
struct TPlaceChoice {
    int index = -1; // in the drop-down (the loaded places); -1 when even place 0 is not listed
    std::int32_t place = 0;
    std::string path;
};
// After the drop-down was filled (GetPlaceNames) or the places dialog closed: the
// remembered place when it is still in use, otherwise place 0 and its folder.
TPlaceChoice ChoosePlace(const IDataPlaceSource& places, std::int32_t remembered);

// The captions and states of the dialog's buttons for the current row.
struct TPlaceKeyCaptions {
    std::string f2;
    std::string f3;
    std::string f5;
    bool upEnabled = false;
    bool downEnabled = false;
};

constexpr const char* kPlaceGridHint =
    "データ管理フォルダの情報を管理します。|[F2]で新規作成、[F3]で名称変更、[F5]で削除します。（例外：\""
    "ﾄﾞﾗｲﾌﾞ:\\RODUZEDUVE\\DATA\"行の削除は禁止）\r\n[上へ][下へ]でリストの並べ替えが行えます。";
constexpr const char* kPlaceCloseHint = "内容を登録して画面を閉じます。|内容を登録して画面を閉じます。";
constexpr const char* kStandardPlaceName = "標準の場所";

class DataPlaces : public IDataPlaceSource {
public:
    explicit DataPlaces(db::TDM& dm);

    // Seeds DATAPLACEMAN when it is empty, then loads the places (only those with a
    // name when inUseOnly) in display order. False after a database error (logged,
    // and fatal when the connection is lost); the list keeps what was read.
    bool LoadPlaces(bool inUseOnly);
    // Writes every place with a change mark and clears the marks; a database error
    // rolls back (what was started here) and is passed on, the marks stay.
    void SavePlaces();
    // Whether a folder of the place's list still exists on the data server; true after
    // a database error.
    bool PlaceHasData(std::int32_t place);

    std::string GetPlaceNames() override;
    std::int32_t PlaceRecAt(int index) const override;
    std::string PlacePathAt(int index) const override;
    int IndexOfPlace(std::int32_t place) const override;
    std::string PlacePathOf(std::int32_t place) const override;

    const TDataPlaceList& places() const { return m_places; }

    // The grid's hint, with the server folder of the edition in place of the standard
    // one (editions 1 and 2).
    static std::string gridHint(int editionKind, const std::string& serverDir);
    TPlaceKeyCaptions keyCaptions(int index) const;

    // The dialog's actions on the row index; each saves at once. The dialogs and boxes
    // go through the process-wide interaction. NewPlace and RenamePlace return whether
    // the place got a name; RemovePlace whether it was removed; the moves return the
    // row that is current afterwards.
    bool NewPlace(int index);
    bool RenamePlace(int index);
    bool RemovePlace(int index);
    int MoveUp(int index);
    int MoveDown(int index);

private:
    void seed();
    int swapRows(int index, int other);
    bool validIndex(int index) const { return index >= 0 && index < static_cast<int>(m_places.size()); }

    db::TDM& m_dm;
    TDataPlaceList m_places;
};

} // namespace zeruba::selection
