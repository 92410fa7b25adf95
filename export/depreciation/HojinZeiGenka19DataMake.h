#pragma once

// The body of the intermediate file: the DATA element with one form element per kind of
// depreciable asset found in the asset register.
//
// THojinZeiGenkaDataExport::SetDataNode (defined in HojinZeiGenkaDataNode.cpp) runs it
// on the database module's shared data query with the opened data's basic information.
//
// THojinZeiGenka19DataMake reads the register of the opened data through a cursor and
// writes each asset's row as it is read, so that its memory does not grow with the
// register. A failure while building shows a message box and takes the body back out
// of the document; the run then saves nothing.
//
//   schedule  method code  form element  row element              columns
//   1         1            HJK160119     TEIGAKU_MEISAI_19        61
//   2         2            HJK160219     TEIRITU_MEISAI_19        69
//   3         6            HJK160419     LEASE_MEISAI             60, then LEASE_OTHER
//   4         3            HJK160619     KINTOUSHOUKYAKU_MEISAI   17
//   5         5            HJK160719     SHOUGAKU_MEISAI          15
//   6         4            HJK160819     IKKATU_MEISAI            15, then IKKATU_TOUKI
//
// Build order: methods 1, 2, 3, 5, 4, 6; write order: schedules 1 to 6. Schedules 4 to 6
// are built before schedule 3 (which asset stops a failing build depends on it) and are
// set aside in the document until schedule 3 has been written before them.

#include "export/depreciation/AssetRecord.h"
#include "export/depreciation/ScheduleRows.h"

#include "export/XmlSaveDoc.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zeruba::fb {
class Query;
class Transaction;
} // namespace zeruba::fb

namespace zeruba::db {
struct TACCINF;
}

namespace zeruba::exporting::depreciation {

// Results of Execute.
inline constexpr std::int32_t kResultRowsBuilt = 1;
inline constexpr std::int32_t kResultNoAsset = 3;
inline constexpr std::int32_t kResultBuildFailed = 16;

inline constexpr int kScheduleCount = 6;

// Where the assets come from: the database module's shared data query (IBQACC1) and the
// data database's transaction (IBTransactionDAT), and the opened data's facts.
// onAssetRead, when set, is called after each asset row is read (a sign of progress for
// a caller that watches a long run).
struct TDepreciationSource {
    fb::Query& query;
    fb::Transaction& transaction;
    TDepreciationContext context;
    std::function<void()> onAssetRead = {};
};

class THojinZeiGenka19DataMake {
public:
    explicit THojinZeiGenka19DataMake(TDepreciationSource source);
    virtual ~THojinZeiGenka19DataMake();
    THojinZeiGenka19DataMake(const THojinZeiGenka19DataMake&) = delete;
    THojinZeiGenka19DataMake& operator=(const THojinZeiGenka19DataMake&) = delete;

    // Adds DATA to the document element and builds the six schedules into it inside the
    // data transaction (started and committed here when it was not active, left alone
    // otherwise); a schedule without rows writes nothing. Returns 1 when at least one row
    // was built, 3 when no asset was found, 16 when building failed: a database error is
    // shown as "ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ", any other error (the missing acquisition date included) as
    // "例外エラー", and what was added to the document is taken back out. A failure of the
    // document's own file (platform::FileWriteError) is not a building failure: it
    // propagates, with the transaction left as it was found.
    virtual std::int32_t Execute(TXmlSaveDoc& document);
    // Form element of schedule 1-6 ("HJK160119" ...); std::out_of_range otherwise.
    virtual std::string FormNodeName(int schedule) const;
    // Part 0: the row element of schedule 1-6; part 1: "LEASE_OTHER" for schedule 3 and
    // "IKKATU_TOUKI" for schedule 6, empty for the others; std::out_of_range otherwise.
    virtual std::string RowNodeName(int schedule, int part) const;

    // The builders, called by Execute while it writes the document: each takes its
    // column names, reads the assets of its method in register order, writes one row
    // element per asset (the form element before the first) and sets ResultCode to 1 when
    // it wrote a row.
    void MakeTeigakuData();  // schedule 1, method 1
    void MakeTeirituData();  // schedule 2, method 2
    void MakeKintouData();   // schedule 4, method 3
    void MakeShougakuData(); // schedule 5, method 5, acquired within the fiscal period
    void MakeIkkatuData();   // schedule 6, method 4, with the totals
    void MakeLeaseData();    // schedule 3, method 6

    std::int32_t ResultCode() const { return m_resultCode; }
    // The rows written of schedule 1-6.
    std::size_t rowCount(int schedule) const;

private:
    // Runs the query of a method through a cursor and writes one row per asset made by
    // makeRow; returns the form element (null when there was no asset).
    template <typename MakeRow> XmlElement buildSchedule(int schedule, Method method, MakeRow makeRow);

    TDepreciationSource m_source;
    std::int32_t m_resultCode = kResultNoAsset;
    std::array<std::size_t, kScheduleCount> m_rowCounts{};
    // While Execute writes: the document and its DATA element.
    TXmlSaveDoc* m_document = nullptr;
    XmlElement m_data;
};

// The opened data's facts for the schedules, from its basic information and the
// program's era table.
TDepreciationContext depreciationContext(const db::TACCINF& info, const db::TGengoArray& eras);

// The body step of the depreciation export: runs a THojinZeiGenka19DataMake and turns
// its result into the export's errors: no asset raises EDataExportError code 16
// ("対象の減価償却資産が登録されていません。"), a failed build code 7
// ("減価償却資産の取得に失敗しました。"), both with an empty detail. Returns the rows
// written per schedule, in schedule order.
std::array<std::size_t, kScheduleCount> SetDepreciationDataNode(TXmlSaveDoc& document, TDepreciationSource source);

} // namespace zeruba::exporting::depreciation
