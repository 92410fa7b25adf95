#include "tools/export/ExportRun.h"

#include "config/AppInfo.h"
#include "config/LoadSystemSettings.h"
#include "config/ServerSettings.h"
#include "config/SystemDef.h"
#include "config/Version.h"
#include "db/AccInfo.h"
#include "db/DataCheckHook.h"
#include "db/DataValidation.h"
#include "db/EraTable.h"
#include "db/ErrorReport.h"
#include "db/Logon.h"
#include "db/OpeningChecks.h"
#include "db/TDM.h"
#include "db/TDataInfomation.h"
#include "export/DataExportError.h"
#include "export/HojinZeiGenkaDataExport.h"
#include "export/OutputFile.h"
#include "export/XmlSaveDoc.h"
#include "export/depreciation/ScheduleColumns.h"
#include "fb/TransactionScope.h"
#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "platform/SupervisedChild.h"
#include "tools/export/InterruptWatch.h"
#include "tools/export/SecretInput.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace zeruba::tools::exporttool {

namespace {

namespace dep = exporting::depreciation;

// The six schedules in file order, as the summary names them.
struct ScheduleTitle {
    std::string_view formElement;
    std::string_view title;
};
constexpr std::array<ScheduleTitle, 6> kScheduleTitles{{
    {dep::teigaku::kFormElement, "定額法"},
    {dep::teiritu::kFormElement, "定率法"},
    {dep::lease::kFormElement, "リース資産"},
    {dep::kintou::kFormElement, "均等償却資産"},
    {dep::shougaku::kFormElement, "少額減価償却資産"},
    {dep::ikkatu::kFormElement, "一括償却資産"},
}};

namespace fs = std::filesystem;

// The run plays a calling program that passed the file path with function number 1: the
// header reads FUNCTIONID 1 as for a run started by the user, and the wizard's own
// remembered intermediate file (EXPORTFILE of Zeruba.ini) is left alone.
constexpr std::int32_t kFunctionNo = 1;

constexpr const char* kExportFailedText = "中間ファイルの作成に失敗しました。\r";

// Ends the run after its message was shown.
struct RunStop {
    int exitCode;
};

std::string dateText(std::int32_t serial) {
    return fb::Date::fromSerial(serial).toText();
}

// The child's messages to the parent: what it holds, signs of progress, a password
// question (answered with "=" and the password, or "-" for none).
constexpr const char* kMessageStep = "step";
constexpr const char* kMessageBeat = "beat";
constexpr const char* kMessageLogon = "logon";       // + the operator code
constexpr const char* kMessageLogoff = "logoff";     // the logon record is deleted
constexpr const char* kMessageData = "data";         // + the data folder, attached and marked in use
constexpr const char* kMessageFree = "free";         // the data is released
constexpr const char* kMessageSecret = "secret";     // + variable, line feed, prompt
constexpr const char* kMessageNoSecret = "nosecret"; // + variable: that secret will not be asked for
constexpr const char* kMessageSaved = "saved";       // the output file is in place
constexpr auto kBeatInterval = std::chrono::milliseconds(200);
// The longest the release after the worker may wait for the database without an answer.
constexpr int kMostReleaseSeconds = 10;

// The temporary files of an atomic save of out (".<name>.XXXXXX" beside it).
} // namespace

ExportRun::ExportRun(ExportOptions options, InterruptWatch& interrupts, SecretInput& secrets)
    : m_options(std::move(options)), m_interrupts(interrupts), m_secrets(secrets) {}

ExportRun::~ExportRun() {
    release();
}

int ExportRun::run() {
    if (const int exitCode = runSteps(&ExportRun::prepare); exitCode != kExitWritten) {
        return exitCode;
    }
    return superviseDatabaseWork();
}

int ExportRun::runSteps(void (ExportRun::*steps)()) {
    try {
        (this->*steps)();
        return kExitWritten;
    } catch (const RunStop& stop) {
        return stop.exitCode;
    } catch (const Interrupted& e) {
        platform::showError(std::string("処理を中断しました（") + platform::signalName(e.signal()) +
                            "）。\r中間ファイルは作成されていません。");
    } catch (const std::exception& e) {
        db::ShowErrorDetail(kExportFailedText, e.what());
    }
    return kExitFailed;
}

void ExportRun::prepare() {
    checkOutputFile();
    startUp();
    m_interrupts.check();
}

void ExportRun::databaseSteps() {
    logIn();
    m_interrupts.check();
    loadOperator();
    m_interrupts.check();
    openData();
    m_interrupts.check();
    checkData();
    m_interrupts.check();
    exporting::CopyOpenedData(*m_profile, db::AccInf, config::SystemDef.DataPath);
    writeFile();
}

int ExportRun::databaseWork(platform::ChildLink& link) {
    m_link = &link;
    // The parent answers for the passwords; this copy of them goes at once.
    m_secrets.forget();
    m_profile->OnAssetRead = [this] { beat(); };
    const int exitCode = runSteps(&ExportRun::databaseSteps);
    release();
    // The database layers end before the process does.
    m_profile.reset();
    m_dm.reset();
    return exitCode;
}

int ExportRun::superviseDatabaseWork() {
    std::optional<platform::ChildEnd> end;
    try {
        platform::SupervisedChild child([this](platform::ChildLink& link) { return databaseWork(link); });
        platform::SupervisedChild::Watch watch;
        watch.stallLimit = std::chrono::seconds(m_options.deadlineSeconds);
        watch.relay = &m_interrupts.terminationSignals();
        watch.onMessage = [this, &child](const std::string& message) { onChildMessage(child, message); };
        end = child.wait(watch);
    } catch (const std::exception& e) {
        db::ShowErrorDetail(kExportFailedText, e.what());
    }
    // Nothing asks for a password any more.
    m_secrets.forget();
    int exitCode = kExitFailed;
    if (end && !end->crashed()) {
        exitCode = end->exitCode;
    } else {
        if (end) {
            reportCrash(*end);
        }
        // The dead worker's temporary file is stale now (its process is gone, its lock
        // released): removed like any dead run's, a live run's to the same file is kept.
        platform::removeStaleTemporaryFiles(m_outFile);
    }
    // Whatever the child still held (everything, when it crashed) is released from here.
    releaseAfterWorker();
    if (m_saved && exitCode != kExitWritten) {
        // The file is complete and in place; what went wrong came after the save.
        if (!end || !end->crashed()) {
            platform::showError("中間ファイルは作成されました: " + m_outFile +
                                "\r作成後の処理（データとログイン情報の解放）で失敗しました。");
        }
        exitCode = kExitWrittenNotReleased;
    }
    return exitCode;
}

void ExportRun::releaseAfterWorker() {
    if (m_dataOpen) {
        try {
            releaseDeadHoldersMark();
        } catch (const std::exception&) {
            db::reportCurrentException("zeruba-export.release", "データの解放に失敗しました。");
        }
        m_dataOpen = false;
    }
    if (!m_loggedIn) {
        return;
    }
    // The logon record is deleted in a process of its own: the client library starts
    // threads (this process stays free of it) and may wait without end on a server that
    // stopped answering; the run ends within its deadline and a few seconds.
    const auto limit = std::chrono::seconds(std::clamp(m_options.deadlineSeconds, 1, kMostReleaseSeconds));
    std::string failure;
    try {
        platform::SupervisedChild child([this](platform::ChildLink& link) {
            m_link = &link;
            int code = kExitFailed;
            try {
                if (m_dm->ReleaseLogon()) {
                    notify(kMessageLogoff);
                    code = kExitWritten;
                }
            } catch (const std::exception&) {
                db::reportCurrentException("zeruba-export.release", "ログイン情報の削除に失敗しました。");
            }
            m_dm.reset();
            return code;
        });
        platform::SupervisedChild::Watch watch;
        watch.stallLimit = limit;
        watch.onMessage = [this, &child](const std::string& message) { onChildMessage(child, message); };
        const platform::ChildEnd end = child.wait(watch);
        if (end.how == platform::ChildEnd::How::Stalled) {
            failure = "データベースが" + std::to_string(limit.count()) + "秒以上応答しません";
        } else if (end.crashed()) {
            failure = "処理が異常終了しました（" + platform::signalName(end.signal) + "）";
        } else {
            failure = "データベースに接続できません";
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (m_loggedIn) {
        platform::showError("ログイン情報を削除できませんでした（" + failure + "）。\rオペレータ " +
                            m_options.operatorCode + " のログイン情報が残っています。");
    } else {
        step("ログイン情報を削除しました");
    }
    m_loggedIn = false;
}

void ExportRun::onChildMessage(platform::SupervisedChild& child, const std::string& message) {
    const std::size_t space = message.find(' ');
    const std::string kind = message.substr(0, space);
    const std::string value = space == std::string::npos ? std::string() : message.substr(space + 1);
    if (kind == kMessageLogon) {
        // The login read the settings of its mode in the child; the release reads them
        // here as well.
        config::SystemMode = m_options.server ? 1 : 0;
        config::ReadServerSection(config::SystemMode);
        const std::optional<std::int32_t> code = platform::parseInt32(value);
        if (!code) {
            throw std::runtime_error("a logon message without an operator code: " + value);
        }
        config::SystemDef.OperatorCode = *code;
        m_loggedIn = true;
    } else if (kind == kMessageLogoff) {
        m_loggedIn = false;
    } else if (kind == kMessageData) {
        config::SystemDef.DataPath = value;
        m_workerDataFolder = value;
        m_dataOpen = true;
    } else if (kind == kMessageSaved) {
        m_saved = true;
    } else if (kind == kMessageFree) {
        m_dataOpen = false;
    } else if (kind == kMessageNoSecret) {
        m_secrets.drop(value.c_str());
    } else if (kind == kMessageSecret) {
        const std::size_t lineEnd = value.find('\n');
        const std::string variable = value.substr(0, lineEnd);
        const std::string prompt = lineEnd == std::string::npos ? std::string() : value.substr(lineEnd + 1);
        std::optional<std::string> typed;
        try {
            typed = m_secrets.read(variable.c_str(), prompt);
        } catch (const Interrupted&) {
            // The watch passes the request on; the child stops waiting for the answer.
            return;
        }
        std::string reply = typed ? "=" + *typed : std::string("-");
        if (typed) {
            wipe(*typed);
        }
        child.send(reply);
        wipe(reply);
    }
}

void ExportRun::reportCrash(const platform::ChildEnd& end) const {
    const std::string what =
        end.how == platform::ChildEnd::How::Stalled
            ? "会計データの処理が" + std::to_string(m_options.deadlineSeconds) +
                  "秒以上応答しないため、処理を停止しました（" + platform::signalName(end.signal) + "）。"
            : "会計データの処理中に処理が異常終了しました（" + platform::signalName(end.signal) + "）。";
    // An engine may also hang while the data is released after the file was saved.
    const std::string file =
        m_saved ? "中間ファイルは作成されました: " + m_outFile : std::string("中間ファイルは作成されていません。");
    platform::showError(what +
                        "\rデータが破損している恐れがあります。\r"
                        "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。\r" +
                        file);
}

void ExportRun::notify(const std::string& message) {
    if (m_link == nullptr) {
        return;
    }
    try {
        m_link->send(message);
        m_lastBeat = std::chrono::steady_clock::now();
    } catch (const std::exception&) {
        // The parent is gone; the child ends by the signal its end sends.
    }
}

void ExportRun::beat() {
    if (m_link != nullptr && std::chrono::steady_clock::now() - m_lastBeat >= kBeatInterval) {
        notify(kMessageBeat);
    }
}

std::optional<std::string> ExportRun::secret(const char* variable, const std::string& prompt) {
    if (m_link == nullptr) {
        return m_secrets.read(variable, prompt);
    }
    m_link->send(std::string(kMessageSecret) + " " + variable + "\n" + prompt);
    for (;;) {
        m_interrupts.check();
        if (std::optional<std::string> reply = m_link->receive(m_interrupts.fd())) {
            std::optional<std::string> value;
            if (!reply->empty() && reply->front() == '=') {
                value = reply->substr(1);
            }
            wipe(*reply);
            m_lastBeat = std::chrono::steady_clock::now();
            return value;
        }
        if (m_link->closed()) {
            throw std::runtime_error("the supervising process has ended");
        }
    }
}

void ExportRun::fail(const std::string& message) const {
    platform::showError(message);
    throw RunStop{kExitFailed};
}

void ExportRun::step(const std::string& text) {
    notify(kMessageStep);
    if (m_options.verbose) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        std::fprintf(stderr, "%s: [%7.3f s] %s\n", kProgramName, seconds, text.c_str());
        std::fflush(stderr);
    }
}

void ExportRun::checkOutputFile() {
    std::error_code error;
    const fs::path out = fs::absolute(fs::path(m_options.outFile), error).lexically_normal();
    if (error || !out.has_filename()) {
        fail("中間ファイルが指定されていません。\r" + m_options.outFile);
    }
    m_outFile = out.string();
    const fs::path folder = out.parent_path();
    if (fs::is_directory(out, error)) {
        fail("中間ファイルにフォルダが指定されています。\r" + m_outFile);
    }
    if (!fs::is_directory(folder, error)) {
        fail("中間ファイルのフォルダが見つかりません。\r" + folder.string());
    }
    // The system drive's top folder takes no files (the wizard's file page refuses it too).
    if (folder == fs::path("/")) {
        fail("ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(/)直下にﾌｧｲﾙは指定できません。\r" + m_outFile);
    }
}

// The installation's folders are known once the settings are read: the file is checked
// against them before the login, and again before it is written, when the data folder
// chosen by its data list number is known too.
void ExportRun::checkOutputTarget() {
    std::vector<std::string> folders = exporting::InstallationFolders();
    if (!isDataListNumber(m_options.data)) {
        folders.push_back(dataFolder());
    }
    if (const std::string problem = exporting::OutputFileProblem(m_outFile, folders); !problem.empty()) {
        fail(problem);
    }
}

void ExportRun::startUp() {
    config::TAppInfoRec rec;
    std::string problem;
    const config::AppInfoResult result =
        config::ReadAppInfo(platform::programDataDir(), platform::commonAppDataDir(), rec, &problem);
    if (result != config::AppInfoResult::Read) {
        fail(config::AppInfoFailureMessage(result, problem));
    }
    config::ApplyAppProfile(rec);
    for (const std::string& message : db::loadAccInfoSettings(config::AppInfo.SourceFile)) {
        platform::showWarning(message);
    }

    try {
        config::LoadSystemSettings();
    } catch (const config::StartupError& e) {
        fail(e.what());
    }
    config::SystemDef.AppName = kProgramName;
    // Before the export profile, which saves its file (Zeruba.ini) when the run ends.
    checkOutputTarget();

    try {
        m_profile = std::make_unique<exporting::THojinZeiGenkaDataExport>(kFunctionNo, m_outFile);
    } catch (const std::exception& e) {
        fail(std::string(exporting::kProfileStartFailed) + "\r" + e.what());
    }
    if (const std::string problem = exporting::ProfileStartupProblem(*m_profile); !problem.empty()) {
        fail(problem);
    }
    m_dm = std::make_unique<db::TDM>();
    // A termination request ends a data check under way; it is no finding about the data.
    m_dm->TerminationRequests = &m_interrupts.terminationSignals();
    // The wizard's data check: a data set that fails to attach is validated and, when
    // damaged, marked in the data list and its information file.
    db::DataCheckHook = db::VerifyData;
    // A validation that hangs is ended before the database work counts as hung itself.
    m_dm->ValidationStallLimit = std::max<std::chrono::milliseconds>(
        std::chrono::seconds(1), std::chrono::seconds(m_options.deadlineSeconds) * 3 / 4);
    step("設定を読み込みました: " + config::AppInfo.SourceFile);
}

void ExportRun::logIn() {
    step("オペレータのパスワードを読み込みます");
    std::optional<std::string> password = secret(kOperatorPasswordVariable, "オペレータのパスワード: ");
    if (!password) {
        fail(std::string("オペレータのパスワードがありません。\r環境変数 ") + kOperatorPasswordVariable +
             " か標準入力の1行目で渡して下さい。");
    }
    db::TLogonRequest request;
    request.Mode = m_options.server ? 1 : 0;
    request.OperatorCode = m_options.operatorCode;
    request.Password = std::move(*password);
    wipe(*password);
    db::TLogonOutcome outcome;
    {
        db::TLogon logon(*m_dm);
        outcome = logon.OKBtnClick(request);
    }
    wipe(request.Password);
    if (outcome.Result != db::TLogonResult::LoggedOn) {
        // The login has shown why.
        throw RunStop{kExitFailed};
    }
    m_loggedIn = true;
    notify(std::string(kMessageLogon) + " " + std::to_string(config::SystemDef.OperatorCode));
    step("ログインしました: オペレータ " + std::to_string(config::SystemDef.LoginCode) + " " +
         config::SystemDef.OperatorName);
}

void ExportRun::loadOperator() {
    if (!m_dm->fnGetSysDef()) {
        throw RunStop{kExitFailed};
    }
    m_dm->LoadEraTable();
    step("オペレータの設定と元号表を読み込みました");
}

// The data was marked in use by a process that ended without releasing it (the worker
// child, killed, crashed or ended by a fatal database error; this process never
// attaches it): its information file is set free again unless the data is held by
// someone else now. Client/server data keeps no mark of its own: the server drops the
// dead process's attachment.
void ExportRun::releaseDeadHoldersMark() {
    db::TDataInfomation info(*m_dm);
    info.PlaceMode = static_cast<std::uint8_t>(config::SystemMode);
    const std::string& folder = m_workerDataFolder;
    switch (info.FreeStaleInUseMark(folder, config::SystemDef.OperatorCode)) {
    case db::TStaleMark::Freed:
        step("データの使用中の印を解除しました");
        break;
    case db::TStaleMark::HeldElsewhere:
        platform::showWarning("データは他の処理が使用中のため、使用中の印はそのままにしました。\r" + folder);
        break;
    case db::TStaleMark::None:
        break;
    }
}

std::string ExportRun::dataFolder() {
    if (!isDataListNumber(m_options.data) && m_options.server) {
        // A folder of the database server, as the server names it.
        return platform::withoutTrailingSeparator(m_options.data);
    }
    if (!isDataListNumber(m_options.data)) {
        std::error_code error;
        const fs::path folder = fs::absolute(fs::path(m_options.data), error).lexically_normal();
        return platform::withoutTrailingSeparator(error ? m_options.data : folder.string());
    }
    const int rec = std::stoi(m_options.data);
    std::string folder;
    try {
        fb::TransactionScope scope(m_dm->IBTransactionDEF);
        m_dm->IBSQLDEF.clear();
        if (m_options.place > 0) {
            m_dm->IBSQLDEF.add("SELECT PASNAME FROM DATALIST_EX");
            m_dm->IBSQLDEF.add("WHERE (REC=:REC) AND (GROUPID=:GROUPID) AND (DATAPLACEREC=:DATAPLACEREC)");
            m_dm->IBSQLDEF.setInt("DATAPLACEREC", m_options.place);
        } else {
            m_dm->IBSQLDEF.add("SELECT PASNAME FROM DATALIST");
            m_dm->IBSQLDEF.add("WHERE (REC=:REC) AND (GROUPID=:GROUPID)");
        }
        m_dm->IBSQLDEF.setInt("REC", rec);
        m_dm->IBSQLDEF.setInt("GROUPID", config::SystemDef.GroupId);
        for (m_dm->IBSQLDEF.open(); !m_dm->IBSQLDEF.atEnd(); m_dm->IBSQLDEF.next()) {
            folder = m_dm->IBSQLDEF.field("PASNAME").asText();
        }
        m_dm->IBSQLDEF.close();
        scope.commit();
    } catch (const std::exception&) {
        db::reportCurrentException("zeruba-export.DataList", "データ一覧の取得に失敗しました。");
        throw RunStop{kExitFailed};
    }
    if (platform::isBlankText(folder)) {
        fail("データ一覧に " + m_options.data + " 番のデータはありません。");
    }
    return platform::withoutTrailingSeparator(platform::toLocalPath(folder));
}

// In client/server mode another operator may hold the data lock (the data list's
// DATALOCK): the data selection refuses such data with its status box, and so does
// this run, before anything is marked.
void ExportRun::refuseLockedData() {
    db::TDataInfomation info(*m_dm);
    info.PlaceMode = 1;
    db::TDataInfomationRec rec;
    if (info.ReadIniFile(config::SystemDef.HostName, config::SystemDef.DataPath, rec) || rec.STATUS != 3) {
        return;
    }
    const std::int32_t groupBase = config::SystemDef.GroupId * 10000;
    fail("このデータはデータロック中のため処理が行えません。\r【データフォルダ】\r　" + config::SystemDef.DataPath +
         "\r\r【オペレータ】\r　" + std::to_string(groupBase != 0 ? rec.OPCODE % groupBase : rec.OPCODE) +
         "\r\r【オペレータ名】\r　" + rec.OPERATOR);
}

void ExportRun::openData() {
    config::SystemDef.DataPath = dataFolder();
    m_interrupts.check();
    if (m_options.server) {
        refuseLockedData();
    }
    // As the wizard: a damaged data file is found and marked before it is attached.
    step("データを検証しています: " + config::SystemDef.DataPath);
    if (!db::VerifyBeforeAttaching(*m_dm, config::SystemDef.HostName, config::SystemDef.DataPath)) {
        // A check ended by a termination request says nothing about the data: the run
        // was interrupted.
        m_interrupts.check();
        throw RunStop{kExitFailed};
    }
    m_interrupts.check();
    // Told before the attachment marks the data in use: if this process dies from here
    // on, the parent looks after the mark.
    notify(std::string(kMessageData) + " " + config::SystemDef.DataPath);
    m_dataOpen = m_dm->fnAccDatConnected(config::SystemDef.HostName, config::SystemDef.DataPath, true);
    if (!m_dataOpen || !db::fnGetAccInfo(*m_dm)) {
        // Both report their failures themselves.
        throw RunStop{kExitFailed};
    }
    step("データに接続しました: " + config::SystemDef.DataPath);
}

void ExportRun::checkData() {
    // The same checks as the data selection of the wizard; the password is read once
    // (no second try without a screen).
    const db::TOpeningCheck refusal =
        db::RunOpeningChecks(*m_dm, m_profile->MinProgramVer, [this] { return dataPasswordMatches(); });
    if (refusal != db::TOpeningCheck::Passed) {
        std::string text;
        for (const std::string& line : db::OpeningCheckLines(refusal, m_profile->MinProgramVer)) {
            text += (text.empty() ? "" : "\r") + line;
        }
        fail(text);
    }
}

bool ExportRun::dataPasswordMatches() {
    if (db::AccInf.dataPassword.empty()) {
        SecretInput::discard(kDataPasswordVariable);
        // The parent holds a data password given for nothing no longer than needed.
        notify(std::string(kMessageNoSecret) + " " + kDataPasswordVariable);
        return true;
    }
    step("データのパスワードを読み込みます");
    std::optional<std::string> typed = secret(kDataPasswordVariable, "データのパスワード: ");
    if (!typed) {
        fail(std::string("このデータにはパスワードが設定されています。\r環境変数 ") + kDataPasswordVariable +
             " か標準入力の次の行で渡して下さい。");
    }
    const bool matches = db::DataPasswordMatches(*typed, db::AccInf.dataPassword);
    wipe(*typed);
    return matches;
}

void ExportRun::writeFile() {
    checkOutputTarget();
    step("中間ファイルを作成しています: " + m_outFile);
    {
        exporting::TXmlSaveDoc doc("1.0", "Shift_JIS", "");
        // The file is written beside its place while it is built; the output file itself
        // is replaced only by the save.
        doc.SpoolTo(m_outFile);
        try {
            m_profile->SetSystemNode(doc);
            m_profile->SetBasicNode(doc);
            m_profile->SetDataNode(doc);
            // A request that came while the schedules were built stops the run before
            // the file is touched.
            m_interrupts.check();
            step("中間ファイルを保存しています: " + std::to_string(doc.byteSize()) + " バイト");
            doc.SaveToFile(m_outFile);
        } catch (const exporting::EDataExportError& e) {
            const std::string text = std::string(e.what()) + "\r" + e.Detail() + "\r";
            if (exporting::isInformationCode(e.ErrorCode())) {
                platform::showInfo(text);
                throw RunStop{kExitInformationStop};
            }
            platform::showError(text);
            fail(kExportFailedText);
        }
    }
    notify(kMessageSaved);
    step("中間ファイルを保存しました");
    printSummary(m_profile->WrittenRows());
}

void ExportRun::printSummary(const std::array<std::size_t, 6>& rows) const {
    const exporting::TComDataExport& p = *m_profile;
    std::printf("会社名: %s\n", p.KomonsakiName.c_str());
    std::printf("会計年度: %s 期\n", p.FiscalTerm <= 0 ? "-" : std::to_string(p.FiscalTerm).c_str());
    std::printf("会計期間: %s ～ %s\n", dateText(p.JigyouNendoFrom).c_str(), dateText(p.JigyouNendoTo).c_str());
    std::size_t total = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ScheduleTitle& s = kScheduleTitles[i];
        std::printf("%.*s (%.*s): %zu 件\n", static_cast<int>(s.title.size()), s.title.data(),
                    static_cast<int>(s.formElement.size()), s.formElement.data(), rows[i]);
        total += rows[i];
    }
    std::printf("資産の合計: %zu 件\n", total);
    std::printf("中間ファイル: %s\n", m_outFile.c_str());
    std::fflush(stdout);
}

void ExportRun::release() noexcept {
    // Each operation below reports its own failures; nothing may stop the ones after it.
    try {
        if (m_dm && m_dm->IBDatabaseDAT.isAttached()) {
            m_dm->AccDatDisconnect(config::SystemDef.DataPath, true, m_dataOpen);
            notify(kMessageFree);
            step("データを解放しました");
        } else if (m_dm && m_dataOpen) {
            releaseDeadHoldersMark();
        }
    } catch (const std::exception&) {
        db::reportCurrentException("zeruba-export.release", "データの解放に失敗しました。");
    }
    m_dataOpen = false;
    try {
        if (m_dm && m_loggedIn && m_dm->ReleaseLogon()) {
            notify(kMessageLogoff);
            step("ログイン情報を削除しました");
        }
    } catch (const std::exception&) {
        db::reportCurrentException("zeruba-export.release", "ログイン情報の削除に失敗しました。");
    }
    m_loggedIn = false;
}

} // namespace zeruba::tools::exporttool
