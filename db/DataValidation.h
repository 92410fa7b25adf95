#pragma once

// The full validation of a database file (the services' repair action with validate
// and full, checksums ignored, read only: nothing is repaired, though the engine's own
// attachment writes the header page's generation and next attachment number, as any
// attachment does) in a process of its own. The embedded engine may crash or
// hang on a damaged file; inside the program it would take the program down without a
// word. So the validation runs in zeruba-datacheck beside the program, watched by
// platform::SupervisedChild, and a validating process that dies or goes silent counts as
// damage. Run it before this process attaches the file: the validation refuses while
// any other attachment to it exists.

#include "db/TDM.h"

#include <chrono>
#include <string>
#include <vector>

namespace zeruba::db {

// The validating program, looked for in the program's folder.
constexpr const char* kDataCheckProgram = "zeruba-datacheck";
// Its options: page checksum errors left out; nothing written into the file (the data
// check never changes the data it checks: a damaged page inventory would make the engine
// extend the file without end).
constexpr const char* kIgnoreChecksumsOption = "--ignore-checksums";
constexpr const char* kReadOnlyOption = "--read-only";

struct TDataValidation {
    // The answer of the data check: the validation ran to its end without a non-blank
    // output line, or the file could not be opened (status 335544325, wrong attachment
    // parameters, or 335544344, an input or output error: a missing file is not damage).
    // Anything else is not passed: an output line, another database error, a validating
    // process that crashed, hung or could not be started.
    bool Passed = false;
    std::vector<std::string> Lines; // the validation's output
    int StatusCode = 0;             // the database error's status code, 0 when none
    std::string ErrorText;          // the database error's text, or how the process ended
    int Signal = 0;                 // the signal the validating process died of (SIGKILL: it hung)
    bool Hung = false;              // silent for longer than the stall limit
    bool Interrupted = false;       // ended by a termination request or killed from outside
    bool Completed = false;         // the validation ran to its end (Lines are all it said)
    // The file may not be opened for reading and writing (status 335544352): a matter of
    // access rights, not of the data.
    bool AccessDenied = false;

    // The check found the file damaged: the validation ran to its end and reported
    // something, or the engine answered with an error about the file. A check that did
    // not end (crashed, hung, interrupted, not started) has found nothing: it cannot
    // tell damage from a slow disk, a killed process or an engine's own fault.
    bool FoundDamage() const { return !Passed && !AccessDenied && (Completed || StatusCode != 0); }
};

// Validates file (the path as the server sees it) with the services of the embedded
// engine (TProtocol::Local) or of host, as the user of the system settings
// (config::SystemDef). The validating process may go stallLimit without an output line;
// the requests of relay (when given) are passed on to it.
TDataValidation ValidateDatabaseFile(TProtocol protocol, const std::string& host, const std::string& file,
                                     std::chrono::milliseconds stallLimit = std::chrono::minutes(5),
                                     platform::TerminationSignals* relay = nullptr);

// The message of a data check that found damage.
constexpr const char* kDataDamagedMessage =
    "データ検証の結果、このデータは破損している恐れがあります。\r"
    "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。\r"
    "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。";

// The message of a data file that the program may not open for writing.
constexpr const char* kDataAccessDeniedMessage = "このデータのデータベースファイルに書き込む権限がありません。\r"
                                                 "ファイルとフォルダのアクセス権を確認して下さい。";

// The data check the program installs in DataCheckHook while its main window exists:
// validates the data database file of folder (through host's services; the embedded
// engine for an empty host or "127.0.0.1") with DM's ValidateDatabase. result: 1 passed,
// 0 not passed. Unless quiet, a check that did not pass is told: found damage with
// kDataDamagedMessage; a validating process that crashed or hung with the same message
// and how it ended; a file that may not be written with kDataAccessDeniedMessage and its
// path; an interrupted check as such. Only found damage (TDataValidation::FoundDamage)
// sets DataDamaged and marks the data damaged in the data list (DATA_STATUS 1 of its
// DATALIST or CHILD_DATALIST row, GetDataListKey) and, in stand-alone mode, in its
// information file (STATUS 10): these marks stay until someone clears them, and a check
// that never finished has no finding to mark. Failures of the marks are ignored.
void VerifyData(const std::string& host, const std::string& folder, bool quiet, int& result);

// The check of a data set before this process attaches it: the embedded engine of this
// process attaches a local database file itself, and a damaged file may crash or hang it,
// so a folder that would be attached locally is validated first in a process of its own
// (RunDataCheck forced, messages shown). True when the data may be attached: the
// validation passed, or the attachment goes to a server, whose own engine meets the file.
bool VerifyBeforeAttaching(TDM& dm, const std::string& host, const std::string& folder);

} // namespace zeruba::db
