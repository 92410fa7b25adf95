/*
 * Reads and writes the cloud line of a data set on the data database, attaching the folder's data
 * for the call when needed. Each public call runs attachIfNeeded, starts the object's one
 * transaction and reads the version with dataVersion. It touches ACCDEF1 row 1 only above that
 * version, then commits, and detaches only what it attached itself. m_query serves both the
 * version read and the line read, so each use clears it first and closes it afterwards.
 */
#include "selection/CloudShareIO.h"

#include "config/SystemDef.h"
#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "db/TDataInfomation.h"

#include <exception>

namespace zeruba::selection {

namespace {

constexpr const char* kLogName = "TComCloudShare.ClearSetting";
constexpr const char* kSetFailed = "クラウドシェアの設定に失敗しました。";
constexpr const char* kGetFailed = "クラウドシェアの参照に失敗しました。";
// Data above 11.0.0 has the cloud line.
constexpr std::int64_t kCloudLineVersion = 11LL * 65536;

} // namespace

TCloudShareIO::TCloudShareIO(db::TDM& dm)
    : m_dm(dm), m_transaction(dm.IBDatabaseDAT, fb::TransactionKind::ReadCommitted),
      m_query(dm.IBDatabaseDAT, m_transaction), m_sql(dm.IBDatabaseDAT, m_transaction) {}

bool TCloudShareIO::attachIfNeeded(const std::string& host, const std::string& folder, bool& attached) {
    if (m_dm.IBDatabaseDAT.isAttached()) {
        // Returning false leaves an attachment made elsewhere in place once the call is over.
        attached = true;
        return false;
    }
    attached = m_dm.fnAccDatConnected(host, folder, false);
    return attached;
}

std::int64_t TCloudShareIO::dataVersion() {
    fb::Query& q = m_query;
    q.clear();
    q.add("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION");
    q.add("ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
    q.open();
    std::int64_t version = 0;
    if (!q.atEnd()) {
        // Packs the newest row as major x 65536 + minor1 x 256 + minor2, so 11.2.3 gives 721411.
        // With ACCVERSION empty the version is 0, and the line is neither written nor read.
        version = static_cast<std::int64_t>(q.field("MAJOR").asInt()) * 65536 + q.field("MINOR1").asInt() * 256 +
                  q.field("MINOR2").asInt();
    }
    q.close();
    return version;
}

bool TCloudShareIO::SetCloudLine(const std::string& host, const std::string& folder, std::int32_t line) {
    bool attached = false;
    const bool attachedHere = attachIfNeeded(host, folder, attached);
    bool done = false;
    if (attached) {
        try {
            m_transaction.start();
            // 11.0.0 packs to exactly 720896 and fails this test; 11.0.1 gives 720897 and passes.
            if (dataVersion() > kCloudLineVersion) {
                fb::Statement& s = m_sql;
                s.clear();
                s.add("UPDATE ACCDEF1 SET CLOUD_LINE=:CLOUD_LINE");
                s.add("WHERE REC=1");
                s.setInt("CLOUD_LINE", line);
                s.execute();
                m_transaction.commit();
                // The information file follows the data once the data holds the line.
                if (config::SystemMode == 0) {
                    db::TDataInfomation info(m_dm);
                    info.PlaceMode = config::SystemMode;
                    info.WriteIniValue(folder, db::kDataInfoSection, false, line > 0 ? "1" : "0", "CLOUD_SHARE");
                }
            } else {
                // Data without the column still ends the transaction and counts as done, so the
                // call gives true.
                m_transaction.commit();
            }
            done = true;
        } catch (const std::exception&) {
            m_transaction.rollbackNoThrow();
            db::reportCurrentException(kLogName, kSetFailed);
        }
    }
    // Detaching also follows a reported failure, so an error does not leave the folder's data
    // attached.
    if (attachedHere) {
        m_dm.AccDatDisconnect(folder, false, false);
    }
    return done;
}

std::int32_t TCloudShareIO::GetCloudLine(const std::string& host, const std::string& folder) {
    bool attached = false;
    const bool attachedHere = attachIfNeeded(host, folder, attached);
    std::int32_t line = 0;
    if (attached) {
        try {
            m_transaction.start();
            if (dataVersion() > kCloudLineVersion) {
                fb::Query& q = m_query;
                q.clear();
                q.add("SELECT CLOUD_LINE FROM ACCDEF1");
                q.add("WHERE REC=1");
                q.open();
                // A missing row 1 reads as 0, the same as no cloud line.
                line = q.atEnd() ? 0 : q.field("CLOUD_LINE").asInt();
                q.close();
            }
            m_transaction.commit();
        } catch (const std::exception&) {
            m_transaction.rollbackNoThrow();
            db::reportCurrentException(kLogName, kGetFailed);
            line = 0;
        }
    }
    if (attachedHere) {
        m_dm.AccDatDisconnect(folder, false, false);
    }
    return line;
}

} // namespace zeruba::selection
