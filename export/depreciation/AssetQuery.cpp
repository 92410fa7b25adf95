/*
 * Builds the statements that select one method's assets from KS_SISAN joined with KAMOKUMST, and
 * turns each row of the opened query into a TAssetRecord. TAssetReader looks up every column index
 * once, in its constructor, so read() on each row uses stored indexes instead of names. It keeps a
 * reference to the query, so the query must outlive the reader and be on a row whenever read() is
 * called. A missing required column fails when the reader is made. A missing optional column is
 * kept as -1 and skipped on every row.
 */
#include "export/depreciation/AssetQuery.h"

#include "export/depreciation/ScheduleRows.h"
#include "fb/Command.h"

#include <stdexcept>

namespace zeruba::exporting::depreciation {

// The statement is returned as separate lines because the caller adds them one at a time to the
// query, and they run in the order given.
std::vector<std::string> assetQueryLines(Method method) {
    // The method code comes from the fixed list of methods, never from outside input.
    const std::string code = std::to_string(static_cast<int>(method));
    std::vector<std::string> lines{
        "SELECT KS.*,K.KNAME FROM KS_SISAN KS",
        "INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)",
    };
    // Only this branch brings in named parameters, so only a small-amount query needs KIKAN1 and
    // KIKAN2 bound before it is opened.
    if (method == Method::SmallAmount) {
        lines.push_back("WHERE (KS.GSHOUHOU=" + code + ")");
        lines.push_back("AND (KS.SYUTODATE>=:KIKAN1 AND KS.SYUTODATE<=:KIKAN2)");
    } else {
        lines.push_back("WHERE KS.GSHOUHOU=" + code);
    }
    // The fetch order is the row order of the schedule, and it sets the numbering of the rows'
    // line attributes.
    lines.push_back("ORDER BY KS.KANRI,KS.REC");
    return lines;
}

namespace {

// The index of a column every asset query has; std::logic_error when it is missing.
int requiredColumn(const fb::Command& query, std::string_view name) {
    // A negative index means the query has no column by that name; only then is field(name)
    // called, for the exception it raises.
    const int index = query.fieldIndex(name);
    if (index < 0) {
        // The message names the column as field() would.
        query.field(name);
    }
    return index;
}

} // namespace

// Columns is filled by position, so these initializers must follow the declaration order of its
// members. The optional columns use fieldIndex directly, so a missing one becomes -1 instead of
// throwing.
TAssetReader::TAssetReader(const fb::Command& query)
    : m_query(query), m_columns{requiredColumn(query, "REC"),
                                requiredColumn(query, "KANRI"),
                                requiredColumn(query, "KCODE"),
                                requiredColumn(query, "GSHOUHOU"),
                                requiredColumn(query, "MEISYOU"),
                                requiredColumn(query, "SYUTODATE"),
                                requiredColumn(query, "TAIYOUYY"),
                                requiredColumn(query, "SYUTOKIN"),
                                requiredColumn(query, "KISOKIN"),
                                requiredColumn(query, "SYOURITU"),
                                requiredColumn(query, "SYOUKIKANSTR"),
                                requiredColumn(query, "SYOUKIKANEND"),
                                requiredColumn(query, "FUTUSYOUKIN"),
                                requiredColumn(query, "WARISYOUKIN"),
                                requiredColumn(query, "SYOUKINKEI"),
                                requiredColumn(query, "MATUMISYOUKIN"),
                                requiredColumn(query, "ZANKAHOSYOUGAKU"),
                                requiredColumn(query, "KAITEISYUTOKUKAGAKU"),
                                requiredColumn(query, "KAITEISYUTOKUKAGAKU_INPUT"),
                                requiredColumn(query, "ISINPKAITEISYUTOKUKAGAKU"),
                                query.fieldIndex("TEIRITU250"),
                                query.fieldIndex("TEIRITU200"),
                                requiredColumn(query, "KNAME"),
                                query.fieldIndex("SYUTOKUKAGAKUCHOSEI")} {}

TAssetRecord TAssetReader::read() const {
    const fb::Command& q = m_query;
    const Columns& c = m_columns;
    TAssetRecord a;
    a.REC = q.field(c.REC).asInt();
    a.KANRI = q.field(c.KANRI).asText();
    a.KCODE = q.field(c.KCODE).asText();
    a.GSHOUHOU = q.field(c.GSHOUHOU).asInt();
    a.MEISYOU = q.field(c.MEISYOU).asText();
    a.SYUTODATE = q.field(c.SYUTODATE).asDate();
    a.TAIYOUYY = q.field(c.TAIYOUYY).asInt();
    a.SYUTOKIN = q.field(c.SYUTOKIN).asCurrency();
    a.KISOKIN = q.field(c.KISOKIN).asCurrency();
    a.SYOURITU = q.field(c.SYOURITU).asCurrency();
    a.SYOUKIKANSTR = q.field(c.SYOUKIKANSTR).asInt();
    a.SYOUKIKANEND = q.field(c.SYOUKIKANEND).asInt();
    a.FUTUSYOUKIN = q.field(c.FUTUSYOUKIN).asCurrency();
    a.WARISYOUKIN = q.field(c.WARISYOUKIN).asCurrency();
    a.SYOUKINKEI = q.field(c.SYOUKINKEI).asCurrency();
    a.MATUMISYOUKIN = q.field(c.MATUMISYOUKIN).asCurrency();
    a.ZANKAHOSYOUGAKU = q.field(c.ZANKAHOSYOUGAKU).asCurrency();
    a.KAITEISYUTOKUKAGAKU = q.field(c.KAITEISYUTOKUKAGAKU).asCurrency();
    a.KAITEISYUTOKUKAGAKU_INPUT = q.field(c.KAITEISYUTOKUKAGAKU_INPUT).asCurrency();
    a.ISINPKAITEISYUTOKUKAGAKU = q.field(c.ISINPKAITEISYUTOKUKAGAKU).asInt();
    // When the column is absent the optional stays empty, which is not the same as a stored 0.
    if (c.TEIRITU250 >= 0) {
        a.TEIRITU250 = q.field(c.TEIRITU250).asInt();
    }
    if (c.TEIRITU200 >= 0) {
        a.TEIRITU200 = q.field(c.TEIRITU200).asInt();
    }
    a.KNAME = q.field(c.KNAME).asText();
    // This runs after the other fields are set because usesAdjustedPrice is given the record as
    // read so far.
    if (a.GSHOUHOU == static_cast<int>(Method::DecliningBalance) && usesAdjustedPrice(a)) {
        // The error is raised only for rows that need the value, so data without this column can
        // still export its other assets.
        if (c.SYUTOKUKAGAKUCHOSEI < 0) {
            throw std::runtime_error("KS_SISAN has no column SYUTOKUKAGAKUCHOSEI, which the asset " + a.MEISYOU +
                                     " under the 200 % declining-balance treatment needs");
        }
        a.SYUTOKUKAGAKUCHOSEI = q.field(c.SYUTOKUKAGAKUCHOSEI).asCurrency();
    }
    return a;
}

} // namespace zeruba::exporting::depreciation
