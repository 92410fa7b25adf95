#include "export/depreciation/AssetQuery.h"

#include "export/depreciation/ScheduleRows.h"
#include "fb/Command.h"

#include <stdexcept>

namespace zeruba::exporting::depreciation {

std::vector<std::string> assetQueryLines(Method method) {
    // The method code comes from the fixed list of methods, never from outside input.
    const std::string code = std::to_string(static_cast<int>(method));
    std::vector<std::string> lines{
        "SELECT KS.*,K.KNAME FROM KS_SISAN KS",
        "INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)",
    };
    if (method == Method::SmallAmount) {
        lines.push_back("WHERE (KS.GSHOUHOU=" + code + ")");
        lines.push_back("AND (KS.SYUTODATE>=:KIKAN1 AND KS.SYUTODATE<=:KIKAN2)");
    } else {
        lines.push_back("WHERE KS.GSHOUHOU=" + code);
    }
    lines.push_back("ORDER BY KS.KANRI,KS.REC");
    return lines;
}

TAssetReader::TAssetReader(const fb::Command& query)
    : m_query(query), m_hasTeiritu250(query.hasField("TEIRITU250")), m_hasTeiritu200(query.hasField("TEIRITU200")),
      m_hasAdjustedPrice(query.hasField("SYUTOKUKAGAKUCHOSEI")) {}

TAssetRecord TAssetReader::read() const {
    const fb::Command& q = m_query;
    TAssetRecord a;
    a.REC = q.field("REC").asInt();
    a.KANRI = q.field("KANRI").asText();
    a.KCODE = q.field("KCODE").asText();
    a.GSHOUHOU = q.field("GSHOUHOU").asInt();
    a.MEISYOU = q.field("MEISYOU").asText();
    a.SYUTODATE = q.field("SYUTODATE").asDate();
    a.TAIYOUYY = q.field("TAIYOUYY").asInt();
    a.SYUTOKIN = q.field("SYUTOKIN").asCurrency();
    a.KISOKIN = q.field("KISOKIN").asCurrency();
    a.SYOURITU = q.field("SYOURITU").asCurrency();
    a.SYOUKIKANSTR = q.field("SYOUKIKANSTR").asInt();
    a.SYOUKIKANEND = q.field("SYOUKIKANEND").asInt();
    a.FUTUSYOUKIN = q.field("FUTUSYOUKIN").asCurrency();
    a.WARISYOUKIN = q.field("WARISYOUKIN").asCurrency();
    a.SYOUKINKEI = q.field("SYOUKINKEI").asCurrency();
    a.MATUMISYOUKIN = q.field("MATUMISYOUKIN").asCurrency();
    a.ZANKAHOSYOUGAKU = q.field("ZANKAHOSYOUGAKU").asCurrency();
    a.KAITEISYUTOKUKAGAKU = q.field("KAITEISYUTOKUKAGAKU").asCurrency();
    a.KAITEISYUTOKUKAGAKU_INPUT = q.field("KAITEISYUTOKUKAGAKU_INPUT").asCurrency();
    a.ISINPKAITEISYUTOKUKAGAKU = q.field("ISINPKAITEISYUTOKUKAGAKU").asInt();
    if (m_hasTeiritu250) {
        a.TEIRITU250 = q.field("TEIRITU250").asInt();
    }
    if (m_hasTeiritu200) {
        a.TEIRITU200 = q.field("TEIRITU200").asInt();
    }
    a.KNAME = q.field("KNAME").asText();
    if (a.GSHOUHOU == static_cast<int>(Method::DecliningBalance) && usesAdjustedPrice(a)) {
        if (!m_hasAdjustedPrice) {
            throw std::runtime_error("KS_SISAN has no column SYUTOKUKAGAKUCHOSEI, which the asset " + a.MEISYOU +
                                     " under the 200 % declining-balance treatment needs");
        }
        a.SYUTOKUKAGAKUCHOSEI = q.field("SYUTOKUKAGAKUCHOSEI").asCurrency();
    }
    return a;
}

} // namespace zeruba::exporting::depreciation
