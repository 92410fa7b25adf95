#pragma once

// The one exception type of the database access layer: a failed call to the Firebird
// client library (or a value that cannot be converted on its way to or from the
// database). Callers decide by the status code; the message is the client library's
// own text for the whole status vector.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zeruba::fb {

// Status codes the program reacts to.
namespace status {
inline constexpr std::int32_t kArithmeticError = 335544321; // arithmetic exception, numeric overflow, truncation
inline constexpr std::int32_t kDeadlock = 335544336;        // first code of a record update conflict
inline constexpr std::int32_t kIoError = 335544344;         // input or output error on the database file
inline constexpr std::int32_t kBadDbParameters =
    335544325; // wrong attachment parameters: the file cannot be reached as given
inline constexpr std::int32_t kNoPrivilege = 335544352;    // no permission (for a database: to read and write its file)
inline constexpr std::int32_t kLockConflict = 335544345;   // lock conflict on no wait transaction
inline constexpr std::int32_t kUpdateConflict = 335544451; // update conflicts with concurrent update
inline constexpr std::int32_t kLoginFailed = 335544472;    // user name and password are not defined
inline constexpr std::int32_t kNetworkError = 335544721;   // unable to complete network request to host
inline constexpr std::int32_t kConsistencyCheck = 335544333; // internal consistency check of the server
inline constexpr std::int32_t kTransliterationFailed = 335544565;
inline constexpr std::int32_t kDsqlError = 335544569; // dynamic SQL error (unknown column, syntax)
} // namespace status

class DbError : public std::runtime_error {
public:
    // statusCode: the first error code of the status vector (0 when the failure did not
    // come from the client library); codes: every error code of the vector in order.
    DbError(std::int32_t statusCode, std::int32_t sqlCode, std::string message, std::string operation,
            std::string details = {}, std::vector<std::int32_t> codes = {});

    std::int32_t statusCode() const noexcept { return m_statusCode; }
    std::int32_t sqlCode() const noexcept { return m_sqlCode; }
    // The client library's text for the whole status vector (lines joined by '\n').
    const std::string& message() const noexcept { return m_message; }
    // The layer operation that failed, e.g. "Database::attach" or "Statement::execute".
    const std::string& operation() const noexcept { return m_operation; }
    // The SQL text of the statement, or the database name; never parameter values.
    const std::string& details() const noexcept { return m_details; }
    const std::vector<std::int32_t>& codes() const noexcept { return m_codes; }
    bool hasCode(std::int32_t code) const noexcept;

private:
    std::int32_t m_statusCode;
    std::int32_t m_sqlCode;
    std::string m_message;
    std::string m_operation;
    std::string m_details;
    std::vector<std::int32_t> m_codes;
};

} // namespace zeruba::fb
