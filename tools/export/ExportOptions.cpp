/*
 * Turns the program's argument list into export options or a reason to stop. parseCommandLine
 * registers every option with QCommandLineParser, then checks in a fixed order: parse failure,
 * help, version, stray arguments, the three required options, and the ranges of place and
 * deadline. The first check that hits returns at once with only helpText and possibly error or
 * version set. Options are filled only when every check passes, and isDataListNumber decides
 * whether --data names a data list row or a folder.
 */
#include "tools/export/ExportOptions.h"

#include <QCommandLineParser>
#include <QStringList>

namespace zeruba::tools::exporttool {

namespace {

// Shown above the option list in the help text that parseCommandLine returns.
constexpr const char* kDescription =
    "Writes the intermediate file of one company's depreciation schedules without windows:\n"
    "logs in as an operator of the accounting product, opens the data set, exports it and\n"
    "releases everything again.\n"
    "\n"
    "Passwords are never options. The operator password is taken from the environment\n"
    "variable ZERUBA_OPERATOR_PASSWORD, else from the first line of standard input; a data\n"
    "password, when the data has one, from ZERUBA_DATA_PASSWORD, else from the next line.\n"
    "\n"
    "The database work runs in a child process: when it crashes, or shows no progress for\n"
    "the deadline, the run ends with a message that the data may be damaged and the logon\n"
    "is released.\n"
    "\n"
    "Exit status: 0 the file was written; 1 nothing to write (no depreciation asset); 2 the\n"
    "export failed or was interrupted (messages on standard error).";

// Converts through UTF-8, so the Japanese and other non-ASCII text of options and messages
// survives.
std::string text(const QString& s) {
    return s.toStdString();
}

} // namespace

bool isDataListNumber(const std::string& data) {
    // Empty is refused, and at most four digits count: "0001" and "0" are numbers, while "12345"
    // or "./0001" are read as folders.
    return !data.empty() && data.size() <= 4 && data.find_first_not_of("0123456789") == std::string::npos;
}

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    // With this mode "-data x" reads as --data x rather than as the single-letter options d, a, t,
    // a.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({"h", "help"}, "Show this text.");
    const QCommandLineOption version("version", "Show the version and the commit the program was built from.");
    const QCommandLineOption operatorCode("operator", "Operator code of the login.", "CODE");
    const QCommandLineOption data("data",
                                  "The data set: its folder, or its number in the data list (digits only; "
                                  "write ./0001 for a folder named with digits).",
                                  "FOLDER");
    const QCommandLineOption out("out", "The intermediate file to write (replaced atomically).", "FILE");
    const QCommandLineOption installation(
        "installation",
        "The common application data folder of the installation (default: $ZERUBA_COMMON_APPDATA, "
        "else $XDG_DATA_HOME, else ~/.local/share).",
        "DIR");
    const QCommandLineOption verbose("verbose", "Report each step on standard error.");
    const QCommandLineOption server("server",
                                    "Client/server mode: log in and read the data through the database server "
                                    "of the server settings file's SERVER section (the data folder is a folder "
                                    "on that server).");
    const QCommandLineOption deadline(
        "deadline",
        QString("Seconds the database work may go without progress before it counts as hung (default %1).")
            .arg(kDefaultDeadlineSeconds),
        "SECONDS");
    const QCommandLineOption place("place",
                                   "With --server: the data place whose data list a data list number refers to "
                                   "(0 to 99, default 0).",
                                   "N");
    parser.addOptions({help, version, operatorCode, data, out, installation, verbose, server, place, deadline});

    ParsedCommandLine result;
    // On a parse error the usage goes with the message, so the caller can print both.
    if (!parser.parse(arguments)) {
        result.error = text(parser.errorText());
        result.helpText = text(parser.helpText());
        return result;
    }
    // Set before the help check so that every later return, including the error returns, carries
    // the usage text.
    result.helpText = text(parser.helpText());
    if (parser.isSet(help)) {
        return result;
    }
    if (parser.isSet(version)) {
        result.version = true;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error = "unexpected argument: " + text(parser.positionalArguments().constFirst());
        return result;
    }
    // A required option given empty, such as --out "", counts as missing, and only the first
    // missing one (operator, data, out in that order) is named.
    for (const QCommandLineOption* required : {&operatorCode, &data, &out}) {
        if (!parser.isSet(*required) || parser.value(*required).isEmpty()) {
            result.error = "missing option: --" + text(required->names().constFirst());
            return result;
        }
    }
    ExportOptions options;
    options.operatorCode = text(parser.value(operatorCode));
    options.data = text(parser.value(data));
    options.outFile = text(parser.value(out));
    // Left empty when not given, which means the default folder.
    options.installation = text(parser.value(installation));
    options.verbose = parser.isSet(verbose);
    options.server = parser.isSet(server);
    if (parser.isSet(place)) {
        bool ok = false;
        options.place = parser.value(place).toInt(&ok);
        // toInt fails on text like "abc" or "1.5"; the range is checked before the --server rule,
        // so "--place 100" alone reports the range.
        if (!ok || options.place < 0 || options.place > 99) {
            result.error = "--place takes a data place number from 0 to 99";
            return result;
        }
        if (!options.server) {
            result.error = "--place needs --server (stand-alone mode has no data places)";
            return result;
        }
    }
    if (parser.isSet(deadline)) {
        bool ok = false;
        options.deadlineSeconds = parser.value(deadline).toInt(&ok);
        // "0" or "-5" is refused; without --deadline the default of kDefaultDeadlineSeconds (120)
        // stays.
        if (!ok || options.deadlineSeconds <= 0) {
            result.error = "--deadline takes a number of seconds above 0";
            return result;
        }
    }
    // Only a fully checked command line reaches this point, so options being set means an export
    // was asked for.
    result.options = options;
    return result;
}

} // namespace zeruba::tools::exporttool
