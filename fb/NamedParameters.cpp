/*
 * Rewrites SQL with named parameters into the positional form the client library takes: each :NAME
 * becomes ? and its upper-cased name is appended to names, one entry per occurrence and in order,
 * so a name used twice appears twice. Quoted strings, quoted identifiers and comments are copied
 * unchanged, so a colon inside them is never a parameter. A bare ?, or an unterminated quote or
 * block comment, throws logic_error.
 */
#include "fb/NamedParameters.h"

#include <stdexcept>

namespace zeruba::fb {

namespace {

bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNamePart(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '$';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Copies a quoted run ('...' or "...", with doubled quotes inside) starting at i.
std::size_t skipQuoted(std::string_view sql, std::size_t i, std::string& out) {
    // A doubled quote inside is an escape and is copied whole, so 'it''s' stays one literal; only
    // a quote not followed by another ends the run.
    const char quote = sql[i];
    out += sql[i++];
    while (i < sql.size()) {
        out += sql[i];
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                out += sql[++i];
            } else {
                return i + 1;
            }
        }
        ++i;
    }
    throw std::logic_error(quote == '\'' ? "unterminated string literal in SQL text"
                                         : "unterminated quoted identifier in SQL text");
}

} // namespace

PositionalSql toPositional(std::string_view sql) {
    PositionalSql result;
    result.sql.reserve(sql.size());
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            i = skipQuoted(sql, i, result.sql);
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            // A line comment runs up to the newline, which the main loop then copies.
            const std::size_t end = sql.find('\n', i);
            const std::size_t stop = end == std::string_view::npos ? sql.size() : end;
            result.sql.append(sql.substr(i, stop - i));
            i = stop;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            if (end == std::string_view::npos) {
                throw std::logic_error("unterminated comment in SQL text");
            }
            result.sql.append(sql.substr(i, end + 2 - i));
            i = end + 2;
        } else if (c == '?') {
            // The position of each ? is matched to names, so a literal ? in the text is rejected
            // rather than left to shift that match.
            throw std::logic_error("positional parameter '?' in SQL text; use :NAME");
        } else if (c == ':' && i + 1 < sql.size() && isNameStart(sql[i + 1])) {
            // A colon not followed by a letter or underscore, as in :1 or ::, is copied as plain
            // text. Example: "a = :id and b = ':x'" becomes "a = ? and b = ':x'" with names
            // {"ID"}.
            std::size_t end = i + 1;
            std::string name;
            while (end < sql.size() && isNamePart(sql[end])) {
                name += upper(sql[end++]);
            }
            result.names.push_back(std::move(name));
            result.sql += '?';
            i = end;
        } else {
            result.sql += c;
            ++i;
        }
    }
    return result;
}

} // namespace zeruba::fb
