#pragma once

namespace zeruba::app {

// The program's entry routine: refuses to run beside the accounting product, its
// tool program or another copy of itself, then runs the wizard. Returns the process
// exit code: the result code of the run (0 written, 1 cancelled, 2 failed), or 3 when
// the start was refused; 0 after printing the version (kVersionOption).
int runProgram(int argc, char** argv);

constexpr int kExitRefused = 3;

// The one argument that prints the program's version instead of starting the wizard.
constexpr const char* kVersionOption = "--version";

} // namespace zeruba::app
