#pragma once

// The database side of the depreciation export: the statements that select the assets
// of one depreciation method from the register, and the reading of one result row into
// a TAssetRecord. Everything else works on the records.

#include "export/depreciation/AssetRecord.h"

#include <string>
#include <vector>

namespace zeruba::fb {
class Command;
}

namespace zeruba::exporting::depreciation {

// The SQL lines that select the assets of a method with their account names, ordered by
// control number and record number. Assets whose account code has no account are left
// out by the join. The small-amount assets are further limited to those acquired within
// the parameters :KIKAN1 and :KIKAN2 (both included).
std::vector<std::string> assetQueryLines(Method method);

// Reads rows of an asset query. The optional columns of later data versions are looked
// up once, when the reader is made on the opened query.
class TAssetReader {
public:
    explicit TAssetReader(const fb::Command& query);

    // The current row. SYUTOKUKAGAKUCHOSEI is read only for a new-method asset under the
    // 200 % treatment (usesAdjustedPrice); such a row fails with std::runtime_error when
    // the data has no such column.
    TAssetRecord read() const;

private:
    // The column indexes, looked up once per query (-1: the data has no such column).
    struct Columns {
        int REC, KANRI, KCODE, GSHOUHOU, MEISYOU, SYUTODATE, TAIYOUYY, SYUTOKIN, KISOKIN, SYOURITU, SYOUKIKANSTR,
            SYOUKIKANEND, FUTUSYOUKIN, WARISYOUKIN, SYOUKINKEI, MATUMISYOUKIN, ZANKAHOSYOUGAKU, KAITEISYUTOKUKAGAKU,
            KAITEISYUTOKUKAGAKU_INPUT, ISINPKAITEISYUTOKUKAGAKU, TEIRITU250, TEIRITU200, KNAME, SYUTOKUKAGAKUCHOSEI;
    };

    const fb::Command& m_query;
    Columns m_columns;
};

} // namespace zeruba::exporting::depreciation
