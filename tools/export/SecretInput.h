#pragma once

// The passwords of the batch export: never taken from the command line (any user can
// read a process's arguments). Each one comes from its environment variable when that
// is set, else from the next line of standard input (one line each, in the order they
// are asked for). A value taken from the environment is wiped from the process's
// environment block and removed, so /proc/<pid>/environ no longer shows it and no child
// process inherits it.
//
// Reading standard input waits for a termination request too (InterruptWatch): a run
// stopped while it waits for a password unwinds like any other.

#include <initializer_list>
#include <map>
#include <optional>
#include <string>

namespace zeruba::tools::exporttool {

class InterruptWatch;

constexpr const char* kOperatorPasswordVariable = "ZERUBA_OPERATOR_PASSWORD";
constexpr const char* kDataPasswordVariable = "ZERUBA_DATA_PASSWORD";

class SecretInput {
public:
    SecretInput(int inputFd, InterruptWatch& interrupts);
    SecretInput(const SecretInput&) = delete;
    SecretInput& operator=(const SecretInput&) = delete;
    ~SecretInput();

    // The secret of the variable, else the next input line (its line end removed).
    // When the input is a terminal, the prompt is written to stderr and the typed text
    // is not echoed. nullopt when the input has ended. Throws Interrupted.
    std::optional<std::string> read(const char* variable, const std::string& prompt);

    // Removes the variable from the environment (wiping its value) without reading it,
    // so that a secret that was not needed does not stay behind either.
    static void discard(const char* variable);

    // Takes the values of the variables out of the environment now (read() gives them
    // later), so that no process started from here inherits them.
    void takeFromEnvironment(std::initializer_list<const char*> variables);
    // Wipes the secret of the variable that was taken from the environment and is not
    // needed after all.
    void drop(const char* variable);
    // Wipes every secret this object holds (a child process's copy of it, or once nothing
    // will ask for one any more).
    void forget();

private:
    std::optional<std::string> readLine(const std::string& prompt);

    int m_fd;
    InterruptWatch& m_interrupts;
    std::map<std::string, std::string> m_taken; // variable -> value taken from the environment
    std::string m_pending;                      // bytes read past the last line end
    bool m_ended = false;
};

// Overwrites the characters of a string that held a secret before it is released.
void wipe(std::string& secret);

} // namespace zeruba::tools::exporttool
