/*
 * Reads and writes one STYLECOLOR row, keyed by operator code and style name, in the system
 * database. Both functions use the data module's shared QueryDef inside a TransactionScope on
 * IBTransactionDEF. Failures are reported and turned into a nullopt or false return rather than
 * thrown.
 */
#include "db/StyleColor.h"

#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "fb/TransactionScope.h"

namespace zeruba::db {

std::optional<std::string> GetStyleColor(TDM& dm, int operatorCode, const std::string& styleName) {
    try {
        fb::TransactionScope scope(dm.IBTransactionDEF);
        fb::Query& q = dm.QueryDef;
        // QueryDef is shared, so its previous SQL text must be cleared before new lines are added.
        q.clear();
        q.add("SELECT STYLEDATA FROM STYLECOLOR");
        q.add("WHERE (OPCODE=:OPCODE) AND (STYLENAME=:STYLENAME)");
        q.setInt("OPCODE", operatorCode);
        q.setString("STYLENAME", styleName);
        std::optional<std::string> data;
        // If several rows match, the last one read wins. No row leaves nullopt, which is distinct
        // from an empty text.
        for (q.open(); !q.atEnd(); q.next()) {
            data = q.field("STYLEDATA").asText();
        }
        q.close();
        scope.commit();
        return data;
    } catch (const std::exception&) {
        reportCurrentException("TDM.GetStyleColor", "印刷色の設定の取得に失敗しました。");
        return std::nullopt;
    }
}

bool PutStyleColor(TDM& dm, int operatorCode, const std::string& styleName, const std::string& styleData) {
    try {
        fb::TransactionScope scope(dm.IBTransactionDEF);
        fb::Query& q = dm.QueryDef;
        q.clear();
        // UPDATE OR INSERT with MATCHING replaces the data of an existing operator and style pair
        // or adds a new row.
        q.add("UPDATE OR INSERT INTO STYLECOLOR(OPCODE,STYLENAME,STYLEDATA)");
        q.add("VALUES(:OPCODE,:STYLENAME,:STYLEDATA)");
        q.add("MATCHING (OPCODE,STYLENAME)");
        q.setInt("OPCODE", operatorCode);
        q.setString("STYLENAME", styleName);
        q.setString("STYLEDATA", styleData);
        q.execute();
        scope.commit();
        return true;
    } catch (const std::exception&) {
        reportCurrentException("TDM.PutStyleColor", "印刷色の設定の書き込みに失敗しました。");
        return false;
    }
}

} // namespace zeruba::db
