#pragma once

// Private to fb/: the only header that includes the client library. Process-wide
// access to the master interface, a status holder, and the translation of a status
// vector into DbError.

#include "fb/DbError.h"

#include <firebird/Interface.h>

#include <string>
#include <string_view>

namespace zeruba::fb::api {

// The master interface. The first call prepares the environment: when FIREBIRD_LOCK
// is not set it is pointed at a private folder of this user (the embedded engine
// needs a writable lock folder; the system one belongs to the server's user).
// FIREBIRD is never touched: the character set definitions live under the system root.
Firebird::IMaster* master();
Firebird::IUtil* util();
// The dispatcher: chooses the embedded engine for a plain path and the network
// client for "host:path".
Firebird::IProvider* provider();

// A status object with its checking wrapper; disposed on destruction.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::CheckStatusWrapper* get() { return &m_wrapper; }
    bool failed() const { return (m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    // Throws DbError when the last call failed.
    void check(std::string_view operation, std::string_view details = {});
    DbError error(std::string_view operation, std::string_view details = {}) const;

private:
    Firebird::IStatus* m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

// A DbError for a status vector the layer builds itself (e.g. a transliteration
// failure found before anything is sent), with the client library's message and SQL
// code for that vector and an optional note appended to the message.
DbError localError(std::int32_t code, std::string_view operation, std::string_view details, std::string_view note);

// Builds a parameter block (DPB, SPB) with the utility's builder and releases it.
class XpbBuilder {
public:
    explicit XpbBuilder(unsigned kind);
    ~XpbBuilder();
    XpbBuilder(const XpbBuilder&) = delete;
    XpbBuilder& operator=(const XpbBuilder&) = delete;

    XpbBuilder& tag(unsigned char tag);
    XpbBuilder& integer(unsigned char tag, int value);
    XpbBuilder& string(unsigned char tag, const std::string& value);
    const unsigned char* buffer();
    unsigned length();

private:
    Status m_status;
    Firebird::IXpbBuilder* m_builder;
};

} // namespace zeruba::fb::api
