#pragma once

// The operator login without a screen: the login screen (TLogonBox) and the batch tool
// (zeruba-export) both run their attempts through TLogon.
//
// One attempt (TLogon::OKBtnClick):
//   1. SystemMode := the requested mode; the LOCAL (0) or SERVER (1) section of the
//      server settings file is loaded into config::SystemDef (config::ReadServerSection).
//   2. The operator code must be 1 to 9 digits with a value of at least 10, and the
//      password at most 16 characters, all of them writable in code page 932; anything
//      else is the wrong-code-or-password message without any database access.
//   3. Client/server mode needs a host name and a system data folder in the settings.
//   4. The system database is attached anew (ConnectSystemDatabase).
//   5. The system database's procedure LOGONUSERTEST checks the operator and records the
//      logon; its NUM decides: -3 already logged on, -1 wrong code or password, 0 or 1
//      logged on. Any other value is treated like -1.
//   6. On success the operator fields of config::SystemDef (OperatorCode = GroupId x
//      10000 + LOGINCODE, LoginCode, OperatorName, JobLevel, OfficeStaff) and of
//      LogonOperator are filled from the procedure and the OPERATOR row of the login
//      code, and the mode is stored as the last chosen one (config::WriteConnectMode).
//
// The password is handed to the procedure as a bound parameter only: it is never
// stored, logged or shown, and never part of a message or an exception text.
//
// Every message goes through platform::interaction(): errors of the input and of the
// procedure's answer as error boxes with an OK button, a failed attachment as the
// message dialog with details (kind information). A failure of the database work is
// reported (ReportDbError under "TLogonBox.OKBtnClick", or ShowErrorDetail) followed
// by the closing message, and the attempt ends as Failed: the caller ends the program.
//
// After a successful attempt the system database stays attached and the logon is
// recorded in LOGONUSERLIST; the caller removes the record with TDM::DeleteLogonInfo
// when the program ends (or when loading the operator's settings fails).

#include "fb/Query.h"

#include <string>
#include <string_view>

namespace zeruba::db {

class TDM;

// Operator fields of a successful login that config::TSystemDef does not hold.
struct TLogonOperatorRec {
    bool PersonalNumberAdmin = false; // OPERATOR.MYNUMBER_ADM = 1
    bool Approver = false;            // OPERATOR.SHONIN = 1
    // Client/server mode: the drive of DataDir ("D:" when DataDir begins with a drive
    // letter and a colon, else nothing) followed by the profile's ServerDir;
    // stand-alone: empty.
    std::string ServerDataRoot;
};

// The process-wide record, cleared at the start of every attempt.
inline TLogonOperatorRec LogonOperator;

// Messages of the login.
constexpr const char* kLogonWrongCodeOrPassword =
    "コードまたはパスワードが違います。\r正しいコードまたはパスワードを入力して下さい。";
constexpr const char* kLogonAlreadyLoggedOn =
    "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。";
constexpr const char* kLogonNoServerHost = "データサーバーのコンピュータ名が設定されていません。\r"
                                           "[サーバー設定]ボタンを押して正しい情報を入力して下さい。";
constexpr const char* kLogonNoServerFolder = "データサーバー上のデータパスが設定されていません。\r"
                                             "[サーバー設定]ボタンを押して正しい情報を入力して下さい。";
// "%s" is the application's display name (config::SystemDef.AppName).
constexpr const char* kLogonFailedFormat = "ログイン処理に失敗しました。\r%sを終了します。";
constexpr const char* kLogonLogName = "TLogonBox.OKBtnClick";
// kLogonFailedFormat with config::SystemDef.AppName.
std::string LogonFailedText();

// Limits of the entry fields.
constexpr int kOperatorCodeMaxDigits = 9;
constexpr int kPasswordMaxLength = 16; // characters
constexpr int kLowestOperatorCode = 10;

// The login procedure's application kind for this program.
constexpr int kLogonAppVersion = 2;

// Results of LOGONUSERTEST.NUM the login acts on.
constexpr int kLogonNumAlreadyLoggedOn = -3;
constexpr int kLogonNumWrongCodeOrPassword = -1;

// The operator code as typed, as a number: 1 to 9 ASCII digits give their value,
// anything else (empty, a sign, blanks, other characters, 10 digits or more) gives 0.
int OperatorCodeValue(std::string_view text);

// A password the login can hand to the procedure: at most 16 characters (UTF-8 code
// points), valid UTF-8, every character writable in code page 932. An empty password
// is acceptable.
bool IsAcceptablePassword(std::string_view password);

// The last chosen mode of the server settings file for preselecting the mode:
// 0 stand-alone when the stored value is 0 (or missing), 1 client/server otherwise.
int LastConnectMode();

// The client/server data root: the drive of dataDir followed by serverDir.
std::string ServerDataRootFor(const std::string& dataDir, const std::string& serverDir);

enum class TLogonResult {
    LoggedOn,     // operator fields filled; system database attached; logon recorded
    Refused,      // input or procedure answer refused (message shown); try again
    NotConnected, // the system database could not be attached (message shown); try again
    Failed,       // the database work failed (reported, closing message shown); end
};

struct TLogonRequest {
    int Mode = 0;             // 0 stand-alone (section LOCAL), otherwise client/server (SERVER)
    std::string OperatorCode; // as typed
    std::string Password;     // as typed; passed to the procedure only
};

struct TLogonOutcome {
    TLogonResult Result = TLogonResult::Refused;
    // The operator code was refused: a screen puts the focus on the code field.
    bool FocusOperatorCode = false;
    // NUM of LOGONUSERTEST when the procedure answered, else 0.
    int ProcedureResult = 0;
};

class TLogon {
public:
    // Works on the module's system database and IBTransactionDEF.
    explicit TLogon(TDM& dm);
    TLogon(const TLogon&) = delete;
    TLogon& operator=(const TLogon&) = delete;

    // One login attempt (see the top of this file). Never throws.
    TLogonOutcome OKBtnClick(const TLogonRequest& request);

    // Detaches the system database and attaches it again (TDM::fnAccDefConnected with
    // HostName). A failure shows the message dialog with details, kind information:
    // for status 335544344 (file missing or in use) and 335544721 (no server) the
    // likely causes of the current SystemMode, for other database errors the status
    // code and its explanation, for any other error its text. Never throws.
    bool ConnectSystemDatabase();

    // The query of the login's statements (system database, IBTransactionDEF).
    fb::Query IBQuery1;

private:
    TLogonOutcome attempt(const TLogonRequest& request);

    void readOperatorRow(int loginCode);
    void readOperatorFlags(int loginCode);

    TDM& m_dm;
};

} // namespace zeruba::db
