#pragma once

// Shared by the tests that set up and read back real databases: one statement in its
// own committed transaction, and the owner of the databases built from db/schema.

#include "fb/Command.h"
#include "fb/Database.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zeruba::test {

// The user and password the test databases built from db/schema belong to.
constexpr const char* kDbUser = "VORNE";
constexpr const char* kDbPassword = "lodrix";

// Text parameters by name. Japanese text reaches a statement only as a parameter: the
// access layer converts values, not the statement text.
using SqlParams = std::vector<std::pair<std::string, std::string>>;

// Runs one statement on a database in its own committed transaction.
void execSql(fb::Database& database, const std::string& sql, const SqlParams& params = {});
// The same with parameters of any type, set by bind before the statement runs.
void execSql(fb::Database& database, const std::string& sql, const std::function<void(fb::Command&)>& bind);
// The first column of the first row of a query as text ("" when there is no row).
std::string queryText(fb::Database& database, const std::string& sql, const SqlParams& params = {});
// One statement on a database file through the server on this computer, as another
// computer sees it, in its own committed transaction: for a SELECT the first column of
// its first row ("" when there is no row), "" for any other statement.
std::string serverSql(const std::string& file, const std::string& sql);

} // namespace zeruba::test
