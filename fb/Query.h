#pragma once

// A buffered query: open() fetches every row into memory and closes the cursor, so
// that the rows can be walked while other statements run. The rows stay readable
// after the transaction ends (blob columns need an active transaction to be read).

#include "fb/Command.h"

namespace zeruba::fb {

class Query final : public Command {
public:
    Query(Database& database, Transaction& transaction);
    // Number of rows fetched by the last open.
    int recordCount() const;

    // Unidirectional: open() keeps the cursor and next() fetches one row at a time,
    // keeping none (recordCount() is then 0), as a Statement does; for walking a large
    // result once. The cursor closes with the transaction. Changed only while the query
    // is closed (std::logic_error otherwise).
    void setUnidirectional(bool unidirectional);
    bool unidirectional() const;
};

} // namespace zeruba::fb
