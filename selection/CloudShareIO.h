#pragma once

// The cloud line of a data set (ACCDEF1.CLOUD_LINE, from data version 11.0.1 on): above
// 0 when the data takes part in cloud sharing. The object has its own transaction on
// the data database (read committed, record versions, no wait) and its own statements;
// it attaches the data of a folder when the data database is not attached, and detaches
// it again afterwards.

#include "fb/Query.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <cstdint>
#include <string>

namespace zeruba::db {
class TDM;
}

namespace zeruba::selection {

class TCloudShareIO {
public:
    explicit TCloudShareIO(db::TDM& dm);
    TCloudShareIO(const TCloudShareIO&) = delete;
    TCloudShareIO& operator=(const TCloudShareIO&) = delete;

    // Writes the line (data above 11.0.0 only) and, in stand-alone mode, CLOUD_SHARE of
    // the folder's information file (1 for a line above 0). A failure is rolled back,
    // reported ("クラウドシェアの設定に失敗しました。") and gives false.
    bool SetCloudLine(const std::string& host, const std::string& folder, std::int32_t line);
    bool ClearCloudLine(const std::string& host, const std::string& folder) { return SetCloudLine(host, folder, 0); }
    // The line; 0 for data of 11.0.0 or lower, and after a reported failure
    // ("クラウドシェアの参照に失敗しました。").
    std::int32_t GetCloudLine(const std::string& host, const std::string& folder);

private:
    // Attaches the data of folder unless the data database is attached: true when this
    // call attached it (and must detach it); sets attached to whether it is attached.
    bool attachIfNeeded(const std::string& host, const std::string& folder, bool& attached);
    // ACCVERSION's highest version as one number (major x 65536 + minor 1 x 256 + minor 2).
    std::int64_t dataVersion();

    db::TDM& m_dm;
    fb::Transaction m_transaction;
    fb::Query m_query;
    fb::Statement m_sql;
};

} // namespace zeruba::selection
