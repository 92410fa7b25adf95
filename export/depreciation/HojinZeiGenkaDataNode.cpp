// The body step of this program's export profile: the depreciation schedules of the
// opened data, read through the database module's shared data query.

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
    depreciation::SetDepreciationDataNode(doc, {db::DM->IBQACC1, db::DM->IBTransactionDAT,
                                                depreciation::depreciationContext(db::AccInf, db::GengoArray)});
}

} // namespace zeruba::exporting
