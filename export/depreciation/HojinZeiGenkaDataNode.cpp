// The body step of this program's export profile: the depreciation schedules of the
// opened data, read through the database module's shared data query; and the copy of
// the opened data's values into a profile.

#include "export/HojinZeiGenkaDataExport.h"

#include "db/AccInfo.h"
#include "db/EraTable.h"
#include "db/TDM.h"
#include "export/depreciation/HojinZeiGenka19DataMake.h"

#include <stdexcept>

namespace zeruba::exporting {

void THojinZeiGenkaDataExport::SetDataNode(TXmlSaveDoc& doc) {
    if (db::DM == nullptr) {
        throw std::logic_error("SetDataNode: the database module does not exist");
    }
    m_writtenRows = depreciation::SetDepreciationDataNode(
        doc, {db::DM->IBQACC1, db::DM->IBTransactionDAT, depreciation::depreciationContext(db::AccInf, db::GengoArray),
              OnAssetRead});
}

void CopyOpenedData(TComDataExport& p, const db::TACCINF& info, const std::string& dataPath) {
    p.DataPath = dataPath;
    p.KomonsakiName = info.SHOUGOU;
    p.FiscalTerm = info.NENDO;
    p.JigyouNendoFrom = info.KISHU.serial();
    p.JigyouNendoTo = info.KIMATU.serial();
    p.ClosingDay = info.SIME;
    p.PeriodFirstIndex = info.firstMonthNumber;
    p.PeriodLastIndex = info.lastMonthNumber;
    p.PeriodYearEndIndex = info.lastMonthNumber;
    p.PeriodTaxChoice = info.TAXDEFUH;
    p.SimpleTaxFlag = info.TAXKANNI;
    p.TaxJigyou = info.TAXJIGYOU;
    p.TumiageFlag = 0;
    p.DataKind = info.DATATYPE;
    p.CodeType = info.CODETYPE;
    p.IncomeKind = 0;
    if (info.DATATYPE == db::kDataTypeIndividual) {
        p.IncomeKind = info.CODETYPE == 2 ? 3 : info.CODETYPE == 4 ? 4 : 1;
    }
}

} // namespace zeruba::exporting
