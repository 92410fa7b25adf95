/*
 * Manages one Firebird attachment through a private Impl that also tracks the commands and
 * transactions made on it. Attach and create both go through Impl::open, which builds the
 * attachment parameter block. Detach, drop and destruction first release every registered
 * statement and then roll back every registered transaction. The destructor then clears those
 * objects' database pointers, so they see null rather than a destroyed Database.
 */
#include "fb/Database.h"

#include "fb/Internal.h"

#include <stdexcept>

namespace zeruba::fb {

Database::Database() : m_d(std::make_unique<Impl>()) {}

Database::~Database() {
    m_d->detachNoThrow();
    for (Transaction::Impl* transaction : m_d->transactions) {
        transaction->database = nullptr;
    }
    for (Command::Impl* command : m_d->commands) {
        command->database = nullptr;
    }
}

std::string Database::makeName(std::string_view host, std::string_view path) {
    if (host.empty()) {
        return std::string(path);
    }
    std::string name(host);
    name += ':';
    name += path;
    return name;
}

void Database::setName(std::string name) {
    m_d->name = std::move(name);
}

const std::string& Database::name() const {
    return m_d->name;
}

void Database::setLogin(std::string userName, std::string password) {
    m_d->userName = std::move(userName);
    m_d->password = std::move(password);
    m_d->hasParams = true;
}

void Database::clearParams() {
    m_d->userName.clear();
    m_d->password.clear();
    m_d->hasParams = false;
}

bool Database::hasParams() const {
    return m_d->hasParams;
}

const std::string& Database::userName() const {
    return m_d->userName;
}

std::vector<std::string> Database::paramLines() const {
    if (!m_d->hasParams) {
        return {};
    }
    // Empty until setLogin. The password itself never appears, only five stars.
    return {"user_name=" + m_d->userName, "password=*****", std::string("lc_ctype=") + kCharacterSet};
}

// Serves both attach and create. On a failed call the attachment stays null, so a later attach may
// retry with other settings.
void Database::Impl::open(bool create, int pageSize) {
    if (attachment != nullptr) {
        throw std::logic_error("database already attached: " + name);
    }
    if (name.empty()) {
        throw std::logic_error("database name not set");
    }
    api::XpbBuilder dpb(Firebird::IXpbBuilder::DPB);
    dpb.integer(isc_dpb_sql_dialect, kDialect);
    // Without setLogin no user or password is sent; dialect and character set are sent either way.
    if (hasParams) {
        dpb.string(isc_dpb_user_name, userName);
        dpb.string(isc_dpb_password, password);
    }
    dpb.string(isc_dpb_lc_ctype, kCharacterSet);
    // Page size and default character set matter only when creating; attach passes 0, which is
    // never read.
    if (create) {
        dpb.integer(isc_dpb_page_size, pageSize);
        dpb.string(isc_dpb_set_db_charset, kCharacterSet);
    }
    api::Status status;
    if (create) {
        attachment = api::provider()->createDatabase(status.get(), name.c_str(), dpb.length(), dpb.buffer());
    } else {
        attachment = api::provider()->attachDatabase(status.get(), name.c_str(), dpb.length(), dpb.buffer());
    }
    if (status.failed()) {
        attachment = nullptr;
        throw status.error(create ? "Database::create" : "Database::attach", name);
    }
}

void Database::attach() {
    m_d->open(false, 0);
}

void Database::create(int pageSize) {
    m_d->open(true, pageSize);
}

bool Database::isAttached() const {
    return m_d->attachment != nullptr;
}

void Database::Impl::releaseDependents() noexcept {
    for (Command::Impl* command : commands) {
        command->releaseStatement();
    }
    for (Transaction::Impl* transaction : transactions) {
        transaction->rollbackNoThrow();
    }
}

void Database::Impl::detachNoThrow() noexcept {
    if (attachment == nullptr) {
        return;
    }
    releaseDependents();
    api::Status status;
    attachment->detach(status.get());
    // Releases on failure as detach does, but the error is dropped because this runs from the
    // destructor.
    if (status.failed()) {
        attachment->release();
    }
    attachment = nullptr;
}

void Database::detach() {
    if (m_d->attachment == nullptr) {
        return;
    }
    m_d->releaseDependents();
    api::Status status;
    m_d->attachment->detach(status.get());
    if (status.failed()) {
        // The attachment is unusable either way; releasing it keeps the client library
        // from tripping over a dangling handle at exit.
        m_d->attachment->release();
        m_d->attachment = nullptr;
        throw status.error("Database::detach", m_d->name);
    }
    m_d->attachment = nullptr;
}

void Database::drop() {
    if (m_d->attachment == nullptr) {
        throw std::logic_error("database not attached: " + m_d->name);
    }
    m_d->releaseDependents();
    api::Status status;
    // Statements and transactions were already released above, so even a failed drop leaves them
    // closed.
    m_d->attachment->dropDatabase(status.get());
    // A failed drop leaves the attachment intact and usable.
    status.check("Database::drop", m_d->name);
    m_d->attachment = nullptr;
}

} // namespace zeruba::fb
