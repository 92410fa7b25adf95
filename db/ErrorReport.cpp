/*
 * Turns a failed database operation into log lines, a message and, for a lost server connection or
 * a failed consistency check, the end of the process. ReportDbError gets its explanation from
 * FbErrorText's binary search of the included table, appends and replaces the log files with
 * FormatDbErrorLog's two lines, then shows the operation's message with details or a fixed closing
 * text. FatalDbStop is shared process-wide and makes every later report do nothing.
 * reportCurrentException routes a caught exception to one of the two reporters, and the Show
 * functions hand their texts to the platform's message interaction.
 */
#include "db/ErrorReport.h"

#include "config/SystemDef.h"
#include "db/DbUtil.h"
#include "db/TDM.h"
#include "fb/DbError.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/ImmediateExit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace zeruba::db {

namespace {

// One row of the explanation table: a status code, whether any SQL code matches, the SQL code
// required otherwise, and the Japanese text.
struct FbErrorRow {
    std::int32_t code;
    bool anySqlCode;
    std::int32_t sqlCode;
    const char* text;
};

// The rows must stay sorted by ascending code, because FbErrorText finds them with
// std::lower_bound.
constexpr FbErrorRow kFbErrorRows[] = {
#include "FbErrorTable.inc"
};

constexpr const char* kNoExplanation = " ";

constexpr const char* kRestartText = "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。"
                                     "（[OK]後、何回かメッセージが表示される場合があります）\r"
                                     "アプリケーションが終了しましたら再起動して下さい。\r";
constexpr const char* kNetworkLostText =
    "何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が切断されました。";
constexpr const char* kStandAloneNote = "\r※注意 共有サーバーのデータ利用時は自動保管されません。\r";

// The connection to the server is gone: the network error an attachment meets, and the
// read or write errors (then "connection lost") of a connection that was working, which
// is how the client library reports a broken one.
constexpr std::int32_t kConnectionLostCodes[] = {fb::status::kNetworkError, 335544726 /* net_read_err */,
                                                 335544727 /* net_write_err */, 335544741 /* lost_db_connection */};

bool isConnectionLost(const fb::DbError& error) {
    return std::find(std::begin(kConnectionLostCodes), std::end(kConnectionLostCodes), error.statusCode()) !=
           std::end(kConnectionLostCodes);
}

std::string oneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Each CR, LF or CR LF pair becomes one blank, so "a\r\nb\nc" gives "a b c".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// Appends in one write, so that two programs logging at once do not interleave their
// lines (the file is opened in append mode).
void appendToFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    }
    // write may take only part of the bytes, so it is repeated from where it stopped, and a call
    // interrupted by a signal is retried.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "cannot write " + path);
        }
        done += static_cast<std::size_t>(n);
    }
    // close can report a delayed write failure, so its result counts as a write error too.
    if (::close(fd) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot write " + path);
    }
}

void noteLogFailure(const std::string& what) {
    std::fprintf(stderr, "zeruba: database error log not written: %s\n", what.c_str());
}

void writeLogFiles(const DbErrorLogLines& lines) {
    const std::string& folder = config::SystemDef.LogDir;
    if (folder.empty()) {
        noteLogFailure("no log folder");
        return;
    }
    const std::string bytes = lines.first + "\r\n" + lines.second + "\r\n";
    platform::makeDirs(folder);
    const std::string base = platform::joinPath(folder, kErrorLogName);
    // Each file is tried on its own, so a failed .log append still lets the .txt file be replaced.
    try {
        appendToFile(base + ".log", bytes);
    } catch (const std::system_error& e) {
        noteLogFailure(e.what());
    }
    try {
        platform::writeFileAtomically(base + ".txt", bytes);
    } catch (const platform::FileWriteError& e) {
        noteLogFailure(e.what());
    }
}

} // namespace

std::string FbErrorText(std::int32_t statusCode, std::int32_t sqlCode) {
    const auto* begin = std::begin(kFbErrorRows);
    const auto* end = std::end(kFbErrorRows);
    const auto* row =
        std::lower_bound(begin, end, statusCode, [](const FbErrorRow& r, std::int32_t code) { return r.code < code; });
    // Only the first row with the code is checked. A missing code, or a row tied to another SQL
    // code, gives the single blank.
    if (row == end || row->code != statusCode || (!row->anySqlCode && row->sqlCode != sqlCode)) {
        return kNoExplanation;
    }
    return row->text;
}

DbErrorLogLines FormatDbErrorLog(const fb::DbError& error, const std::string& logName) {
    const config::TSystemDef& sys = config::SystemDef;
    // With no DM the database name is left empty instead of failing.
    const std::string databaseName = DM != nullptr ? DM->IBDatabaseDAT.name() : std::string();
    DbErrorLogLines lines;
    // The serial, application version and data version of the shared settings are not
    // kept by this program: their fields stay empty after the equals sign.
    lines.first = util::localTime("%Y/%m/%d %H:%M:%S") + "," + sys.ComputerName + "," +
                  std::to_string(sys.OperatorCode) + ",Serial=" + ",AppVer=" + ",DBName=" + sys.HostName + ":" +
                  databaseName + ",DataVer=";
    lines.second = "Error=" + logName + " [" + std::to_string(error.statusCode()) + "] (" +
                   std::to_string(error.sqlCode()) + ") " + FbErrorText(error.statusCode(), error.sqlCode()) + "," +
                   oneLine(error.message());
    return lines;
}

void ReportDbError(const fb::DbError& error, const std::string& logName, const std::string& message) {
    // This check comes first, so after a fatal report nothing is logged or shown again.
    if (FatalDbStop) {
        return;
    }
    const std::string explanation = FbErrorText(error.statusCode(), error.sqlCode());
    // The log lines are written before any message, including the closing message after which the
    // process ends.
    writeLogFiles(FormatDbErrorLog(error, logName));

    std::string text = message;
    if (isConnectionLost(error)) {
        FatalDbStop = true;
        text = std::string(kNetworkLostText) + kRestartText;
    } else if (error.statusCode() == fb::status::kConsistencyCheck) {
        FatalDbStop = true;
        text = explanation + kRestartText;
    }
    // An ordinary error with an empty message shows nothing. The fatal texts replace the message,
    // so a fatal report always shows one.
    if (!text.empty()) {
        if (FatalDbStop) {
            // In system mode 0 the closing text also gets kStandAloneNote.
            if (config::SystemMode == 0) {
                text += kStandAloneNote;
            }
            platform::showError(text, platform::MsgButton::Ok);
        } else {
            ShowErrorDetail(text,
                            "IBXエラーコード:" + std::to_string(error.statusCode()) + "\r" + error.message() + "\r" +
                                explanation,
                            platform::MsgKind::Error);
        }
    }
    // Reached only after the message's OK, so the closing text is seen before the process ends
    // with kFatalDbStopExitCode (2).
    if (FatalDbStop) {
        platform::immediateExit(kFatalDbStopExitCode);
    }
}

void reportCurrentException(const std::string& logName, const std::string& message) {
    try {
        // Rethrowing the active exception lets the catch clauses sort it by type. Exceptions not
        // derived from std::exception leave this function, and with no active exception
        // std::terminate is called.
        throw;
    } catch (const fb::DbError& e) {
        ReportDbError(e, logName, message);
    } catch (const std::exception& e) {
        ShowErrorDetail(message, e.what(), platform::MsgKind::Error);
    }
}

void ShowErrorDetail(const std::string& message, const std::string& detail, platform::MsgKind kind) {
    if (message.empty() && detail.empty()) {
        return;
    }
    std::string text = message;
    if (!detail.empty()) {
        text += "\r\r[詳細情報]\r" + detail;
    }
    platform::MessageRequest request;
    request.kind = kind;
    request.text = text;
    request.buttons = platform::MsgButton::Ok;
    platform::interaction().showMessage(request);
}

void ShowCommaLines(const std::string& text, platform::MsgKind kind) {
    // "a,b//c" keeps "a,b" and shows "a\rb\r": every part, the last included, ends with a line
    // break.
    const std::string cut = text.substr(0, text.find("//"));
    std::string shown;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = cut.find(',', start);
        shown += cut.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        shown += '\r';
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // An empty text, or one starting with "//", would otherwise show a lone line break, so it is
    // shown empty.
    if (cut.empty()) {
        shown.clear();
    }
    platform::MessageRequest request;
    request.kind = kind;
    request.text = shown;
    request.buttons = platform::MsgButton::Ok;
    platform::interaction().showMessage(request);
}

} // namespace zeruba::db
