// The data check: validating a database file through the services (in a process of its
// own), finding the data list row of a data folder, and the check the program installs
// in DataCheckHook, which marks damaged data.

#include "db/DataValidation.h"

#include "config/SystemDef.h"
#include "db/DataCheckHook.h"
#include "db/DbUtil.h"
#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "db/TDataInfomation.h"
#include "fb/DbError.h"
#include "fb/TransactionScope.h"
#include "platform/AsciiText.h"
#include "platform/Interaction.h"
#include "platform/TerminationSignals.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace zeruba::db {

namespace {

// A folder text without any half-width or full-width blank.
std::string withoutBlanks(const std::string& text) {
    constexpr std::string_view kFullWidthBlank = "\u3000";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (std::string_view(text).substr(i).starts_with(kFullWidthBlank)) {
            i += kFullWidthBlank.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

int numberOf(std::string_view part) {
    int value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    return error == std::errc() && end == part.data() + part.size() ? value : 0;
}

} // namespace

bool TDM::ValidateDatabase(TProtocol protocol, const std::string& host, const std::string& file,
                           TDataValidation* detail) {
    const auto undamagedByStatus = [](int status) {
        return status == fb::status::kBadDbParameters || status == fb::status::kIoError;
    };
    const bool wasAttached = IBDatabaseDAT.isAttached();
    try {
        // The validation refuses while any other attachment to the file exists.
        IBDatabaseDAT.detach();
    } catch (const fb::DbError& e) {
        return undamagedByStatus(e.statusCode());
    }
    TDataValidation validation = ValidateDatabaseFile(protocol, protocol == TProtocol::Tcp ? host : std::string(), file,
                                                      ValidationStallLimit, TerminationRequests);
    const bool passed = validation.Passed;
    const bool completed = validation.Completed;
    if (detail != nullptr) {
        *detail = std::move(validation);
    }
    // A service that failed, or a validating process that died, leaves the data detached.
    if (!completed || !wasAttached) {
        return passed;
    }
    try {
        IBDatabaseDAT.attach();
    } catch (const fb::DbError& e) {
        return undamagedByStatus(e.statusCode());
    } catch (const std::exception&) {
        return false;
    }
    return passed;
}

void TDM::GetDataListKey(const std::string& folder, int& rec, int& rowNo) {
    rec = 0;
    rowNo = 0;
    if (platform::isBlankText(folder)) {
        return;
    }
    if (config::SystemMode == 0) {
        std::vector<std::string> parts(1);
        for (char c : withoutBlanks(folder)) {
            if (c == '\\' || c == '/') {
                parts.emplace_back();
            } else {
                parts.back() += c;
            }
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string name = platform::asciiUpper(parts[i]);
            if (name == "DATA" || name == "CB_DATA") {
                rec = i + 1 < parts.size() ? numberOf(parts[i + 1]) : 0;
                rowNo = i + 2 < parts.size() ? numberOf(parts[i + 2]) : 0;
                return;
            }
        }
        return;
    }
    try {
        fb::TransactionScope scope(IBTransactionDEF);
        IBSQLDEF.clear();
        IBSQLDEF.add("SELECT REC FROM DATALIST");
        IBSQLDEF.add("WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)");
        IBSQLDEF.setInt("GROUPID", config::SystemDef.GroupId);
        IBSQLDEF.setString("PASNAME", platform::asciiUpper(folder));
        for (IBSQLDEF.open(); !IBSQLDEF.atEnd(); IBSQLDEF.next()) {
            rec = IBSQLDEF.field("REC").asInt();
        }
        IBSQLDEF.close();
        scope.commit();
    } catch (const std::exception&) {
        // The key only decides which row is marked; without it nothing is.
    }
}

namespace {

// What the check that did not pass tells the user.
std::string verificationMessage(const TDataValidation& validation, const std::string& file) {
    if (validation.AccessDenied) {
        return std::string(kDataAccessDeniedMessage) + "\r" + file;
    }
    if (validation.FoundDamage()) {
        return kDataDamagedMessage;
    }
    if (validation.Signal == 0) {
        return "データ検証を実行できませんでした。" +
               (validation.ErrorText.empty() ? std::string() : "\r" + validation.ErrorText);
    }
    const std::string signal = platform::signalName(validation.Signal);
    if (validation.Interrupted) {
        return "データ検証を中断しました（" + signal + "）。\rデータは検証されていません。";
    }
    return std::string(kDataDamagedMessage) + "\r" +
           (validation.Hung ? "データ検証の処理が応答しないため、処理を停止しました（" + signal + "）。"
                            : "データ検証の処理が異常終了しました（" + signal + "）。");
}

// Marks the data of folder damaged in the data list and in its information file. The
// marks only help the data screens: a failure leaves them as they were.
void markDamaged(TDM& dm, const std::string& folder) {
    try {
        int rec = 0;
        int rowNo = 0;
        dm.GetDataListKey(folder, rec, rowNo);
        if (rec > 0) {
            fb::TransactionScope scope(dm.IBTransactionDEF);
            fb::Statement& s = dm.IBSQLDEF;
            s.clear();
            if (rowNo == 0) {
                // The list's key is the row number with the group.
                s.add("UPDATE DATALIST SET DATA_STATUS=1");
                s.add("WHERE REC=:REC AND GROUPID=:GROUPID");
                s.setInt("GROUPID", config::SystemDef.GroupId);
            } else {
                s.add("UPDATE CHILD_DATALIST SET DATA_STATUS=1");
                s.add("WHERE REC=:REC AND ROWNO=:ROWNO");
                s.setInt("ROWNO", rowNo);
            }
            s.setInt("REC", rec);
            s.execute();
            scope.commit();
        }
    } catch (const std::exception&) {
        dm.IBSQLDEF.close();
    }
    try {
        TDataInfomation info(dm);
        info.PlaceMode = static_cast<std::uint8_t>(config::SystemMode);
        info.SetDataStatus(folder, kDataStatusDamaged);
    } catch (const std::exception&) {
        // The information file keeps its state.
    }
}

bool attachesLocally(const std::string& host) {
    return config::SystemMode == 0 || host.empty() || host == kLocalHost;
}

} // namespace

void VerifyData(const std::string& host, const std::string& folder, bool quiet, int& result) {
    DataDamaged = 0;
    const std::string file = JoinDbPath(folder, DataDbFileName());
    // A stand-alone data set is attached by this process's engine whatever host the
    // settings name; it is validated where it is attached.
    const TProtocol protocol = attachesLocally(host) ? TProtocol::Local : TProtocol::Tcp;
    TDataValidation validation;
    bool passed = false;
    if (DM != nullptr) {
        passed = DM->ValidateDatabase(protocol, host, file, &validation);
    } else {
        validation = ValidateDatabaseFile(protocol, protocol == TProtocol::Tcp ? host : std::string(), file);
        passed = validation.Passed;
    }
    if (!passed) {
        if (!quiet) {
            platform::showError(verificationMessage(validation, file));
        }
        if (validation.FoundDamage()) {
            DataDamaged = 1;
            if (DM != nullptr) {
                markDamaged(*DM, folder);
            }
        }
    }
    result = passed ? 1 : 0;
}

bool VerifyBeforeAttaching(TDM& dm, const std::string& host, const std::string& folder) {
    const std::string h = util::hostOrDefault(host);
    if (!attachesLocally(h)) {
        return true;
    }
    return dm.RunDataCheck(h, folder.empty() ? config::SystemDef.DataPath : folder, true, false) == 1;
}

} // namespace zeruba::db
