#pragma once

// The full validation of a database file (the services' repair action with validate
// and full, checksums ignored) in a process of its own. The embedded engine may crash or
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
};

// Validates file (the path as the server sees it) with the services of the embedded
// engine (TProtocol::Local) or of host, as the user of the system settings
// (config::SystemDef). The validating process may go stallLimit without an output line.
TDataValidation ValidateDatabaseFile(TProtocol protocol, const std::string& host, const std::string& file,
                                     std::chrono::milliseconds stallLimit = std::chrono::minutes(5));

} // namespace zeruba::db
