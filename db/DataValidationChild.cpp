// The full validation of a data file in the zeruba-datacheck process, under supervision.

#include "db/DataValidation.h"

#include "config/SystemDef.h"
#include "db/DbUtil.h"
#include "fb/DbError.h"
#include "platform/AsciiText.h"
#include "platform/Folders.h"
#include "platform/SupervisedChild.h"
#include "platform/TerminationSignals.h"

#include <csignal>
#include <cstring>

namespace zeruba::db {

TDataValidation ValidateDatabaseFile(TProtocol protocol, const std::string& host, const std::string& file,
                                     std::chrono::milliseconds stallLimit, platform::TerminationSignals* relay) {
    TDataValidation result;
    bool done = false;
    bool failed = false;
    // The helper is looked up in the helper program folder and started with both options, so it
    // neither reports page checksum errors nor writes into the file.
    const std::string program = platform::joinPath(platform::helperProgramDir(), kDataCheckProgram);
    platform::SupervisedChild child(program, {kIgnoreChecksumsOption, kReadOnlyOption});
    std::string password = config::SystemDef.Password;
    // The four values go in this order: host, file path, user name, password. The host is sent
    // empty for the embedded engine whatever host was given, and the local password copy is zeroed
    // right after it is sent.
    child.send(protocol == TProtocol::Local ? std::string() : host);
    child.send(file);
    child.send(config::SystemDef.UserName);
    child.send(password);
    explicit_bzero(password.data(), password.size());

    platform::SupervisedChild::Watch watch;
    watch.stallLimit = stallLimit;
    watch.relay = relay;
    // The child answers in three kinds of message: "line <text>" adds one output line, "done"
    // marks the validation finished, and "error <status>\n<text>" is a database error. Any other
    // message is ignored.
    watch.onMessage = [&](const std::string& message) {
        if (message.starts_with("line ")) {
            result.Lines.push_back(message.substr(5));
        } else if (message == "done") {
            done = true;
        } else if (message.starts_with("error ")) {
            failed = true;
            const std::size_t lineEnd = message.find('\n');
            // A status that does not parse gives 0, and an error without a line break has empty
            // text: "error 335544344" gives status 335544344 and no text.
            result.StatusCode = platform::parseInt32(message.substr(6, lineEnd - 6)).value_or(0);
            result.ErrorText = lineEnd == std::string::npos ? std::string() : message.substr(lineEnd + 1);
        }
    };
    const platform::ChildEnd end = child.wait(watch);
    // A process that answered has validated; how it ended after that does not matter.
    if (end.crashed() && !done && !failed) {
        result.Signal = end.signal;
        result.Hung = end.how == platform::ChildEnd::How::Stalled;
        // A request passed on, one to the whole process group (Ctrl-C), or a kill from
        // outside: the validation was stopped, it did not fail.
        const sigset_t requests = platform::terminationSignals();
        // A stalled process counts as hung and never as interrupted, even though it ends by a kill
        // signal.
        result.Interrupted =
            !result.Hung && (end.relayed != 0 || sigismember(&requests, end.signal) == 1 || end.signal == SIGKILL);
        result.ErrorText =
            (result.Hung ? "the validation stopped answering and was ended with " : "the validation ended with ") +
            platform::signalName(end.signal);
        return result;
    }
    if (failed) {
        // A file that could not be opened passes, and one that may not be written is flagged.
        // Completed stays false on every error, so FoundDamage holds only for any other nonzero
        // status.
        result.Passed = result.StatusCode == fb::status::kBadDbParameters || result.StatusCode == fb::status::kIoError;
        result.AccessDenied = result.StatusCode == fb::status::kNoPrivilege;
        return result;
    }
    // The process ended without a signal and without an answer, so the result is neither passed
    // nor damage: Completed stays false and StatusCode stays 0.
    if (!done) {
        result.ErrorText = program + " ended with " + std::to_string(end.exitCode) + " without an answer";
        return result;
    }
    result.Completed = true;
    result.Passed = true;
    // An empty list passes, and so do lines of only spaces, tabs, CRs or LFs; the first other line
    // makes it fail.
    for (const std::string& line : result.Lines) {
        if (!util::isBlank(line)) {
            result.Passed = false;
            break;
        }
    }
    return result;
}

} // namespace zeruba::db
