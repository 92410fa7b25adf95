/*
 * Runs server service-manager actions through one service handle kept in Impl, along with the host
 * and login. attach() connects to the name from serviceName(). validate, backup and restore each
 * build a start parameter block and pass it to Impl::run, which starts the action and then polls
 * the service for output one line at a time. attachedDatabases() makes a single info query and
 * walks the tagged items of the reply. When detach fails, detach() and the destructor release the
 * handle instead.
 */
#include "fb/ServiceManager.h"

#include "fb/FbApi.h"

#include <stdexcept>

namespace zeruba::fb {

namespace {

// Reads a little-endian value, starting from the highest byte. For example, p = {0x34, 0x12} with
// bytes 2 gives 0x1234 = 4660.
unsigned readUnsigned(const unsigned char* p, int bytes) {
    unsigned value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | p[i];
    }
    return value;
}

// Info buffers are addressed with 16-bit lengths: 65536 would be read as 0.
constexpr unsigned kResponseSize = 32767;

} // namespace

// service is null exactly while detached. The credentials are used only by attach().
struct ServiceManager::Impl {
    std::string host;
    std::string userName;
    std::string password;
    Firebird::IService* service = nullptr;

    // The operation name starts the message, so the caller can tell which call was refused.
    void requireAttached(const char* operation) const {
        if (service == nullptr) {
            throw std::logic_error(std::string(operation) + ": service manager not attached");
        }
    }

    // The reply is written into response in place, up to its current size. A failed status is
    // passed to status.check together with the operation and details.
    void query(const unsigned char* items, unsigned itemCount, std::vector<unsigned char>& response,
               const char* operation, const std::string& details) {
        api::Status status;
        service->query(status.get(), 0, nullptr, itemCount, items, static_cast<unsigned>(response.size()),
                       response.data());
        status.check(operation, details);
    }

    // Starts an action and collects its output until the service says it has no more.
    std::vector<std::string> run(api::XpbBuilder& spb, const char* operation, const std::string& details,
                                 const ServiceLineHandler& onLine) {
        // Checked before start(), so calling an action while detached never reaches the service.
        requireAttached(operation);
        api::Status status;
        service->start(status.get(), spb.length(), spb.buffer());
        status.check(operation, details);
        std::vector<std::string> lines;
        // One reply buffer is reused for every poll.
        std::vector<unsigned char> response(kResponseSize);
        static constexpr unsigned char kItems[] = {isc_info_svc_line};
        // Each poll asks only for isc_info_svc_line. The reply is the tag, a 2-byte length, then
        // the text. For example, {isc_info_svc_line, 5, 0, 'h','e','l','l','o'} yields "hello". A
        // reply without that tag, or with length 0, ends the loop.
        for (;;) {
            query(kItems, sizeof kItems, response, operation, details);
            const unsigned char* p = response.data();
            if (*p != isc_info_svc_line) {
                break;
            }
            const unsigned length = readUnsigned(p + 1, 2);
            if (length == 0) {
                break;
            }
            std::string line(reinterpret_cast<const char*>(p + 3), length);
            // Each line goes to the handler first, while it arrives, and is then kept for the
            // returned list.
            if (onLine) {
                onLine(line);
            }
            lines.push_back(std::move(line));
        }
        return lines;
    }
};

// Impl is always created here, so every member may dereference m_d.
ServiceManager::ServiceManager() : m_d(std::make_unique<Impl>()) {}

// A successful detach disposes of the handle. A failed one is followed by release(), and nothing
// is thrown from here.
ServiceManager::~ServiceManager() {
    if (m_d->service != nullptr) {
        api::Status status;
        m_d->service->detach(status.get());
        if (status.failed()) {
            m_d->service->release();
        }
    }
}

void ServiceManager::setHost(std::string host) {
    m_d->host = std::move(host);
}

const std::string& ServiceManager::host() const {
    return m_d->host;
}

void ServiceManager::setLogin(std::string userName, std::string password) {
    m_d->userName = std::move(userName);
    m_d->password = std::move(password);
}

// For example, host "server/3051" gives "server/3051:service_mgr".
std::string ServiceManager::serviceName() const {
    return m_d->host.empty() ? std::string("service_mgr") : m_d->host + ":service_mgr";
}

// The handle is stored only after status.check passes, so a failed attach leaves the manager
// detached and attach() can be tried again.
void ServiceManager::attach() {
    if (m_d->service != nullptr) {
        throw std::logic_error("service manager already attached");
    }
    api::XpbBuilder spb(Firebird::IXpbBuilder::SPB_ATTACH);
    spb.string(isc_spb_user_name, m_d->userName);
    spb.string(isc_spb_password, m_d->password);
    const std::string name = serviceName();
    api::Status status;
    Firebird::IService* service =
        api::provider()->attachServiceManager(status.get(), name.c_str(), spb.length(), spb.buffer());
    status.check("ServiceManager::attach", name);
    m_d->service = service;
}

// When detach fails, the handle is still released and cleared before the error is thrown. The
// manager ends up detached either way.
void ServiceManager::detach() {
    if (m_d->service == nullptr) {
        return;
    }
    api::Status status;
    m_d->service->detach(status.get());
    if (status.failed()) {
        m_d->service->release();
        m_d->service = nullptr;
        throw status.error("ServiceManager::detach", serviceName());
    }
    m_d->service = nullptr;
}

bool ServiceManager::isAttached() const {
    return m_d->service != nullptr;
}

// The reply is the isc_info_svc_svr_db_info tag followed by items. Counts carry a 4-byte value,
// and each database name carries a 2-byte length and its text. Parsing stops at an end marker or
// at the end of the buffer. Any other tag throws DbError.
std::vector<std::string> ServiceManager::attachedDatabases() {
    m_d->requireAttached("ServiceManager::attachedDatabases");
    static constexpr unsigned char kItems[] = {isc_info_svc_svr_db_info};
    std::vector<unsigned char> response(kResponseSize);
    m_d->query(kItems, sizeof kItems, response, "ServiceManager::attachedDatabases", serviceName());
    std::vector<std::string> names;
    const unsigned char* p = response.data();
    const unsigned char* end = p + response.size();
    // If the reply does not start with the requested tag, the result is an empty list.
    if (*p++ != isc_info_svc_svr_db_info) {
        return names;
    }
    while (p < end && *p != isc_info_flag_end && *p != isc_info_end) {
        const unsigned char tag = *p++;
        if (tag == isc_spb_num_att || tag == isc_spb_num_db) {
            p += 4;
        } else if (tag == isc_spb_dbname) {
            const unsigned length = readUnsigned(p, 2);
            names.emplace_back(reinterpret_cast<const char*>(p + 2), length);
            p += 2 + length;
        } else {
            throw DbError(0, 0, "unexpected item " + std::to_string(tag) + " in the attached database list",
                          "ServiceManager::attachedDatabases", serviceName());
        }
    }
    return names;
}

// Validate and full are always set. For example, ignoreChecksums true with readOnly false gives
// validate_db | full | ignore_checksum.
std::vector<std::string> ServiceManager::validate(const std::string& database, const ServiceLineHandler& onLine,
                                                  bool ignoreChecksums, bool readOnly) {
    api::XpbBuilder spb(Firebird::IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_repair);
    spb.string(isc_spb_dbname, database);
    spb.integer(isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full |
                                     (ignoreChecksums ? isc_spb_rpr_ignore_checksum : 0) |
                                     (readOnly ? isc_spb_rpr_check_db : 0));
    return m_d->run(spb, "ServiceManager::validate", database, onLine);
}

// isc_spb_verbose makes the service report progress lines, which run() collects and returns.
std::vector<std::string> ServiceManager::backup(const std::string& database, const std::string& backupFile,
                                                const BackupOptions& options, const ServiceLineHandler& onLine) {
    int flags = 0;
    flags |= options.ignoreLimbo ? isc_spb_bkp_ignore_limbo : 0;
    flags |= options.noGarbageCollect ? isc_spb_bkp_no_garbage_collect : 0;
    flags |= options.nonTransportable ? isc_spb_bkp_non_transportable : 0;
    api::XpbBuilder spb(Firebird::IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_backup);
    spb.string(isc_spb_dbname, database);
    spb.string(isc_spb_bkp_file, backupFile);
    spb.integer(isc_spb_options, flags);
    spb.tag(isc_spb_verbose);
    return m_d->run(spb, "ServiceManager::backup", database, onLine);
}

std::vector<std::string> ServiceManager::restore(const std::string& backupFile, const std::string& database,
                                                 const RestoreOptions& options, const ServiceLineHandler& onLine) {
    int flags = 0;
    flags |= options.replace ? isc_spb_res_replace : 0;
    flags |= options.create ? isc_spb_res_create : 0;
    flags |= options.deactivateIndexes ? isc_spb_res_deactivate_idx : 0;
    api::XpbBuilder spb(Firebird::IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_restore);
    spb.string(isc_spb_bkp_file, backupFile);
    spb.string(isc_spb_dbname, database);
    // Buffers and page size are sent only when positive. A value of 0 leaves the choice to the
    // server or to the backup.
    if (options.pageBuffers > 0) {
        spb.integer(isc_spb_res_buffers, options.pageBuffers);
    }
    if (options.pageSize > 0) {
        spb.integer(isc_spb_res_page_size, options.pageSize);
    }
    spb.integer(isc_spb_options, flags);
    spb.tag(isc_spb_verbose);
    return m_d->run(spb, "ServiceManager::restore", database, onLine);
}

} // namespace zeruba::fb
