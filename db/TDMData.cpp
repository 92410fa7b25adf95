// Operations of the database module on the opened data database: version, existence
// of tables and columns, total names, system accounts, the operator's branch, journal
// counts, menu control and the operator list of the data.

#include "config/SystemDef.h"
#include "db/AccInfo.h"
#include "db/DbUtil.h"
#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "fb/DbError.h"
#include "fb/TransactionScope.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace zeruba::db {

namespace {

// GetOpeDefSisetu raises this message when medical data has no branches (SITEN 0), so the failure
// goes to the catch block and is reported.
constexpr const char* kMedicalWithoutBranches = "このデータは医療法人データですが、施設管理がおこなわれていません。\r"
                                                "データが損傷している可能性があります。";
constexpr const char* kBranchReadFailed = "通常使用するデータ（本・支店）の取得に失敗しました。";
constexpr int kMaxIdentifierLength = 31;

// A column name that may be spliced into a statement: an SQL identifier made of ASCII
// letters, digits, "_" and "$", beginning with a letter. Nothing else reaches the text.
bool isPlainIdentifier(const std::string& name) {
    // Length is checked first. "KNAME1" passes, while "1A" (leading digit), "A B" (blank) and any
    // name of 32 or more characters are refused.
    if (name.empty() || name.size() > kMaxIdentifierLength) {
        return false;
    }
    // Letters are tested by explicit ASCII ranges, so the result does not depend on the locale and
    // any multibyte character is refused.
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(name.front())) {
        return false;
    }
    for (char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$') {
            return false;
        }
    }
    return true;
}

// A count of the data database: first column of the first row, 0 for none or NULL.
int countOf(fb::Query& query) {
    // The query is closed after reading, so the shared statement is free for the next user.
    query.open();
    const int count = query.atEnd() ? 0 : query.field(0).asInt();
    query.close();
    return count;
}

} // namespace

// Unlike the other operations, this one does not use TransactionScope. It commits an active
// IBTransactionDAT, even one a caller started, and leaves no transaction active when it returns.
void TDM::fnGetDataBaseVer(std::string& text) {
    text = "0.0.0";
    try {
        // The version is read in a fresh transaction, so that a version written by
        // another program since this one started is seen.
        if (IBTransactionDAT.isActive()) {
            IBTransactionDAT.commit();
        }
        IBTransactionDAT.start();
        // The statement is built once on IBDatabaseDAT and IBTransactionDAT, then kept in
        // m_dataVersionQuery and reused on later calls.
        if (!m_dataVersionQuery) {
            m_dataVersionQuery = std::make_unique<fb::Query>(IBDatabaseDAT, IBTransactionDAT);
            m_dataVersionQuery->add("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1");
        }
        fb::Query& query = *m_dataVersionQuery;
        query.open();
        if (!query.atEnd()) {
            // Three ints need at most 11 characters each plus two dots, so 48 bytes is enough. For
            // example, MAJOR 2, MINOR1 10 and MINOR2 3 give "2.10.3".
            char buffer[48];
            std::snprintf(buffer, sizeof buffer, "%d.%d.%d", query.field("MAJOR").asInt(),
                          query.field("MINOR1").asInt(), query.field("MINOR2").asInt());
            text = buffer;
        }
        query.close();
        IBTransactionDAT.commit();
    } catch (const std::exception&) {
        // This resets the text in case the failure came after the version had already been
        // formatted.
        text = "0.0.0";
        // The non-throwing rollback keeps the cleanup from raising a second exception before the
        // failure is reported.
        IBTransactionDAT.rollbackNoThrow();
        reportCurrentException("TDM.fnGetDataBaseVer", "データベースのバージョンの取得に失敗しました。");
    }
}

// The function counts column rows of the system table, so a table is found only if it has at least
// one column. Names are compared as Firebird stores them, so an unquoted table is found only by
// its upper-case name.
bool TDM::fnExistence_Table(const std::string& table) {
    try {
        fb::TransactionScope scope(IBTransactionDAT);
        IBQACC1.clear();
        IBQACC1.add("SELECT Count(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:Table_NAME");
        IBQACC1.setString("Table_NAME", table);
        const bool exists = countOf(IBQACC1) > 0;
        scope.commit();
        return exists;
    } catch (const std::exception&) {
        reportCurrentException("TDM.fnExistence_Table", "テーブルの存在情報の取得に失敗しました。");
        return false;
    }
}

// Both the table name and the column name must match their stored upper-case form for an unquoted
// identifier.
bool TDM::fnExistence_Field(const std::string& table, const std::string& field) {
    try {
        fb::TransactionScope scope(IBTransactionDAT);
        IBQACC1.clear();
        IBQACC1.add("SELECT count(*) FROM RDB$RELATION_FIELDS WHERE (RDB$RELATION_NAME=:TABLE_NAME) AND "
                    "(RDB$FIELD_NAME=:FIELD_NAME )");
        IBQACC1.setString("TABLE_NAME", table);
        IBQACC1.setString("FIELD_NAME", field);
        const bool exists = countOf(IBQACC1) > 0;
        scope.commit();
        return exists;
    } catch (const std::exception&) {
        reportCurrentException("TDM.fnExistence_Field", "テーブル項目の存在情報の取得に失敗しました。");
        return false;
    }
}

// The column name has to be spliced into the SQL text, so it is checked first. The group is bound
// as a parameter.
std::string TDM::fnGetAccTotalName(const std::string& group, const std::string& column) {
    constexpr const char* kFailed = "集計名称の取得に失敗しました。";
    if (!isPlainIdentifier(column)) {
        ShowErrorDetail(kFailed, "列名として使えない名前です: \"" + column + "\"");
        return {};
    }
    try {
        fb::TransactionScope scope(IBTransactionDAT);
        IBQACC1.clear();
        IBQACC1.add("SELECT " + column + " FROM ACCTOTALNAME");
        IBQACC1.add("WHERE KGROUP=:KGROUP");
        IBQACC1.setString("KGROUP", group);
        IBQACC1.open();
        std::string name;
        // Each row overwrites name, so the last row wins: rows "A" then "B" give "B". With no rows
        // the result is an empty string.
        while (!IBQACC1.atEnd()) {
            name = IBQACC1.field(0).asText();
            IBQACC1.next();
        }
        IBQACC1.close();
        scope.commit();
        return name;
    } catch (const std::exception&) {
        reportCurrentException("TDM.fnGetAccTotalName", kFailed);
        return {};
    }
}

// Both outputs are cleared first, so an unknown account name leaves them empty. When several rows
// match, only the first is used. The report is made with an empty message, and the exception is
// then raised again.
void TDM::SetSystemCode(const std::string& accountName, std::string& accountCode, std::string& userCode) {
    accountCode.clear();
    userCode.clear();
    try {
        fb::TransactionScope scope(IBTransactionDAT);
        IBQACC1.clear();
        IBQACC1.add("SELECT A.KCODE,K.USERCODE FROM ACCDEF2 A");
        IBQACC1.add("INNER JOIN KAMOKUMST K ON (A.KCODE=K.KCODE)");
        IBQACC1.add("WHERE A.KNAME=:NAME");
        IBQACC1.setString("NAME", accountName);
        IBQACC1.open();
        if (!IBQACC1.atEnd()) {
            accountCode = IBQACC1.field("KCODE").asText();
            userCode = IBQACC1.field("USERCODE").asText();
        }
        IBQACC1.close();
        scope.commit();
    } catch (const std::exception&) {
        reportCurrentException("TDM.SetSystemCode", "");
        throw;
    }
}

std::string TDM::GetUserCode(const std::string& accountCode) {
    // An empty account code returns an empty user code without a query. A code with no KAMOKUMST
    // row also gives an empty result.
    if (accountCode.empty()) {
        return {};
    }
    try {
        fb::TransactionScope scope(IBTransactionDAT);
        IBQACC1.clear();
        IBQACC1.add("SELECT USERCODE FROM KAMOKUMST");
        IBQACC1.add("WHERE KCODE=:KCODE");
        IBQACC1.setString("KCODE", accountCode);
        IBQACC1.open();
        const std::string code = IBQACC1.atEnd() ? std::string() : IBQACC1.field("USERCODE").asText();
        IBQACC1.close();
        scope.commit();
        return code;
    } catch (const std::exception&) {
        reportCurrentException("TDM.GetUserCode", "");
        return {};
    }
}

void TDM::GetOpeDefSisetu(std::string& branchName) {
    const bool medical = IsMedicalFacilityData();
    // A failure ends in a commit of what this call started, so the scope lives outside
    // the try block.
    std::unique_ptr<fb::TransactionScope> scope;
    try {
        scope = std::make_unique<fb::TransactionScope>(IBTransactionDAT);
        fb::Query& query = IBQACC1;
        query.clear();
        // An unrestricted operator gets a default branch. For data with branches this is the
        // lowest non-empty code, and medical data also skips "00". For data without branches,
        // ACCDEF1 supplies one row with an empty code and the trade name. Any other operator gets
        // their own OPDEFSISETU rows.
        if (IsUnrestrictedOperator()) {
            if (!medical) {
                if (AccInf.SITEN != 0) {
                    query.add("SELECT SCODE,SNAME,1 AS JIGYOKBN,XSTR FROM SISETUMST");
                    query.add("WHERE SCODE=(SELECT MIN(SCODE) FROM SISETUMST WHERE SCODE<>'')");
                } else {
                    query.add("SELECT '' AS SCODE,SHOUGOU AS SNAME,1 AS JIGYOKBN,0 AS XSTR FROM ACCDEF1");
                }
            } else {
                if (AccInf.SITEN == 0) {
                    throw std::runtime_error(kMedicalWithoutBranches);
                }
                query.add("SELECT SCODE,SNAME,MB_JIGYOU AS JIGYOKBN,XSTR FROM SISETUMST");
                query.add("WHERE SCODE=(SELECT MIN(SCODE) FROM SISETUMST WHERE (SCODE<>'') AND (SCODE<>'00'))");
            }
        } else {
            query.add(medical ? "SELECT O.SCODE,S.SNAME,S.MB_JIGYOU AS JIGYOKBN,S.XSTR FROM OPDEFSISETU O"
                              : "SELECT O.SCODE,S.SNAME,1 AS JIGYOKBN,S.XSTR FROM OPDEFSISETU O");
            query.add("INNER JOIN SISETUMST S ON (O.SCODE=S.SCODE)");
            query.add("WHERE OPCODE=:OPCODE");
            query.setInt("OPCODE", config::SystemDef.OperatorCode);
        }
        // Each row overwrites the current branch and branchName, so the last row wins. A blank
        // code is stored as a single space.
        const auto readRows = [&] {
            bool any = false;
            query.open();
            while (!query.atEnd()) {
                const std::string code = query.field("SCODE").asText();
                CurrentBranchCode = util::isBlank(code) ? std::string(" ") : code;
                CurrentBranchKind = query.field("JIGYOKBN").asInt();
                const TRegValue color = GetXstrValue(query.field("XSTR").asText(), "COLOR");
                // std::get raises if COLOR is not an int32; that exception is caught below and
                // reported like a database failure.
                CurrentBranchColor = std::get<std::int32_t>(color);
                branchName = query.field("SNAME").asText();
                any = true;
                query.next();
            }
            query.close();
            return any;
        };
        // When medical data gives no row, the branch coded "00" is tried. If that is also missing,
        // CurrentBranch* and branchName keep their earlier values.
        if (!readRows() && medical) {
            query.clear();
            query.add("SELECT SCODE,SNAME,MB_JIGYOU AS JIGYOKBN,XSTR FROM SISETUMST");
            query.add("WHERE SCODE='00'");
            readRows();
        }
        scope->commit();
    } catch (const std::exception&) {
        reportCurrentException("TDM.GetOpeDefSisetu", kBranchReadFailed);
        if (scope) {
            scope->commitAfterFailure();
        }
    }
}

// With a branch, the result is that branch's stored SIWAKECOUNT; with a blank branch it is the sum
// over all branch rows. A missing row or NULL gives 0. Only fb::DbError is reported here; any
// other exception passes through without a report.
int TDM::GetYukouSiwakeCount(const std::string& branch) {
    fb::TransactionScope scope(IBTransactionDAT);
    try {
        IBQACC1.clear();
        if (!util::isBlank(branch)) {
            IBQACC1.add("SELECT SIWAKECOUNT AS SWKCNT FROM SISETUMST");
            IBQACC1.add("WHERE (SCODE=:SCODE)");
            IBQACC1.setString("SCODE", branch);
        } else {
            IBQACC1.add("SELECT SUM(SIWAKECOUNT) AS SWKCNT FROM SISETUMST");
        }
        const int count = countOf(IBQACC1);
        scope.commit();
        return count;
    } catch (const fb::DbError& e) {
        scope.commitAfterFailure();
        ReportDbError(e, "TDM.GetYukouSiwakeCount", "");
        throw;
    }
}

int TDM::GetUpDelSiwakeCount(const std::string& branch) {
    fb::TransactionScope scope(IBTransactionDAT);
    try {
        IBQACC1.clear();
        // Only journal rows with DELFLG 1 or 2 and TAISHAKU 1 are counted.
        IBQACC1.add("SELECT COUNT(REC) AS SWKCNT FROM SIWAKE");
        IBQACC1.add("WHERE (DELFLG IN (1,2) AND TAISHAKU=1)");
        if (!util::isBlank(branch)) {
            IBQACC1.add("AND (SCODE=:SCODE)");
            IBQACC1.setString("SCODE", branch);
        }
        const int count = countOf(IBQACC1);
        scope.commit();
        return count;
    } catch (const fb::DbError& e) {
        scope.commitAfterFailure();
        ReportDbError(e, "TDM.GetUpDelSiwakeCount", "");
        throw;
    }
}

int TDM::GetSiwakeCount(const std::string& branch, int* valid, int* updatedOrDeleted) {
    // The outer scope starts the transaction, so both inner calls find it active and leave it
    // open. The two counts are therefore read in one transaction.
    fb::TransactionScope scope(IBTransactionDAT);
    try {
        const int v = GetYukouSiwakeCount(branch);
        const int u = GetUpDelSiwakeCount(branch);
        if (valid != nullptr) {
            *valid = v;
        }
        if (updatedOrDeleted != nullptr) {
            *updatedOrDeleted = u;
        }
        scope.commit();
        return v + u;
    } catch (const fb::DbError& e) {
        scope.commitAfterFailure();
        ReportDbError(e, "TDM.GetSiwakeCount", "");
        throw;
    }
}

bool TDM::SetJobControl(const std::string& procId, const std::string& option) {
    const bool callerTransaction = IBTransactionDEF.isActive();
    std::unique_ptr<fb::TransactionScope> scope;
    try {
        scope = std::make_unique<fb::TransactionScope>(IBTransactionDEF);
        // Medical data shifts the level by 1000; for example, job level 3 becomes 1003.
        const auto level =
            static_cast<std::int16_t>(config::SystemDef.JobLevel + 1000 * (IsMedicalFacilityData() ? 1 : 0));
        IBSQLDEF.clear();
        IBSQLDEF.add("SELECT COUNT(PROC_ID) AS REC_CNT FROM JOBCONTROL2");
        IBSQLDEF.add("WHERE LEVELNO=:LEVELNO");
        IBSQLDEF.setInt("LEVELNO", level);
        IBSQLDEF.open();
        const int count = IBSQLDEF.atEnd() ? 0 : IBSQLDEF.field("REC_CNT").asInt();
        IBSQLDEF.close();
        bool allowed = true;
        // A level with no JOBCONTROL2 rows is not controlled, so every procedure is allowed.
        // Otherwise a row for procId is required, and when an option is given it must appear
        // somewhere in PROC_OPTION.
        if (count != 0) {
            IBSQLDEF.clear();
            IBSQLDEF.add("SELECT PROC_ID,PROC_OPTION FROM JOBCONTROL2");
            IBSQLDEF.add("WHERE (LEVELNO=:LEVELNO) AND (PROC_ID=:PROC_ID)");
            IBSQLDEF.setInt("LEVELNO", level);
            IBSQLDEF.setString("PROC_ID", procId);
            if (!util::isBlank(option)) {
                IBSQLDEF.add("AND (PROC_OPTION LIKE :PROC_OPTION)");
                IBSQLDEF.setString("PROC_OPTION", "%" + option + "%");
            }
            IBSQLDEF.open();
            allowed = !IBSQLDEF.atEnd();
            IBSQLDEF.close();
        }
        scope->commit();
        return allowed;
    } catch (const std::exception&) {
        // Inside a caller's transaction the failure is raised without a report, and that
        // transaction is left to the caller.
        if (callerTransaction) {
            throw;
        }
        reportCurrentException("TDM.SetJobControl", "メニュー制御情報の取得に失敗しました。");
        if (scope) {
            scope->commitAfterFailure();
        }
        return false;
    }
}

void TDM::ClearOpInf() {
    // There is no try block, so any failure propagates and the scope is never committed.
    fb::TransactionScope scope(IBTransactionDAT);
    IBQACC1.clear();
    IBQACC1.add("DELETE FROM OPINF");
    IBQACC1.execute();
    IBQACC1.close();
    scope.commit();
}

} // namespace zeruba::db
