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
};

} // namespace zeruba::fb
