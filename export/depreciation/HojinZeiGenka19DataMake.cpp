/*
 * Builds the depreciation part of the export document. Execute opens a transaction scope, adds a
 * DATA element and fills it schedule by schedule. For each schedule, buildSchedule runs the shared
 * query with assetQueryLines, turns every fetched asset into one row element through the
 * schedule's row function, and counts the rows in m_rowCounts for rowCount. The builder writes to
 * the document only while Execute runs, through m_document and m_data. On a database or other
 * std::exception, Execute rolls the document back to its mark, shows a message and returns
 * kResultBuildFailed. SetDepreciationDataNode turns the no-asset and failure codes into
 * EDataExportError.
 */
#include "export/depreciation/HojinZeiGenka19DataMake.h"

#include "db/AccInfo.h"
#include "export/DataExportError.h"
#include "export/XmlSaveDoc.h"
#include "export/depreciation/AssetQuery.h"
#include "export/depreciation/ScheduleColumns.h"
#include "fb/DbError.h"
#include "fb/Query.h"
#include "fb/Transaction.h"
#include "fb/TransactionScope.h"
#include "platform/AtomicFile.h"
#include "platform/Interaction.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <utility>

namespace zeruba::exporting::depreciation {

namespace {

// An entry's position in kSchedules is its schedule number minus 1. Schedule numbers differ from
// method codes: schedule 3 is Method::Lease, code 6.
struct ScheduleInfo {
    Method method;
    std::string_view formElement;
    std::string_view rowElement;
    std::string_view closingElement; // written after the rows; empty for none
    std::span<const std::string_view> columns;
};

constexpr int kLeaseSchedule = 3;
constexpr int kIkkatuSchedule = 6;

// The table order must match the numbers the Make functions pass to buildSchedule, or a schedule
// would run another method's query under the wrong element names.
const std::array<ScheduleInfo, kScheduleCount> kSchedules{{
    {Method::StraightLine, teigaku::kFormElement, teigaku::kRowElement, {}, teigaku::kColumnNames},
    {Method::DecliningBalance, teiritu::kFormElement, teiritu::kRowElement, {}, teiritu::kColumnNames},
    {Method::Lease, lease::kFormElement, lease::kRowElement, "LEASE_OTHER", lease::kColumnNames},
    {Method::EqualInstalments, kintou::kFormElement, kintou::kRowElement, {}, kintou::kColumnNames},
    {Method::SmallAmount, shougaku::kFormElement, shougaku::kRowElement, {}, shougaku::kColumnNames},
    {Method::LumpSum, ikkatu::kFormElement, ikkatu::kRowElement, ikkatuTouki::kRowElement, ikkatu::kColumnNames},
}};

constexpr std::string_view kLeaseRemarkUpper = "LEASE_BIKOU_UP";
constexpr std::string_view kLeaseRemarkLower = "LEASE_BIKOU_DW";
constexpr std::string_view kLineAttribute = "line";

constexpr const char* kDatabaseErrorTitle = "ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ";
constexpr const char* kExceptionTitle = "例外エラー";

// Schedule numbers start at 1. A number outside 1 to kScheduleCount throws std::out_of_range
// before any indexing.
const ScheduleInfo& scheduleInfo(int schedule) {
    if (schedule < 1 || schedule > kScheduleCount) {
        throw std::out_of_range("no depreciation schedule " + std::to_string(schedule));
    }
    return kSchedules[static_cast<std::size_t>(schedule - 1)];
}

// Closes the shared query however the builder leaves, so that its next user finds it
// closed and fetching as it did before.
class QueryCloser {
public:
    // The fetch mode is saved here, before buildSchedule switches the query to unidirectional.
    explicit QueryCloser(fb::Query& query) : m_query(query), m_unidirectional(query.unidirectional()) {}
    // Runs on a normal return and when an exception leaves buildSchedule, so the query is always
    // closed and its fetch mode put back.
    ~QueryCloser() {
        m_query.close();
        m_query.setUnidirectional(m_unidirectional);
    }
    QueryCloser(const QueryCloser&) = delete;
    QueryCloser& operator=(const QueryCloser&) = delete;

private:
    fb::Query& m_query;
    bool m_unidirectional;
};

void showBuildFailure(const char* title, const std::string& message) {
    platform::showError(std::string(title) + "\r" + message + "\r\r", platform::MsgButton::Ok);
}

} // namespace

THojinZeiGenka19DataMake::THojinZeiGenka19DataMake(TDepreciationSource source) : m_source(std::move(source)) {}

THojinZeiGenka19DataMake::~THojinZeiGenka19DataMake() = default;

std::string THojinZeiGenka19DataMake::FormNodeName(int schedule) const {
    return std::string(scheduleInfo(schedule).formElement);
}

// Part 0 is the row element and part 1 the closing element. The closing element is an empty name
// for schedules 1, 2, 4 and 5.
std::string THojinZeiGenka19DataMake::RowNodeName(int schedule, int part) const {
    const ScheduleInfo& info = scheduleInfo(schedule);
    switch (part) {
    case 0:
        return std::string(info.rowElement);
    case 1:
        return std::string(info.closingElement);
    default:
        throw std::out_of_range("no row element part " + std::to_string(part));
    }
}

// scheduleInfo is called only for its range check. The count is the one from the latest Execute.
std::size_t THojinZeiGenka19DataMake::rowCount(int schedule) const {
    scheduleInfo(schedule);
    return m_rowCounts[static_cast<std::size_t>(schedule - 1)];
}

template <typename MakeRow>
XmlElement THojinZeiGenka19DataMake::buildSchedule(int schedule, Method method, MakeRow makeRow) {
    // m_document is set only inside Execute and cleared by its Release guard, so buildSchedule
    // works only during Execute.
    if (m_document == nullptr) {
        throw std::logic_error("the depreciation schedules are built while Execute writes the document");
    }
    const ScheduleInfo& info = scheduleInfo(schedule);
    std::size_t& rows = m_rowCounts[static_cast<std::size_t>(schedule - 1)];
    // The count is reset first, so a schedule that fails or finds no assets does not keep the
    // count of an earlier run.
    rows = 0;
    // The names of the schedule, checked and encoded once for all of its rows.
    const XmlName rowName(info.rowElement);
    const XmlName lineName(kLineAttribute);
    std::vector<XmlName> columns;
    columns.reserve(info.columns.size());
    for (const std::string_view column : info.columns) {
        columns.emplace_back(column);
    }

    fb::Query& query = m_source.query;
    QueryCloser closer(query);
    // The same query object serves every schedule, so the previous statement is cleared before the
    // new lines are added.
    query.clear();
    for (const std::string& line : assetQueryLines(method)) {
        query.add(line);
    }
    if (method == Method::SmallAmount) {
        query.setDate("KIKAN1", m_source.context.KISHU);
        query.setDate("KIKAN2", m_source.context.KIMATU);
    }
    // Rows are read once, in order, so forward-only fetching is enough. The closer already holds
    // the earlier setting.
    query.setUnidirectional(true);
    query.open();
    TXmlSaveDoc& document = *m_document;
    XmlElement form;
    // The reader is made after open(), and its column lookups serve every row of this schedule.
    const TAssetReader reader(query);
    for (; !query.atEnd(); query.next()) {
        const TScheduleRow texts = makeRow(reader.read());
        // Each text must fill exactly one column, in the order of the schedule's column names.
        if (texts.size() != columns.size()) {
            throw std::logic_error("schedule row with " + std::to_string(texts.size()) + " texts for " +
                                   std::to_string(columns.size()) + " columns");
        }
        // The form element is made at the first row, so a schedule without assets adds nothing and
        // returns a null element. The callers check for that null element.
        if (form.isNull()) {
            form = document.AddNode(m_data, info.formElement);
        }
        ++rows;
        // Rows are numbered from 1 in fetch order: the third asset gets line="3".
        const XmlElement row = document.AddNode(form, rowName, lineName, std::to_string(rows));
        for (std::size_t c = 0; c < columns.size(); ++c) {
            document.AddTextNode(row, columns[c], texts[c]);
        }
        // The callback runs once per asset, after its row is written.
        if (m_source.onAssetRead) {
            m_source.onAssetRead();
        }
    }
    // Any schedule with rows sets the result. If all six are empty it stays kResultNoAsset, which
    // SetDepreciationDataNode reports as an error.
    if (rows != 0) {
        m_resultCode = kResultRowsBuilt;
    }
    return form;
}

void THojinZeiGenka19DataMake::MakeTeigakuData() {
    buildSchedule(1, Method::StraightLine,
                  [this](const TAssetRecord& asset) { return makeTeigakuRow(asset, m_source.context); });
}

void THojinZeiGenka19DataMake::MakeTeirituData() {
    buildSchedule(2, Method::DecliningBalance,
                  [this](const TAssetRecord& asset) { return makeTeirituRow(asset, m_source.context); });
}

void THojinZeiGenka19DataMake::MakeLeaseData() {
    const XmlElement form = buildSchedule(kLeaseSchedule, Method::Lease, [this](const TAssetRecord& asset) {
        return makeLeaseRow(asset, m_source.context);
    });
    // The closing LEASE_OTHER element with its two empty remarks is written only when at least one
    // lease row exists.
    if (!form.isNull()) {
        const XmlElement other = m_document->AddNode(form, RowNodeName(kLeaseSchedule, 1));
        m_document->AddTextNode(other, kLeaseRemarkUpper, "");
        m_document->AddTextNode(other, kLeaseRemarkLower, "");
    }
}

void THojinZeiGenka19DataMake::MakeKintouData() {
    buildSchedule(4, Method::EqualInstalments,
                  [this](const TAssetRecord& asset) { return makeKintouRow(asset, m_source.context); });
}

void THojinZeiGenka19DataMake::MakeShougakuData() {
    buildSchedule(5, Method::SmallAmount,
                  [this](const TAssetRecord& asset) { return makeShougakuRow(asset, m_source.context); });
}

void THojinZeiGenka19DataMake::MakeIkkatuData() {
    fb::Currency total;
    // total is captured by reference and summed as the rows are fetched. Two assets with KISOKIN
    // 300000 and 90000 leave 390000 for the totals.
    const XmlElement form = buildSchedule(kIkkatuSchedule, Method::LumpSum, [&total](const TAssetRecord& asset) {
        total += asset.KISOKIN;
        return makeIkkatuRow(asset);
    });
    if (!form.isNull()) {
        // totals.at(c) throws std::out_of_range if makeIkkatuTotals returns fewer texts than
        // ikkatuTouki has columns.
        const TScheduleRow totals = makeIkkatuTotals(total, m_source.context.SDAI_HASUU1);
        const XmlElement element = m_document->AddNode(form, RowNodeName(kIkkatuSchedule, 1));
        for (std::size_t c = 0; c < ikkatuTouki::kColumnCount; ++c) {
            m_document->AddTextNode(element, ikkatuTouki::kColumnNames[c], totals.at(c));
        }
    }
}

std::int32_t THojinZeiGenka19DataMake::Execute(TXmlSaveDoc& document) {
    // Both are reset on each call, so a second Execute does not report the first one's counts or
    // result.
    m_resultCode = kResultNoAsset;
    m_rowCounts = {};
    // The mark is taken before DATA is added, so rolling back removes the DATA element and
    // everything under it.
    const XmlMark before = document.Mark();
    // Made inside the try, so that a failing start shows the database box too.
    std::optional<fb::TransactionScope> scope;
    // Whatever the outcome, the document is no longer this builder's to write.
    struct Release {
        THojinZeiGenka19DataMake& maker;
        ~Release() {
            maker.m_document = nullptr;
            maker.m_data = XmlElement();
        }
    } release{*this};
    // On failure the scope is handled first, then the document is rolled back and the message
    // shown. The result is kResultBuildFailed.
    const auto fail = [&](const char* title, const std::string& message) {
        if (scope) {
            scope->commitAfterFailure();
        }
        m_resultCode = kResultBuildFailed;
        document.RollBackTo(before);
        showBuildFailure(title, message);
        return m_resultCode;
    };
    try {
        scope.emplace(m_source.transaction);
        m_document = &document;
        // DATA is added with an empty XmlElement as its parent, and every schedule's form element
        // goes under it.
        m_data = document.AddNode(XmlElement(), "DATA");
        // Schedules 1 and 2 go to their places at once; 4 to 6 are built next but belong
        // after schedule 3, which is built last.
        MakeTeigakuData();
        MakeTeirituData();
        document.BeginAside(m_data);
        MakeKintouData();
        MakeShougakuData();
        MakeIkkatuData();
        document.EndAside();
        MakeLeaseData();
        // InsertAside comes after MakeLeaseData, so schedules 4 to 6 land after schedule 3.
        document.InsertAside();
        // The scope is committed only when all six schedules were built without an exception.
        scope->commit();
    } catch (const platform::FileWriteError&) {
        // The document's file failed, not the building.
        if (scope) {
            scope->commitAfterFailure();
        }
        throw;
    } catch (const fb::DbError& e) {
        // A database error is shown with its own message under the database title. The other catch
        // gives the remaining exceptions the general title.
        return fail(kDatabaseErrorTitle, e.message());
    } catch (const std::exception& e) {
        return fail(kExceptionTitle, e.what());
    }
    return m_resultCode;
}

// The context is copied from the accounting info, so the schedules do not need the database.
TDepreciationContext depreciationContext(const db::TACCINF& info, const db::TGengoArray& eras) {
    TDepreciationContext context;
    context.KISHU = info.KISHU;
    context.KIMATU = info.KIMATU;
    context.firstMonthNumber = info.firstMonthNumber;
    context.lastMonthNumber = info.lastMonthNumber;
    context.SDAI_HASUU1 = info.SDAI_HASUU1;
    context.eras = eras;
    return context;
}

// The source is moved into the builder. kResultRowsBuilt falls through to the default case, and
// the counts are returned with schedule 1 first.
std::array<std::size_t, kScheduleCount> SetDepreciationDataNode(TXmlSaveDoc& document, TDepreciationSource source) {
    THojinZeiGenka19DataMake maker(std::move(source));
    switch (maker.Execute(document)) {
    case kResultNoAsset:
        throw EDataExportError(kNoAssetMessage, "", kErrorNoAsset);
    case kResultBuildFailed:
        throw EDataExportError(kAssetReadFailedMessage, "", kErrorAssetReadFailed);
    default:
        break;
    }
    std::array<std::size_t, kScheduleCount> rows{};
    for (int schedule = 1; schedule <= kScheduleCount; ++schedule) {
        rows[static_cast<std::size_t>(schedule - 1)] = maker.rowCount(schedule);
    }
    return rows;
}

} // namespace zeruba::exporting::depreciation
