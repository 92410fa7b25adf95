#pragma once

// The server's service manager: the list of attached databases, validation, backup
// and restore. Local ("service_mgr", run by the embedded engine in this process) or
// on a server ("host:service_mgr", host may carry "/port"). Database and backup paths
// are given as the server sees them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zeruba::fb {

struct BackupOptions {
    bool ignoreLimbo = false;      // isc_spb_bkp_ignore_limbo
    bool noGarbageCollect = false; // isc_spb_bkp_no_garbage_collect
    bool nonTransportable = false; // isc_spb_bkp_non_transportable
};

struct RestoreOptions {
    int pageBuffers = 0;            // isc_spb_res_buffers; 0 = the server's default
    int pageSize = 0;               // isc_spb_res_page_size; 0 = as in the backup
    bool replace = false;           // isc_spb_res_replace: overwrite an existing file
    bool create = true;             // isc_spb_res_create
    bool deactivateIndexes = false; // isc_spb_res_deactivate_idx
};

// Receives each output line of a running service as it arrives (keeps a window
// responsive, shows progress).
using ServiceLineHandler = std::function<void(const std::string& line)>;

class ServiceManager {
public:
    ServiceManager();
    // Detaches without throwing.
    ~ServiceManager();
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    // Empty host: the local service manager of the embedded engine.
    void setHost(std::string host);
    const std::string& host() const;
    void setLogin(std::string userName, std::string password);
    // "service_mgr" or "host:service_mgr".
    std::string serviceName() const;

    // Throws DbError; std::logic_error when already attached.
    void attach();
    void detach();
    bool isAttached() const;

    // Paths of the databases the server has attached (the embedded engine reports only
    // this process's own attachments).
    std::vector<std::string> attachedDatabases();
    // Full validation (isc_action_svc_repair with validate and full); the output lines.
    // The server refuses while any other attachment to the file exists.
    // With ignoreChecksums, page checksum errors are not reported (isc_spb_rpr_ignore_checksum).
    // With readOnly, the validation writes nothing into the file (isc_spb_rpr_check_db):
    // without it the engine updates the page bookkeeping it validates, and on a damaged
    // page inventory it extends the file without end.
    std::vector<std::string> validate(const std::string& database, const ServiceLineHandler& onLine = {},
                                      bool ignoreChecksums = false, bool readOnly = false);
    // Verbose backup; the output lines.
    std::vector<std::string> backup(const std::string& database, const std::string& backupFile,
                                    const BackupOptions& options = {}, const ServiceLineHandler& onLine = {});
    // Verbose restore; the output lines.
    std::vector<std::string> restore(const std::string& backupFile, const std::string& database,
                                     const RestoreOptions& options = {}, const ServiceLineHandler& onLine = {});

    struct Impl;

private:
    std::unique_ptr<Impl> m_d;
};

} // namespace zeruba::fb
