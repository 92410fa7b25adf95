#include "db/Logon.h"

#include "config/LoadSystemSettings.h"
#include "config/ServerSettings.h"
#include "config/SystemDef.h"
#include "db/DbUtil.h"
#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "fb/DbError.h"
#include "fb/TransactionScope.h"
#include "platform/Interaction.h"
#include "text/Cp932.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace zeruba::db {

namespace {

using platform::TMessage2InfoRec;

constexpr const char* kConnectFailed = "財務システムデータベースの接続処理に失敗しました。";
constexpr const char* kExceptionHeading = "[例外内容]";
constexpr const char* kLikelyCauses = "ログイン処理に失敗しました。以下の理由が考えられます。";

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Code points of a valid UTF-8 text: every byte that does not continue a sequence.
int codePoints(std::string_view utf8) {
    int n = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

void setLines(TMessage2InfoRec& rec, std::initializer_list<std::string> lines) {
    std::size_t i = 0;
    for (const std::string& line : lines) {
        rec.lines.at(i++).text = line;
    }
}

// The message of a failed attachment: the likely causes when the file could not be
// reached (or no server answered), else the status code and its explanation.
void describeConnectError(const fb::DbError& error, TMessage2InfoRec& rec) {
    platform::InitMessageInfo(platform::kMessage2Information, rec);
    const std::int32_t status = error.statusCode();
    if (status != fb::status::kIoError && status != fb::status::kNetworkError) {
        char code[160];
        std::snprintf(code, sizeof code, "(IBXエラーコード:%d) ", static_cast<int>(status));
        setLines(rec, {kConnectFailed, kExceptionHeading, code + FbErrorText(status, error.sqlCode())});
        return;
    }
    // Initialised again, as the likely causes replace everything said so far.
    platform::InitMessageInfo(platform::kMessage2Information, rec);
    if (config::SystemMode == 0) {
        setLines(rec,
                 {kLikelyCauses, "１）データファイルが見つからない。", "２）別のプロセスがデータファイルを使用中。"});
    } else {
        setLines(rec, {kLikelyCauses, "１）サーバー上でFireBirdサービスが起動しているか確認して下さい。",
                       "２）ログイン画面の[サーバー設定]ボタンを押して正しい情報が設定されているか確認して下さい。",
                       "３）Windowsファイヤーウォール(市販のセキュリティソフト含む)が有効の場合は、"
                       "このアプリケーションがサーバーと通信できる状態か確認して下さい。"});
    }
}

TLogonOutcome refused(const char* message, bool focusOperatorCode, int procedureResult = 0) {
    platform::showError(message);
    TLogonOutcome outcome;
    outcome.Result = TLogonResult::Refused;
    outcome.FocusOperatorCode = focusOperatorCode;
    outcome.ProcedureResult = procedureResult;
    return outcome;
}

// What LOGONUSERTEST answered.
struct ProcedureRow {
    int num = 0;
    int loginCode = 0;
    int jobLevel = 0;
};

} // namespace

int OperatorCodeValue(std::string_view text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(kOperatorCodeMaxDigits)) {
        return 0;
    }
    int value = 0;
    for (const char c : text) {
        if (!isAsciiDigit(c)) {
            return 0;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

bool IsAcceptablePassword(std::string_view password) {
    return text::isCp932Representable(password) && codePoints(password) <= kPasswordMaxLength;
}

std::string LogonFailedText() {
    return config::formatStartupText(kLogonFailedFormat, config::SystemDef.AppName);
}

int LastConnectMode() {
    return config::ReadConnectMode() == 0 ? 0 : 1;
}

std::string ServerDataRootFor(const std::string& dataDir, const std::string& serverDir) {
    const bool hasDrive = dataDir.size() >= 2 && isAsciiLetter(dataDir[0]) && dataDir[1] == ':';
    return (hasDrive ? dataDir.substr(0, 2) : std::string()) + serverDir;
}

TLogon::TLogon(TDM& dm) : IBQuery1(dm.IBDatabaseDEF, dm.IBTransactionDEF), m_dm(dm) {}

bool TLogon::ConnectSystemDatabase() {
    TMessage2InfoRec rec;
    try {
        m_dm.IBDatabaseDEF.detach();
        return m_dm.fnAccDefConnected(config::SystemDef.HostName, false);
    } catch (const fb::DbError& e) {
        describeConnectError(e, rec);
    } catch (const std::exception& e) {
        platform::InitMessageInfo(platform::kMessage2Information, rec);
        setLines(rec, {kConnectFailed, kExceptionHeading, e.what()});
    }
    platform::ShowMessageBox2(rec);
    return false;
}

TLogonOutcome TLogon::OKBtnClick(const TLogonRequest& request) {
    TLogonOutcome outcome = attempt(request);
    if (outcome.Result != TLogonResult::LoggedOn) {
        m_dm.DropLogonHold();
    }
    return outcome;
}

TLogonOutcome TLogon::attempt(const TLogonRequest& request) {
    config::TSystemDef& sys = config::SystemDef;
    const int mode = request.Mode == 0 ? 0 : 1;
    sys.OperatorCode = 0;
    LogonOperator = TLogonOperatorRec{};

    // The settings of the chosen place.
    config::SystemMode = static_cast<std::uint8_t>(mode);
    config::ReadServerSection(mode);

    // Input the procedure could never accept is refused before any database access.
    const int operatorCode = OperatorCodeValue(request.OperatorCode);
    if (operatorCode < kLowestOperatorCode || !IsAcceptablePassword(request.Password)) {
        return refused(kLogonWrongCodeOrPassword, true);
    }

    // The server and its folder must be known.
    if (mode == 1) {
        if (util::isBlank(sys.HostName)) {
            return refused(kLogonNoServerHost, false);
        }
        if (util::isBlank(sys.DataDir)) {
            return refused(kLogonNoServerFolder, false);
        }
    }

    // The system database, attached with the chosen place's settings.
    if (!ConnectSystemDatabase()) {
        TLogonOutcome outcome;
        outcome.Result = TLogonResult::NotConnected;
        return outcome;
    }

    // The record the procedure keeps is held from before it is written, so that another
    // run of the operator on this computer that ends meanwhile leaves it (TDM::HoldLogon).
    m_dm.HoldLogon(static_cast<int>(static_cast<std::int64_t>(sys.GroupId) * 10000 + operatorCode));

    fb::Transaction& transaction = m_dm.IBTransactionDEF;
    TLogonOutcome outcome;
    try {
        // The procedure checks the operator and records the logon.
        if (!transaction.isActive()) {
            transaction.start();
        }
        ProcedureRow row;
        IBQuery1.clear();
        IBQuery1.add("SELECT NUM,LOGINCODE,JOBLEVEL FROM LOGONUSERTEST(:PCNAME,:GROUPID,:OPCODE,:APPVERSION,:PASWORD)");
        IBQuery1.setString("PCNAME", sys.ComputerName);
        IBQuery1.setInt("GROUPID", sys.GroupId);
        IBQuery1.setInt("OPCODE", operatorCode);
        IBQuery1.setInt("APPVERSION", kLogonAppVersion);
        IBQuery1.setString("PASWORD", request.Password);
        IBQuery1.open();
        // The password leaves the statement's parameters as soon as the row is read.
        IBQuery1.clearParams();
        if (IBQuery1.atEnd()) {
            throw std::runtime_error("LOGONUSERTEST returned no row");
        }
        row.num = IBQuery1.field("NUM").asInt();
        row.loginCode = IBQuery1.field("LOGINCODE").asInt();
        row.jobLevel = IBQuery1.field("JOBLEVEL").asInt();
        IBQuery1.close();
        transaction.commit();

        // The procedure's verdict: logged on elsewhere, refused, or logged on.
        outcome.ProcedureResult = row.num;
        if (row.num == kLogonNumAlreadyLoggedOn) {
            return refused(kLogonAlreadyLoggedOn, false, row.num);
        }
        if (row.num != 0 && row.num != 1) {
            return refused(kLogonWrongCodeOrPassword, true, row.num);
        }

        // The operator table is keyed by the login code, not by OperatorCode.
        sys.OperatorCode = static_cast<int>(static_cast<std::int64_t>(sys.GroupId) * 10000 + row.loginCode);
        readOperatorRow(row.loginCode);
        sys.JobLevel = row.jobLevel;
        sys.LoginCode = row.loginCode;
        readOperatorFlags(row.loginCode);
        LogonOperator.ServerDataRoot =
            mode == 1 ? ServerDataRootFor(sys.DataDir, config::AppInfo.ZaimuServerDir) : std::string();
        config::WriteConnectMode(mode);
        outcome.Result = TLogonResult::LoggedOn;
        return outcome;
    } catch (const fb::DbError& e) {
        // Nothing of the attempt is kept: the procedure's logon record goes with the
        // rollback when the commit did not happen.
        IBQuery1.clearParams();
        if (transaction.isActive()) {
            transaction.rollbackNoThrow();
        }
        ReportDbError(e, kLogonLogName, "");
        platform::showError(LogonFailedText());
    } catch (const std::exception& e) {
        IBQuery1.clearParams();
        if (transaction.isActive()) {
            transaction.rollbackNoThrow();
        }
        ShowErrorDetail(LogonFailedText(), e.what());
    }
    sys.OperatorCode = 0;
    outcome.Result = TLogonResult::Failed;
    return outcome;
}

void TLogon::readOperatorRow(int loginCode) {
    config::TSystemDef& sys = config::SystemDef;
    sys.OperatorName.clear();
    sys.OfficeStaff = false;
    try {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        IBQuery1.clear();
        IBQuery1.add("SELECT OPNAME,JIMUSHO,OKINIIRI FROM OPERATOR");
        IBQuery1.add("WHERE GROUPID=:GROUPID");
        IBQuery1.add("AND OPCODE=:OPCODE");
        IBQuery1.setInt("GROUPID", sys.GroupId);
        IBQuery1.setInt("OPCODE", loginCode);
        IBQuery1.open();
        for (; !IBQuery1.atEnd(); IBQuery1.next()) {
            sys.OperatorName = IBQuery1.field("OPNAME").asText();
            sys.OfficeStaff = IBQuery1.field("JIMUSHO").asInt() == 1;
        }
        IBQuery1.close();
        scope.commit();
    } catch (const std::exception&) {
        // The name and the office flag are not needed to log on; the scope rolls back
        // what it started.
    }
}

void TLogon::readOperatorFlags(int loginCode) {
    config::TSystemDef& sys = config::SystemDef;
    LogonOperator.PersonalNumberAdmin = false;
    LogonOperator.Approver = false;
    try {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        try {
            IBQuery1.clear();
            IBQuery1.add("SELECT MYNUMBER_ADM,SHONIN FROM OPERATOR");
            IBQuery1.add("WHERE (GROUPID=:GROUPID) AND (OPCODE=:OPCODE)");
            IBQuery1.setInt("GROUPID", sys.GroupId);
            IBQuery1.setInt("OPCODE", loginCode);
            IBQuery1.open();
            for (; !IBQuery1.atEnd(); IBQuery1.next()) {
                LogonOperator.PersonalNumberAdmin = IBQuery1.field("MYNUMBER_ADM").asInt() == 1;
                LogonOperator.Approver = IBQuery1.field("SHONIN").asInt() == 1;
            }
            IBQuery1.close();
            scope.commit();
        } catch (const std::exception&) {
            // Both flags stay cleared; what the scope started is committed.
            scope.commitAfterFailure();
        }
    } catch (const std::exception&) {
        // No transaction could be started: both flags stay cleared.
    }
}

} // namespace zeruba::db
