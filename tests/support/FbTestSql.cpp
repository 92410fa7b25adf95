/*
 * Runs single statements on a database through the fb access layer, each in its own transaction:
 * start, bind, execute, read, close, commit. queryText reads only the first column of the first
 * row, and serverSql attaches to a file through the local server before running one statement.
 */
#include "FbTestSql.h"

#include "fb/Statement.h"
#include "fb/Transaction.h"

namespace zeruba::test {

namespace {

// Runs one statement in its own transaction and hands it to `read` before the commit.
template <typename Read>
auto runStatement(fb::Database& database, const std::string& sql, const std::function<void(fb::Command&)>& bind,
                  Read read) {
    fb::Transaction transaction(database);
    transaction.start();
    fb::Statement statement(database, transaction);
    statement.add(sql);
    if (bind) {
        bind(statement);
    }
    statement.execute();
    auto result = read(statement);
    statement.close();
    transaction.commit();
    return result;
}

std::function<void(fb::Command&)> textParams(const SqlParams& params) {
    // The returned function holds params by reference, which is sound here because runStatement
    // calls it before execSql or queryText returns.
    return [&params](fb::Command& statement) {
        for (const auto& [name, value] : params) {
            statement.setString(name, value);
        }
    };
}

} // namespace

void execSql(fb::Database& database, const std::string& sql, const SqlParams& params) {
    execSql(database, sql, textParams(params));
}

void execSql(fb::Database& database, const std::string& sql, const std::function<void(fb::Command&)>& bind) {
    // The reader returns 0 only because runStatement must return some value.
    runStatement(database, sql, bind, [](fb::Command&) { return 0; });
}

std::string queryText(fb::Database& database, const std::string& sql, const SqlParams& params) {
    return runStatement(database, sql, textParams(params), [](fb::Command& statement) {
        return statement.atEnd() ? std::string() : statement.field(0).asText();
    });
}

std::string serverSql(const std::string& file, const std::string& sql) {
    fb::Database database;
    database.setName("localhost:" + file);
    database.setLogin(kDbUser, kDbPassword);
    database.attach();
    // Only statements that begin exactly with upper-case "SELECT" return a value; anything else is
    // executed and gives "".
    if (sql.starts_with("SELECT")) {
        return queryText(database, sql);
    }
    execSql(database, sql);
    return {};
}

} // namespace zeruba::test
