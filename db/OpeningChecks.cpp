// The opening checks of a data set and the database module's operations behind them:
// the data password dialog, the right on the data and the rights on its branches.

#include "db/OpeningChecks.h"

#include "config/SystemDef.h"
#include "config/Version.h"
#include "db/AccInfo.h"
#include "db/DbUtil.h"
#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "fb/TransactionScope.h"
#include "platform/Interaction.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace zeruba::db {

namespace {

// The number of tries CheckDataPassword allows before it refuses the data; the hint text below
// gives the same count.
constexpr int kPasswordTries = 3;
// The length limit passed to the password prompt, matching the eight characters named in the hint.
constexpr int kPasswordMaxLength = 8;
constexpr const char* kPasswordCaption = "パスワードの確認";
constexpr const char* kPasswordPrompt = "パスワードを入力して下さい。";
constexpr const char* kPasswordRetryPrompt = "正しいパスワードを入力して下さい。";
constexpr const char* kPasswordHint = "パスワード(英数字8文字以内)を入力し、[OK]ボタンを押して下さい。"
                                      "3回続けて失敗すると「データ選択」画面に戻ります。";
constexpr const char* kDataRightFailed = "通常使用するデータ（本・支店）の取得に失敗しました。";
constexpr const char* kBranchListFailed = "支店リストの取得に失敗しました。";

// The number of rows whose SCODE is not blank.
int countBranches(fb::Query& query) {
    // Walks every row of the prepared query and then closes it, so the same query can be loaded
    // with new SQL afterwards.
    int count = 0;
    query.open();
    while (!query.atEnd()) {
        // The SQL excludes only an empty code; codes made up of blanks alone are skipped here as
        // well.
        if (!util::isBlank(query.field("SCODE").asText())) {
            ++count;
        }
        query.next();
    }
    query.close();
    return count;
}

} // namespace

bool TDM::fnGetExistsOpeDefSisetu() {
    // An unrestricted operator has the right without any query or transaction.
    if (IsUnrestrictedOperator()) {
        return true;
    }
    // Declared outside the try so the catch can tell whether the transaction was started before
    // the failure.
    std::unique_ptr<fb::TransactionScope> scope;
    try {
        scope = std::make_unique<fb::TransactionScope>(IBTransactionDAT);
        IBQACC1.clear();
        // The join keeps a default-branch row only when the same operator also has a license row,
        // so neither table alone grants the right.
        IBQACC1.add("SELECT OD.OPCODE,OD.SCODE FROM OPDEFSISETU OD");
        IBQACC1.add("INNER JOIN OPLICENSE OL ON (OD.OPCODE=OL.OPCODE)");
        IBQACC1.add("WHERE OD.OPCODE=:OPCODE");
        IBQACC1.setInt("OPCODE", config::SystemDef.OperatorCode);
        IBQACC1.open();
        // Any matching row grants the right.
        const bool exists = !IBQACC1.atEnd();
        IBQACC1.close();
        scope->commit();
        return exists;
    } catch (const std::exception&) {
        reportCurrentException("TDM.fnGetExistsOpeDefSisetu", kDataRightFailed);
        if (scope) {
            scope->commitAfterFailure();
        }
        return false;
    }
}

bool TDM::HasAllBranchRights(std::int32_t operatorCode) {
    // Data without branches (SITEN 0) needs no branch rights.
    if (AccInf.SITEN == 0) {
        return true;
    }
    // Medical facility data selects one more column. Both queries only count rows, so the column
    // list does not change the result.
    const char* selectList = IsMedicalFacilityData()
                                 ? "SELECT S.SCODE,S.SNAME,S.MB_JIGYOU,S.BUMEX,S.XSTR FROM SISETUMST S"
                                 : "SELECT S.SCODE,S.SNAME,S.BUMEX,S.XSTR FROM SISETUMST S";
    std::unique_ptr<fb::TransactionScope> scope;
    try {
        scope = std::make_unique<fb::TransactionScope>(IBTransactionDAT);
        IBQACC1.clear();
        IBQACC1.add(selectList);
        IBQACC1.add("WHERE (S.SCODE<>'')");
        IBQACC1.add("ORDER BY S.SCODE");
        // Example: five coded branches and licenses for four of them give all 5 and licensed 4, so
        // the check refuses.
        const int all = countBranches(IBQACC1);
        // An unrestricted operator is licensed for every branch there is.
        int licensed = all;
        if (!IsUnrestrictedOperator()) {
            IBQACC1.clear();
            IBQACC1.add(selectList);
            IBQACC1.add("INNER JOIN OPLICENSE O ON (O.SCODE=S.SCODE)");
            IBQACC1.add("WHERE (S.SCODE<>'') AND (O.OPCODE=:OPCODE)");
            IBQACC1.add("ORDER BY S.SCODE");
            IBQACC1.setInt("OPCODE", operatorCode);
            licensed = countBranches(IBQACC1);
        }
        scope->commit();
        return all == licensed;
    } catch (const std::exception&) {
        reportCurrentException("TSitenList.Execute", kBranchListFailed);
        if (scope) {
            scope->commitAfterFailure();
        }
        // Unlike fnGetExistsOpeDefSisetu, which turns a failure into false, this check rethrows
        // after the transaction is closed.
        throw;
    }
}

bool DataPasswordMatches(const std::string& typed, const std::string& dataPassword) {
    // Example: "  abc  " is trimmed to "abc", which matches a data password "abc" but not "ABC".
    std::string trimmed = trimPasswordBlanks(typed);
    const bool matches = trimmed == dataPassword;
    // The typed text does not outlive the comparison.
    std::fill(trimmed.begin(), trimmed.end(), '\0');
    return matches;
}

bool TDM::CheckDataPassword() {
    const std::string& password = AccInf.dataPassword;
    // No data password is set, so the check passes without asking.
    if (password.empty()) {
        return true;
    }
    platform::InputRequest request;
    request.kind = platform::InputKind::Password;
    request.caption = kPasswordCaption;
    request.prompt = kPasswordPrompt;
    request.maxLength = kPasswordMaxLength;
    request.hint = kPasswordHint;
    request.required = true;
    request.inputMethod = platform::InputMethod::Off;
    for (int attempt = 0; attempt < kPasswordTries; ++attempt) {
        // From the second try on, the prompt turns red and asks for the correct password.
        if (attempt > 0) {
            request.prompt = kPasswordRetryPrompt;
            request.promptColor = platform::kColorRed;
        }
        // Each try starts with an empty field.
        request.initial.clear();
        std::optional<std::string> typed = platform::interaction().askText(request);
        // Cancelling the prompt ends the check at once, without using up the remaining tries.
        if (!typed) {
            return false;
        }
        const bool matches = DataPasswordMatches(*typed, password);
        // The caller's copy of the typed text is wiped as soon as it has been compared.
        std::fill(typed->begin(), typed->end(), '\0');
        if (matches) {
            return true;
        }
    }
    // Wrong answers on every try refuse the data.
    return false;
}

TOpeningCheck RunOpeningChecks(TDM& dm, const std::string& minimumDataVersion,
                               const TDataPasswordCheck& checkPassword) {
    // The version check needs no rights and runs before any license query.
    dm.fnGetDataBaseVer(config::SystemDef.DataVersionText);
    if (!config::IsVersionAtLeast(config::SystemDef.DataVersionText, minimumDataVersion)) {
        return TOpeningCheck::DataVersion;
    }
    // The rights come before the password: asked first, the password's answer would tell
    // an operator who may not use the data at all whether a guess was right, as often as
    // the data is chosen again.
    if (!dm.fnGetExistsOpeDefSisetu()) {
        return TOpeningCheck::DataRight;
    }
    if (!dm.HasAllBranchRights(config::SystemDef.OperatorCode)) {
        return TOpeningCheck::BranchRights;
    }
    if (!checkPassword()) {
        return TOpeningCheck::DataPassword;
    }
    return TOpeningCheck::Passed;
}

std::vector<std::string> OpeningCheckLines(TOpeningCheck refusal, const std::string& minimumDataVersion) {
    switch (refusal) {
    case TOpeningCheck::Passed:
        return {};
    case TOpeningCheck::DataVersion:
        return {"このプログラムで処理できるデータバージョンに達していません。",
                "データバージョン:" + minimumDataVersion + "以降のデータを選択して下さい。"};
    case TOpeningCheck::DataPassword:
        return {"このデータに設定されている「パスワード」と一致しませんでした。"};
    case TOpeningCheck::DataRight:
        return {"このデータを扱う権限がありません。"};
    case TOpeningCheck::BranchRights:
        return {"このデータを扱う権限が不足しています。（支店毎の処理権限をすべて有していない）"};
    }
    // Reached only for a value outside the enumeration; it gives no lines.
    return {};
}

} // namespace zeruba::db
