/*
 * Builds DbError and searches its list of error codes.
 */
#include "fb/DbError.h"

#include <algorithm>

namespace zeruba::fb {

DbError::DbError(std::int32_t statusCode, std::int32_t sqlCode, std::string message, std::string operation,
                 std::string details, std::vector<std::int32_t> codes)
    : std::runtime_error(message), m_statusCode(statusCode), m_sqlCode(sqlCode), m_message(std::move(message)),
      m_operation(std::move(operation)), m_details(std::move(details)), m_codes(std::move(codes)) {
    // An error built from a status code alone still lists it, so hasCode finds it; a status code
    // of 0 leaves the list empty.
    if (m_codes.empty() && m_statusCode != 0) {
        m_codes.push_back(m_statusCode);
    }
}

bool DbError::hasCode(std::int32_t code) const noexcept {
    return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
}

} // namespace zeruba::fb
