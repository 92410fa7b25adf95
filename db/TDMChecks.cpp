// The operator's rights on the opened data and its data password.

#include "db/TDM.h"

#include "config/SystemDef.h"
#include "db/AccInfo.h"
#include "db/DbUtil.h"
#include "db/ErrorReport.h"
#include "fb/TransactionScope.h"
#include "platform/Interaction.h"

namespace zeruba::db {

namespace {

// The number of password prompts CheckDataPassword shows before it gives up and returns false; the
// hint text shown to the operator gives the same count.
constexpr int kPasswordTries = 3;
constexpr const char* kBranchListFailed = "支店リストの取得に失敗しました。";

} // namespace

// An unrestricted operator gets true without a query. Otherwise the result is true when the query
// returns any OPDEFSISETU row of the operator that joins to an OPLICENSE row with the same
// operator code.
bool TDM::fnGetExistsOpeDefSisetu() {
    if (IsUnrestrictedOperator()) {
        return true;
    }
    bool result = false;
    // The scope is created before the try block so that the catch block can still end the
    // transaction this call started.
    fb::TransactionScope scope(IBTransactionDAT);
    try {
        IBQACC1.clear();
        IBQACC1.add("SELECT OD.OPCODE,OD.SCODE FROM OPDEFSISETU OD");
        IBQACC1.add("INNER JOIN OPLICENSE OL ON (OD.OPCODE=OL.OPCODE)");
        IBQACC1.add("WHERE OD.OPCODE=:OPCODE");
        IBQACC1.setInt("OPCODE", config::SystemDef.OperatorCode);
        IBQACC1.open();
        result = !IBQACC1.atEnd();
        IBQACC1.close();
        scope.commit();
    } catch (const std::exception&) {
        IBQACC1.close();
        scope.commitAfterFailure();
        reportCurrentException("TDM.fnGetExistsOpeDefSisetu", "通常使用するデータ（本・支店）の取得に失敗しました。");
        result = false;
    }
    return result;
}

// The answer compares two counts of branch codes that are not blank: all branches against the
// branches licensed to opCode. For example, with three branches and licences for two of them, 3 !=
// 2 gives false.
bool TDM::HasAllBranchRights(std::int32_t opCode) {
    if (AccInf.SITEN == 0) {
        return true;
    }
    // Medical data only adds MB_JIGYOU to the selected columns; both counts use SCODE alone.
    const bool medical = IsMedicalFacilityData(AccInf);
    const std::string select = medical ? "SELECT S.SCODE,S.SNAME,S.MB_JIGYOU,S.BUMEX,S.XSTR FROM SISETUMST S"
                                       : "SELECT S.SCODE,S.SNAME,S.BUMEX,S.XSTR FROM SISETUMST S";
    const auto count = [&](bool licensed) {
        IBQACC1.clear();
        IBQACC1.add(select);
        if (licensed) {
            IBQACC1.add("INNER JOIN OPLICENSE O ON (O.SCODE=S.SCODE)");
            IBQACC1.add("WHERE (S.SCODE<>'') AND (O.OPCODE=:OPCODE)");
        } else {
            IBQACC1.add("WHERE (S.SCODE<>'')");
        }
        IBQACC1.add("ORDER BY S.SCODE");
        if (licensed) {
            IBQACC1.setInt("OPCODE", opCode);
        }
        int n = 0;
        for (IBQACC1.open(); !IBQACC1.atEnd(); IBQACC1.next()) {
            // On top of the WHERE clause, which drops only empty codes, any code that
            // util::isBlank treats as blank is not counted.
            if (!util::isBlank(IBQACC1.field("SCODE").asText())) {
                ++n;
            }
        }
        IBQACC1.close();
        return n;
    };
    fb::TransactionScope scope(IBTransactionDAT);
    try {
        const int all = count(false);
        // For an unrestricted operator the licensed count is taken to equal the full count, so the
        // second query is skipped and the result is true.
        const int own = IsUnrestrictedOperator() ? all : count(true);
        scope.commit();
        return all == own;
    } catch (const std::exception&) {
        IBQACC1.close();
        scope.commitAfterFailure();
        reportCurrentException("TSitenList.Execute", kBranchListFailed);
        throw;
    }
}

// When the data has no password the function returns true without showing any prompt.
bool TDM::CheckDataPassword() {
    if (AccInf.dataPassword.empty()) {
        return true;
    }
    platform::InputRequest request;
    request.kind = platform::InputKind::Password;
    request.caption = "パスワードの確認";
    request.prompt = "パスワードを入力して下さい。";
    request.maxLength = 8;
    request.inputMethod = platform::InputMethod::Off;
    request.required = true;
    request.hint =
        "パスワード(英数字8文字以内)を入力し、[OK]ボタンを押して下さい。3回続けて失敗すると「データ選択」画面に戻り"
        "ます。";
    for (int attempt = 0; attempt < kPasswordTries; ++attempt) {
        // After the first wrong answer, the prompt changes to a red request for the correct
        // password.
        if (attempt > 0) {
            request.prompt = "正しいパスワードを入力して下さい。";
            request.promptColor = platform::kColorRed;
        }
        const std::optional<std::string> typed = platform::interaction().askText(request);
        // A cancelled input returns false at once, without using the remaining tries.
        if (!typed) {
            return false;
        }
        if (trimPasswordBlanks(*typed) == AccInf.dataPassword) {
            return true;
        }
    }
    return false;
}

} // namespace zeruba::db
