#pragma once

// Where every failure of a database operation ends: the database error reporter, which
// logs the failure, explains the server's status code in Japanese, shows the
// operation's message with the technical details, and ends the program when the
// connection to the server is lost; and the plain reporter for other errors.
//
// Log files, both in LogDir (UTF-8, lines end in CR LF):
//   ErrFbAccess.log  the two lines of every report appended;
//   ErrFbAccess.txt  the two lines of the latest report only (replaced as a whole).
// A log folder that cannot be written (missing, read-only, full) costs the log lines
// only: the failure is noted on stderr and the message is still shown.

#include "platform/Interaction.h"

#include <cstdint>
#include <string>

namespace zeruba::fb {
class DbError;
}

namespace zeruba::db {

// Set once the program is ending because the connection to the database server was
// lost (or the server failed its consistency check); from then on ReportDbError does
// nothing at all, so that the operations failing while the program winds down add no
// messages or log lines. Set only by ReportDbError.
inline bool FatalDbStop = false;

// Exit code of the process after a lost server connection.
constexpr int kFatalDbStopExitCode = 2;

constexpr const char* kErrorLogName = "ErrFbAccess";

// Logs the failure, shows Message (nothing when it is empty, unless the failure is
// fatal) with the details "IBXエラーコード:<status>", the server's message and the
// Japanese explanation. A lost connection to the server (status 335544721, and the read
// and write errors 335544726, 335544727 and 335544741 with which the client library
// reports a connection that broke while in use) and the server's consistency check
// (335544333) set FatalDbStop, show the fixed closing text instead and end the process
// through platform::immediateExit after the message was answered.
void ReportDbError(const fb::DbError& error, const std::string& logName, const std::string& message);

// For a catch block: reports the exception being handled, a fb::DbError through
// ReportDbError, any other std::exception through ShowErrorDetail(message, its text).
// Must be called while an exception derived from std::exception is being handled.
void reportCurrentException(const std::string& logName, const std::string& message);

// Shows Message, and when Detail is not empty two line breaks, "[詳細情報]", a line
// break and Detail, with a single OK button. Nothing when both are empty.
void ShowErrorDetail(const std::string& message, const std::string& detail,
                     platform::MsgKind kind = platform::MsgKind::Error);

// Shows a text whose parts are separated by commas as one line per part (everything
// from the first "//" on is dropped). Any number of parts.
void ShowCommaLines(const std::string& text, platform::MsgKind kind);

// The Japanese explanation of a Firebird status code, in full-width parentheses; " "
// (one blank) for a code without one. 335544788 is explained only with SQL code -901,
// 336330817 only with -902.
std::string FbErrorText(std::int32_t statusCode, std::int32_t sqlCode);

// The two log lines a report writes (without line ends): the first with time, computer,
// operator and database name, the second with the operation, the codes, the
// explanation and the server's message (its line breaks turned into blanks, so that a
// report is always two lines).
struct DbErrorLogLines {
    std::string first;
    std::string second;
};
DbErrorLogLines FormatDbErrorLog(const fb::DbError& error, const std::string& logName);

} // namespace zeruba::db
