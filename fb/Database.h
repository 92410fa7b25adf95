#pragma once

// One attachment to a Firebird database: a local file (opened by the embedded engine)
// or "host:path" / "host/port:path" through a server. Every attachment is made in
// SQL dialect 3 with the character set SJIS_0208, so that text bytes pass between the
// program and the database unchanged and this layer converts them as code page 932.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::fb {

class Database {
public:
    static constexpr const char* kCharacterSet = "SJIS_0208";
    static constexpr int kDialect = 3;
    static constexpr int kDefaultPageSize = 16384;

    Database();
    // Detaches (rolling back open transactions) without throwing.
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The attachment string: "host:path" for a server, a plain path for a local file.
    static std::string makeName(std::string_view host, std::string_view path);

    void setName(std::string name);
    const std::string& name() const;

    // Sets the three parameter lines user_name=, password= and lc_ctype=SJIS_0208.
    void setLogin(std::string userName, std::string password);
    // Removes the parameter lines (an empty parameter list tells that nothing is open).
    void clearParams();
    bool hasParams() const;
    const std::string& userName() const;
    // The parameter lines in order; the password is shown as "password=*****" whatever
    // its length, so the list may be logged or displayed.
    std::vector<std::string> paramLines() const;

    // Throws DbError on failure; std::logic_error when already attached.
    void attach();
    // Creates the database file (default character set SJIS_0208) and stays attached.
    void create(int pageSize = kDefaultPageSize);
    // Rolls back this attachment's open transactions, releases its statements, detaches.
    // Does nothing when not attached. On failure the attachment is released anyway and
    // the DbError is thrown.
    void detach();
    // Deletes the database file; the database must be attached. Afterwards not attached.
    void drop();
    bool isAttached() const;

    // Opaque state, defined inside the layer.
    struct Impl;

private:
    friend class Transaction;
    friend class Command;
    friend class Field;
    std::unique_ptr<Impl> m_d;
};

} // namespace zeruba::fb
