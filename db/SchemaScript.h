#pragma once

// Creates the installation's system and data databases from the DDL scripts of
// db/schema: the database file with the default character set SJIS_0208, then every
// statement of the scripts in file order, each committed on its own.
//
// The scripts are found beside the program first (the build copies them to
// <bin>/schema, an installation puts them there) and otherwise in the source tree
// the program was built from.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::fb {
class Database;
}

namespace zeruba::db {

// A script that cannot be cut into statements, a missing script, or a statement the
// server refused (the message names the file, the statement's first line and the
// server's text).
class SchemaScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SchemaStatement {
    std::string sql; // without its terminator
    int line = 0;    // first line in the script (1-based)
};

// Cuts a script into statements by the terminator convention of db/schema/README.md:
// blank and "--" lines between statements are skipped, "SET TERM <new> <old>" changes
// the terminator, and a statement ends at the first line (not a comment line) that
// ends with the current terminator. Throws SchemaScriptError for an unterminated
// statement or a malformed SET TERM line.
std::vector<SchemaStatement> splitSchemaScript(std::string_view script);

// The folder holding system.sql and the other scripts; throws SchemaScriptError when
// neither the copy beside the program nor the source folder has them.
std::string schemaDir();

// Runs every statement of one script file on an attached database, each in its own
// committed transaction.
void runSchemaScript(fb::Database& database, const std::string& scriptFile);

enum class SchemaKind {
    System, // system.sql (+ system_eras.sql, + server_files.sql)
    Data,   // data.sql (+ data_optional.sql)
};

struct SchemaOptions {
    // System: the five era rows; Data: the columns and table of later data versions.
    bool withOptionalPart = true;
    // System: the server file procedures (server_files.sql). Declaring them needs the
    // UDR module zeruba_files installed in the engine's UDR folder (scripts/setup).
    bool withServerFiles = false;
    int pageSize = 16384;
};

// Creates the database file `name` (a local path or "host:path") with the default
// character set SJIS_0208 and runs the scripts of its kind. The file must not exist.
// Throws fb::DbError when the file cannot be created, SchemaScriptError for a script.
void createSchemaDatabase(const std::string& name, const std::string& userName, const std::string& password,
                          SchemaKind kind, const SchemaOptions& options = {});

} // namespace zeruba::db
