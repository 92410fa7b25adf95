/*
 * Wraps QCommandLineParser for the benchmark programs. A CommandLine is built with its option
 * names, parse fills its value and set tables, and the accessors read them afterwards.
 * readCommandLine runs parse and then the caller's reader, turning help into exit status 0 and any
 * UsageError into a message plus the usage on stderr with kUsageExit.
 */
#include "bench/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

namespace zeruba::bench {

std::optional<std::uint64_t> wholeNumber(std::string_view text, std::uint64_t min, std::uint64_t max) {
    // Rejects signs, blanks and empty text before conversion. from_chars then reports values above
    // the 64-bit range, such as 18446744073709551616, as an error.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

CommandLine::CommandLine(std::vector<std::string> valueOptions, std::vector<std::string> flags)
    : m_valueOptions(std::move(valueOptions)), m_flags(std::move(flags)) {}

bool CommandLine::parse(const std::vector<std::string>& arguments) {
    QCommandLineParser parser;
    // Single-dash words are read as long options, so "-rows 5" equals "--rows 5".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({"h", "help"}, "The usage.");
    parser.addOption(help);
    for (const std::string& name : m_valueOptions) {
        parser.addOption(QCommandLineOption(QString::fromStdString(name), QString(), "value"));
    }
    for (const std::string& name : m_flags) {
        parser.addOption(QCommandLineOption(QString::fromStdString(name)));
    }
    // The parser takes the first entry as the program name, so a placeholder precedes the real
    // arguments.
    QStringList list{"program"};
    for (const std::string& argument : arguments) {
        list.append(QString::fromLocal8Bit(argument.data(), static_cast<qsizetype>(argument.size())));
    }
    if (!parser.parse(list)) {
        throw UsageError(parser.errorText().toStdString());
    }
    // Help is checked before stray arguments, so "-h extra" still prints the usage.
    if (parser.isSet(help)) {
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        throw UsageError("unexpected argument: " + parser.positionalArguments().constFirst().toStdString());
    }
    // The tables are cleared only after a successful parse; a thrown UsageError leaves the
    // previous values in place.
    m_values.clear();
    m_set.clear();
    for (const std::string& name : m_valueOptions) {
        const QString key = QString::fromStdString(name);
        if (parser.isSet(key)) {
            m_set.insert(name);
            m_values[name] = parser.value(key).toLocal8Bit().toStdString();
        }
    }
    for (const std::string& name : m_flags) {
        if (parser.isSet(QString::fromStdString(name))) {
            m_set.insert(name);
        }
    }
    return true;
}

bool CommandLine::isSet(const std::string& name) const {
    return m_set.count(name) != 0;
}

std::string CommandLine::text(const std::string& name) const {
    const auto found = m_values.find(name);
    return found == m_values.end() ? std::string() : found->second;
}

std::uint64_t CommandLine::unsignedNumber(const std::string& name, std::uint64_t fallback, std::uint64_t min,
                                          std::uint64_t max) const {
    const auto found = m_values.find(name);
    if (found == m_values.end()) {
        return fallback;
    }
    if (const std::optional<std::uint64_t> value = wholeNumber(found->second, min, max)) {
        return *value;
    }
    throw UsageError("--" + name + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                     ", not \"" + found->second + "\"");
}

std::optional<int> readCommandLine(CommandLine& line, int argc, char** argv, const char* program, const char* usage,
                                   const std::function<void()>& read) {
    try {
        // Skipping min(argc, 1) entries drops the program name and still works when argc is 0.
        if (!line.parse(std::vector<std::string>(argv + std::min(argc, 1), argv + argc))) {
            std::fputs(usage, stdout);
            return 0;
        }
        // A UsageError thrown by the reader, such as one for a number out of range, is handled
        // like a parse error.
        read();
        return std::nullopt;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s\n\n%s", program, e.what(), usage);
        return kUsageExit;
    }
}

} // namespace zeruba::bench
