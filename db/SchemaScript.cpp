/*
 * Builds databases from the DDL script files. splitSchemaScript cuts a script into statements
 * while tracking the SET TERM terminator, and runSchemaScript runs each statement through one
 * prepared EXECUTE BLOCK, committing it before the next. createSchemaDatabase picks the scripts of
 * a kind and builds a server database in place. A local name is instead copied from a template
 * file; the template is built once per hash of the script contents, page size and owner, and is
 * kept in a runtime folder. templateFor's static mutex and set of checked paths are shared by
 * every call in the process.
 */
#include "db/SchemaScript.h"

#include "platform/AsciiText.h"

#include "fb/Database.h"
#include "fb/DbError.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <unistd.h>

namespace zeruba::db {

namespace {

constexpr const char* kSchemaFolderName = "schema";
// A folder counts as the schema folder only if this file is present in it.
constexpr const char* kProbeScript = "system.sql";
// templateFor checks for this code and the next after trying to attach a cached template; either
// one removes the file so that it is built again.
constexpr std::int32_t kUnsupportedOds = 335544379;
constexpr std::int32_t kNotADatabase = 335544323;

// The carriage return is stripped so that CRLF scripts still end with the terminator. trimLeft
// strips only spaces and tabs.
std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    return s;
}

// Only a line that begins with "--" after its leading blanks counts as a comment. Text followed by
// "--" on the same line is statement text.
bool isCommentLine(std::string_view line) {
    return trimLeft(line).starts_with("--");
}

bool isBlank(std::string_view line) {
    return trimRight(trimLeft(line)).empty();
}

// Splits on runs of spaces and tabs and yields no empty pieces, so "SET TERM ^ ;" gives exactly
// four words.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') {
            ++i;
        }
        if (i > start) {
            out.push_back(s.substr(start, i - start));
        }
    }
    return out;
}

// Every statement travels as the value of a parameter and runs through EXECUTE
// STATEMENT in the same transaction: its text is then converted to code page 932 by
// the access layer like any other text, and the ":VARIABLE" references of PSQL bodies
// are plain text instead of parameter markers. One prepared block serves them all.
constexpr const char* kRunStatement = "EXECUTE BLOCK (S VARCHAR(16000) CHARACTER SET SJIS_0208 = :S)"
                                      " AS BEGIN EXECUTE STATEMENT S; END";

} // namespace

std::vector<SchemaStatement> splitSchemaScript(std::string_view script) {
    std::vector<SchemaStatement> statements;
    std::string terminator = ";";
    std::string buffer;
    int firstLine = 0;
    int lineNumber = 0;
    std::size_t pos = 0;
    // "<=" lets a last line without a trailing newline still be read. find then returns npos, and
    // min clamps it to the script's size.
    while (pos <= script.size()) {
        const std::size_t end = std::min(script.find('\n', pos), script.size());
        const std::string_view rawLine = script.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        const std::string_view line = trimRight(rawLine);
        // Blank lines, comment lines and SET TERM are handled only between statements. Inside a
        // statement every line is kept as text.
        if (buffer.empty()) {
            if (isBlank(line) || isCommentLine(line)) {
                if (end == script.size()) {
                    break;
                }
                continue;
            }
            if (platform::asciiUpper(trimLeft(line)).starts_with("SET TERM ")) {
                const std::vector<std::string_view> parts = words(line);
                // The old terminator must be repeated. With ";" current, "SET TERM ^ ;" switches
                // to "^", and "SET TERM ; ^" switches back; "SET TERM ^" throws.
                if (parts.size() != 4 || parts[3] != terminator) {
                    throw SchemaScriptError("line " + std::to_string(lineNumber) + ": expected \"SET TERM <new> " +
                                            terminator + "\"");
                }
                terminator = std::string(parts[2]);
                continue;
            }
            // This is the first non-blank, non-comment line of a statement, which is what error
            // messages report.
            firstLine = lineNumber;
        }
        if (!isCommentLine(line) && line.ends_with(terminator)) {
            buffer += line.substr(0, line.size() - terminator.size());
            statements.push_back({buffer, firstLine});
            buffer.clear();
        } else {
            buffer += line;
            buffer += '\n';
        }
        if (end == script.size()) {
            break;
        }
    }
    // Text left over means the last statement never reached its terminator.
    if (!buffer.empty()) {
        throw SchemaScriptError("line " + std::to_string(firstLine) + ": statement without terminator \"" + terminator +
                                "\"");
    }
    return statements;
}

// The copy beside the program wins. The compiled-in source folder is tried only when that copy
// lacks the probe script.
std::string schemaDir() {
    const std::string besideProgram = platform::joinPath(platform::programDataDir(), kSchemaFolderName);
    if (platform::fileExists(platform::joinPath(besideProgram, kProbeScript))) {
        return besideProgram;
    }
#ifdef ZERUBA_SCHEMA_SOURCE_DIR
    const std::string source = ZERUBA_SCHEMA_SOURCE_DIR;
    if (platform::fileExists(platform::joinPath(source, kProbeScript))) {
        return source;
    }
#endif
    throw SchemaScriptError("database scripts not found beside the program (" + besideProgram + ")");
}

// A read or split failure is rethrown as SchemaScriptError prefixed with the file name. Each
// statement gets its own start/commit on the same Transaction object, so statements before a
// failing one stay committed and only the failing one is rolled back; the message reads
// "file:line: server text".
void runSchemaScript(fb::Database& database, const std::string& scriptFile) {
    std::string text;
    try {
        text = platform::readWholeFile(scriptFile);
    } catch (const platform::FileWriteError& e) {
        throw SchemaScriptError(e.what());
    }
    std::vector<SchemaStatement> statements;
    try {
        statements = splitSchemaScript(text);
    } catch (const SchemaScriptError& e) {
        throw SchemaScriptError(scriptFile + ": " + e.what());
    }
    fb::Transaction transaction(database);
    fb::Statement statement(database, transaction);
    statement.add(kRunStatement);
    for (const SchemaStatement& s : statements) {
        try {
            transaction.start();
            statement.setString("S", s.sql);
            statement.execute();
            transaction.commit();
        } catch (const fb::DbError& e) {
            transaction.rollbackNoThrow();
            throw SchemaScriptError(scriptFile + ":" + std::to_string(s.line) + ": " + e.message());
        }
    }
}

namespace {

// Returns bare file names in run order, with system.sql or data.sql always first. The same order
// feeds the template hash.
std::vector<std::string> scriptsOf(SchemaKind kind, const SchemaOptions& options) {
    if (kind == SchemaKind::System) {
        std::vector<std::string> files{"system.sql"};
        if (options.withOptionalPart) {
            files.emplace_back("system_eras.sql");
        }
        if (options.withServerFiles) {
            files.emplace_back("server_files.sql");
        }
        return files;
    }
    return options.withOptionalPart ? std::vector<std::string>{"data.sql", "data_optional.sql"}
                                    : std::vector<std::string>{"data.sql"};
}

// The database is detached only after every script succeeds. On any exception it is dropped and
// the original exception is rethrown unchanged.
void buildDatabase(const std::string& name, const std::string& userName, const std::string& password,
                   const std::vector<std::string>& scriptFiles, int pageSize) {
    fb::Database database;
    database.setName(name);
    database.setLogin(userName, password);
    database.create(pageSize);
    try {
        for (const std::string& script : scriptFiles) {
            runSchemaScript(database, script);
        }
    } catch (...) {
        // A half-built database is of no use to anyone: remove it, then report.
        try {
            database.drop();
        } catch (const fb::DbError&) {
            // The original failure is the one worth reporting.
        }
        // A bare rethrow keeps the original type, so callers still see fb::DbError or
        // SchemaScriptError.
        throw;
    }
    database.detach();
}

// "host:path" and "host/port:path" go through a server; a path without a colon before
// its first "/" is a local file.
bool isLocalName(const std::string& name) {
    // Example: "srv:/db/a.fdb" has its colon before the first "/", so it is not local; "/db/a.fdb"
    // has no colon, so it is local.
    const std::size_t colon = name.find(':');
    return colon == std::string::npos || name.find('/') < colon;
}

// One FNV-1a pass over the bytes, continuing from the given hash. Pieces can therefore be chained,
// and equal inputs give equal keys across runs.
std::uint64_t fnv1a(std::uint64_t hash, std::string_view bytes) {
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

constexpr auto kTemplateUnusedFor = std::chrono::hours(24 * 7);

// Listing errors yield an empty iteration, and per-file errors are ignored. Leftover
// "<key>.<pid>.building.fdb" files also have the ".fdb" extension and so are swept too.
void removeUnusedTemplates(const std::string& folder) {
    const auto now = std::filesystem::file_time_type::clock::now();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code statError;
        const auto written = entry.last_write_time(statError);
        if (!statError && entry.path().extension() == ".fdb" && now - written > kTemplateUnusedFor) {
            std::filesystem::remove(entry.path(), statError);
        }
    }
}

// Building a database runs some seventy committed DDL statements, each flushed to
// disk: close to a second. Local databases are therefore copied from a template that
// is built once per distinct script content, page size and owner, and kept in the
// user's private runtime folder for later runs. A template the engine cannot open
// (written by another on-disk structure version) is built again.
std::string templateFor(const std::vector<std::string>& scriptFiles, const std::string& userName, int pageSize) {
    // The key covers a seed string, the page size, the owner and each file's text, with a marker
    // before every file. A change to any of them gives another template.
    std::uint64_t hash = fnv1a(14695981039346656037ull, "zeruba-schema-template-1");
    hash = fnv1a(hash, std::to_string(pageSize));
    // Upper-casing lets "sysdba" and "SYSDBA" share one template. The same name is the login for
    // the probe attach.
    std::string owner = platform::asciiUpper(userName);
    hash = fnv1a(hash, owner);
    std::vector<std::string> texts;
    for (const std::string& file : scriptFiles) {
        hash = fnv1a(hash, "\n--file--\n");
        try {
            hash = fnv1a(hash, platform::readWholeFile(file));
        } catch (const platform::FileWriteError& e) {
            throw SchemaScriptError(e.what());
        }
    }
    char key[17];
    // 16 hex digits plus the terminating NUL fill the 17 bytes.
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    const std::string folder = platform::runtimeSubDir("schema-templates");
    const std::string path = platform::joinPath(folder, std::string(key) + ".fdb");

    // The lock serialises probing and building within this process. A path in checked is not
    // probed again by later calls.
    static std::mutex mutex;
    static std::set<std::string> checked;
    std::lock_guard<std::mutex> lock(mutex);
    if (checked.count(path) == 0 && platform::fileExists(path)) {
        fb::Database probe;
        probe.setName(path);
        probe.setLogin(owner, "");
        try {
            probe.attach();
            probe.detach();
        } catch (const fb::DbError& e) {
            // Only these two codes delete the file. Any other attach failure leaves it in place to
            // be copied.
            if (e.hasCode(kUnsupportedOds) || e.hasCode(kNotADatabase)) {
                std::filesystem::remove(path);
            }
        }
    }
    if (!platform::fileExists(path)) {
        // The process id keeps concurrent processes from building into the same file. The rename
        // then puts the finished file under the shared key name.
        const std::string building =
            platform::joinPath(folder, std::string(key) + "." + std::to_string(getpid()) + ".building.fdb");
        std::filesystem::remove(building);
        buildDatabase(building, userName, "", scriptFiles, pageSize);
        std::filesystem::rename(building, path);
        // The sweep runs only after a build, not on every call.
        removeUnusedTemplates(folder);
    }
    // The modification time marks the last use; templates of scripts long changed go.
    std::error_code ignored;
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), ignored);
    checked.insert(path);
    return path;
}

} // namespace

// A server name is built directly with the given password. A local name gets a copy of the
// template, which was built with an empty password. copy_options::none makes the copy fail when
// name already exists; a false result without an error code is reported as "file exists".
void createSchemaDatabase(const std::string& name, const std::string& userName, const std::string& password,
                          SchemaKind kind, const SchemaOptions& options) {
    const std::string folder = schemaDir();
    std::vector<std::string> files;
    for (const std::string& script : scriptsOf(kind, options)) {
        files.push_back(platform::joinPath(folder, script));
    }
    if (!isLocalName(name)) {
        buildDatabase(name, userName, password, files, options.pageSize);
        return;
    }
    const std::string source = templateFor(files, userName, options.pageSize);
    std::error_code error;
    if (!std::filesystem::copy_file(source, name, std::filesystem::copy_options::none, error)) {
        throw SchemaScriptError("cannot create " + name + ": " + (error ? error.message() : "file exists"));
    }
}

} // namespace zeruba::db
