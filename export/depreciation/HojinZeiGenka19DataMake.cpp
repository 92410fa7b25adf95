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
#include "platform/Interaction.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <utility>

namespace zeruba::exporting::depreciation {

namespace {

struct ScheduleInfo {
    Method method;
    std::string_view formElement;
    std::string_view rowElement;
    std::string_view closingElement; // written after the rows; empty for none
    std::span<const std::string_view> columns;
};

constexpr int kLeaseSchedule = 3;
constexpr int kIkkatuSchedule = 6;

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

constexpr const char* kDatabaseErrorTitle = "ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ";
constexpr const char* kExceptionTitle = "例外エラー";

const ScheduleInfo& scheduleInfo(int schedule) {
    if (schedule < 1 || schedule > kScheduleCount) {
        throw std::out_of_range("no depreciation schedule " + std::to_string(schedule));
    }
    return kSchedules[static_cast<std::size_t>(schedule - 1)];
}

// Closes the shared query however the builder leaves, so that its next user finds it
// closed.
class QueryCloser {
public:
    explicit QueryCloser(fb::Query& query) : m_query(query) {}
    ~QueryCloser() { m_query.close(); }
    QueryCloser(const QueryCloser&) = delete;
    QueryCloser& operator=(const QueryCloser&) = delete;

private:
    fb::Query& m_query;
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

const TScheduleRows& THojinZeiGenka19DataMake::scheduleRows(int schedule) const {
    scheduleInfo(schedule);
    return m_schedules[static_cast<std::size_t>(schedule - 1)];
}

template <typename MakeRow> void THojinZeiGenka19DataMake::buildSchedule(int schedule, Method method, MakeRow makeRow) {
    const ScheduleInfo& info = scheduleInfo(schedule);
    TScheduleRows& rows = m_schedules[static_cast<std::size_t>(schedule - 1)];
    rows.reset(info.columns);

    fb::Query& query = m_source.query;
    QueryCloser closer(query);
    query.clear();
    for (const std::string& line : assetQueryLines(method)) {
        query.add(line);
    }
    if (method == Method::SmallAmount) {
        query.setDate("KIKAN1", m_source.context.KISHU);
        query.setDate("KIKAN2", m_source.context.KIMATU);
    }
    query.open();
    const TAssetReader reader(query);
    for (; !query.atEnd(); query.next()) {
        rows.append(makeRow(reader.read()));
        if (m_source.onAssetRead) {
            m_source.onAssetRead();
        }
    }
    if (!rows.empty()) {
        m_resultCode = kResultRowsBuilt;
    }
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
    buildSchedule(kLeaseSchedule, Method::Lease,
                  [this](const TAssetRecord& asset) { return makeLeaseRow(asset, m_source.context); });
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
    m_ikkatuTotals.clear();
    fb::Currency total;
    buildSchedule(kIkkatuSchedule, Method::LumpSum, [&total](const TAssetRecord& asset) {
        total += asset.KISOKIN;
        return makeIkkatuRow(asset);
    });
    if (!m_schedules[kIkkatuSchedule - 1].empty()) {
        m_ikkatuTotals = makeIkkatuTotals(total, m_source.context.SDAI_HASUU1);
    }
}

std::int32_t THojinZeiGenka19DataMake::Execute(TXmlSaveDoc& document) {
    m_resultCode = kResultNoAsset;
    // Made inside the try, so that a failing start shows the database box too.
    std::optional<fb::TransactionScope> scope;
    try {
        scope.emplace(m_source.transaction);
        MakeTeigakuData();
        MakeTeirituData();
        MakeKintouData();
        MakeShougakuData();
        MakeIkkatuData();
        MakeLeaseData();
        scope->commit();
    } catch (const fb::DbError& e) {
        if (scope) {
            scope->commitAfterFailure();
        }
        showBuildFailure(kDatabaseErrorTitle, e.message());
        m_resultCode = kResultBuildFailed;
        return m_resultCode;
    } catch (const std::exception& e) {
        if (scope) {
            scope->commitAfterFailure();
        }
        showBuildFailure(kExceptionTitle, e.what());
        m_resultCode = kResultBuildFailed;
        return m_resultCode;
    }
    writeSchedules(document);
    return m_resultCode;
}

void THojinZeiGenka19DataMake::writeSchedules(TXmlSaveDoc& document) const {
    const XmlElement data = document.AddNode(XmlElement(), "DATA");
    for (int schedule = 1; schedule <= kScheduleCount; ++schedule) {
        const TScheduleRows& rows = scheduleRows(schedule);
        if (rows.empty()) {
            continue;
        }
        const XmlElement form = document.AddNode(data, FormNodeName(schedule));
        const std::string rowElement = RowNodeName(schedule, 0);
        const std::span<const std::string_view> columns = rows.columnNames();
        for (std::size_t r = 0; r < rows.rowCount(); ++r) {
            const XmlElement row = document.AddNode(form, rowElement, "line", std::to_string(r + 1));
            for (std::size_t c = 0; c < columns.size(); ++c) {
                document.AddTextNode(row, columns[c], rows.text(r, c));
            }
        }
        if (schedule == kLeaseSchedule) {
            const XmlElement other = document.AddNode(form, RowNodeName(schedule, 1));
            document.AddTextNode(other, kLeaseRemarkUpper, "");
            document.AddTextNode(other, kLeaseRemarkLower, "");
        } else if (schedule == kIkkatuSchedule) {
            const XmlElement totals = document.AddNode(form, RowNodeName(schedule, 1));
            for (std::size_t c = 0; c < ikkatuTouki::kColumnCount; ++c) {
                document.AddTextNode(totals, ikkatuTouki::kColumnNames[c], m_ikkatuTotals.at(c));
            }
        }
    }
}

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
        rows[static_cast<std::size_t>(schedule - 1)] = maker.scheduleRows(schedule).rowCount();
    }
    return rows;
}

} // namespace zeruba::exporting::depreciation
