#pragma once

// An unbuffered statement: a select keeps its cursor open and fetches one row per
// next(); the cursor is closed when the transaction ends. Also the plain executor of
// statements without a result.

#include "fb/Command.h"

namespace zeruba::fb {

class Statement final : public Command {
public:
    Statement(Database& database, Transaction& transaction);
};

} // namespace zeruba::fb
