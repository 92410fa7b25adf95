#pragma once

// Translation of SQL text with named parameters (":NAME") into the positional form
// ("?") the client library takes. A colon inside a string literal ('...'), a quoted
// identifier ("...") or a comment (-- ..., /* ... */) is text, not a parameter.

#include <string>
#include <string_view>
#include <vector>

namespace zeruba::fb {

struct PositionalSql {
    std::string sql;                // the text with every :NAME replaced by ?
    std::vector<std::string> names; // upper-case name of each ?, in order (repeats kept)
};

// Throws std::logic_error for a '?' outside literals and comments (positional markers
// would be counted wrongly) and for an unterminated literal, identifier or comment.
PositionalSql toPositional(std::string_view sql);

} // namespace zeruba::fb
