#pragma once

// The command line of a benchmark program, read with QCommandLineParser. The program's
// usage text is its help (-h, --help: on stdout, exit status 0). A usage error (an unknown
// option, an option without its value, a stray argument, a number that is not a whole
// decimal number in its range) ends the program with one line naming the fault and the
// usage text after it on stderr, exit status 2.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zeruba::bench {

constexpr int kUsageExit = 2;

// A fault of the command line; what() names it in one line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `text` as a whole decimal number from `min` to `max`: digits only (no sign, no blanks, no
// other base); nullopt otherwise.
std::optional<std::uint64_t> wholeNumber(std::string_view text, std::uint64_t min, std::uint64_t max);

class CommandLine {
public:
    // valueOptions take a value ("--name VALUE" or "--name=VALUE"), flags do not; names
    // without the dashes.
    CommandLine(std::vector<std::string> valueOptions, std::vector<std::string> flags);

    // Reads the arguments that follow the program name. False when the help was asked for.
    // Throws UsageError.
    bool parse(const std::vector<std::string>& arguments);

    bool isSet(const std::string& name) const;
    // The option's value; "" when it is not given.
    std::string text(const std::string& name) const;
    // The option's value as a whole number from min to max (min not below 0), `fallback` when
    // it is not given. Throws UsageError.
    template <typename T> T number(const std::string& name, T fallback, T min, T max) const {
        static_assert(std::is_integral_v<T>);
        if constexpr (std::is_signed_v<T>) {
            if (min < 0) {
                throw std::logic_error("CommandLine::number: a whole number has no sign");
            }
        }
        return static_cast<T>(unsignedNumber(name, static_cast<std::uint64_t>(fallback),
                                             static_cast<std::uint64_t>(min), static_cast<std::uint64_t>(max)));
    }

private:
    std::uint64_t unsignedNumber(const std::string& name, std::uint64_t fallback, std::uint64_t min,
                                 std::uint64_t max) const;

    std::vector<std::string> m_valueOptions;
    std::vector<std::string> m_flags;
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_set;
};

// Reads the program's command line into `line`, then calls `read` to take the options from
// it. Returns the exit status to end the program with when it is not to go on: 0 after the
// help, kUsageExit after a usage error (from parsing or from `read`); nullopt otherwise.
std::optional<int> readCommandLine(CommandLine& line, int argc, char** argv, const char* program, const char* usage,
                                   const std::function<void()>& read);

} // namespace zeruba::bench
