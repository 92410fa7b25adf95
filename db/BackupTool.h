#pragma once

// Firebird's command-line backup tool (gbak) for the database module: found beside the
// program, else on PATH; started without a shell, with an argument vector, so that
// paths with blanks, quotes or any other character reach it unchanged. The password
// travels in the child's environment (ISC_PASSWORD), never on its command line; the
// child runs under the UTF-8 locale C.UTF-8, in which it reads those paths.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zeruba::db {

// The tool could not be started (not found, not executable).
class ToolStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The tool's path: "gbak" in programDir (when executable), else the first executable
// "gbak" on PATH; empty when there is none.
std::string findBackupTool(const std::string& programDir);

// Runs tool with args (not including the tool itself) and the password in its
// environment; its standard output and error are discarded. Calls whileWaiting
// about every 20 ms until the tool ends. Returns its exit code (128 + signal number
// when a signal ended it). Throws ToolStartError when it cannot be started.
int runBackupTool(const std::string& tool, const std::vector<std::string>& args, const std::string& password,
                  const std::function<void()>& whileWaiting);

} // namespace zeruba::db
