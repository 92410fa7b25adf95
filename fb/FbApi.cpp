/*
 * Sets up process-wide access to the client library's master, utility and dispatcher interfaces,
 * and turns status vectors into DbError values. The first call to master() points FIREBIRD_LOCK at
 * a per-user folder before the library is asked for anything, and util() and provider() both go
 * through master(). Status pairs a library status object with its checking wrapper; check() throws
 * the DbError that errorFromVector builds from its errors, with the library's formatted message.
 * XpbBuilder wraps the utility's parameter-block builder and checks its status after every call,
 * so a failure comes back as a thrown DbError.
 */
#include "fb/FbApi.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zeruba::fb::api {

namespace {

// Uses lstat, so a symbolic link is never accepted, even when it points at a directory; the folder
// must also be owned by the effective user.
bool isPrivateFolder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

bool makePrivateFolder(const std::string& path) {
    // An existing entry is accepted here and checked below, so a folder this user made earlier is
    // reused, while one of another owner, or a link, makes this return false.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    return isPrivateFolder(path);
}

// The same runtime folder the rest of the program uses for its own lock files.
void preparePrivateLockFolder() {
    // A value set outside the program wins; nothing is created then.
    if (std::getenv("FIREBIRD_LOCK") != nullptr) {
        return;
    }
    std::string base;
    // XDG_RUNTIME_DIR is used only when set, non-empty and a directory owned by this user;
    // otherwise the folder goes under /tmp with the effective uid in its name, e.g.
    // /tmp/zeruba-rendo-1000 for uid 1000.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && *runtime != '\0' && isPrivateFolder(runtime)) {
        base = std::string(runtime) + "/zeruba-rendo";
    } else {
        base = "/tmp/zeruba-rendo-" + std::to_string(geteuid());
    }
    const std::string lock = base + "/firebird-lock";
    // A folder of that name that is not ours (or a link) is not used: the engine then
    // keeps its default and reports its own error if that is not writable.
    if (makePrivateFolder(base) && makePrivateFolder(lock)) {
        // The overwrite flag 0 keeps any value that appeared since the check at the top.
        setenv("FIREBIRD_LOCK", lock.c_str(), 0);
    }
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Number of continuation bytes, from the lead byte's high bits: 0xxxxxxx none, 110xxxxx
        // one, 1110xxxx two, 11110xxx three; a stray continuation byte or any other pattern gives
        // -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // The last continuation byte sits at i + extra, so that index must be below the size; a
        // sequence cut off at the end of the text fails.
        if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size())) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Messages may carry object names or values in the attachment's character set;
// anything that is not UTF-8 is shown with those bytes replaced by '?'.
std::string displayable(std::string text) {
    if (isValidUtf8(text)) {
        return text;
    }
    for (char& c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            c = '?';
        }
    }
    return text;
}

DbError errorFromVector(const intptr_t* vector, std::string_view operation, std::string_view details,
                        std::string_view note) {
    std::int32_t statusCode = 0;
    std::vector<std::int32_t> codes;
    // Walk the clusters: every isc_arg_gds carries an error code.
    for (const intptr_t* p = vector; *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        // A string cluster holds a length and a pointer after its kind, so two slots are skipped;
        // every other kind holds one value.
        if (kind == isc_arg_cstring) {
            p += 2;
            continue;
        }
        const intptr_t value = *p++;
        if (kind == isc_arg_gds) {
            codes.push_back(static_cast<std::int32_t>(value));
            // The first error code in the vector becomes the status code; all of them are kept in
            // codes, in order.
            if (statusCode == 0) {
                statusCode = static_cast<std::int32_t>(value);
            }
        }
    }
    const auto sqlCode = static_cast<std::int32_t>(isc_sqlcode(vector));

    // formatStatus reads a status object, not a raw vector, so a scratch status is loaded with the
    // same vector to get the library's message text.
    Status scratch;
    scratch.get()->setErrors(vector);
    std::vector<char> buffer(4096);
    util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()), scratch.get());
    // Trailing line breaks and blanks are trimmed first, so the note lands on its own line right
    // after the message.
    std::string message = displayable(trimmed(buffer.data()));
    if (!note.empty()) {
        message += '\n';
        message += note;
    }
    return DbError(statusCode, sqlCode, std::move(message), std::string(operation), std::string(details),
                   std::move(codes));
}

} // namespace

Firebird::IMaster* master() {
    // A function-local static, so this runs once, on the first call, and the lock folder is in
    // place before the client library is first asked for its master interface.
    static Firebird::IMaster* const instance = [] {
        preparePrivateLockFolder();
        return Firebird::fb_get_master_interface();
    }();
    return instance;
}

Firebird::IUtil* util() {
    static Firebird::IUtil* const instance = master()->getUtilInterface();
    return instance;
}

Firebird::IProvider* provider() {
    // Kept for the life of the process; the client library owns it.
    static Firebird::IProvider* const instance = master()->getDispatcher();
    return instance;
}

// m_status is declared before m_wrapper, so it is initialized first and the wrapper is built
// around a live status object.
Status::Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}

Status::~Status() {
    m_status->dispose();
}

DbError Status::error(std::string_view operation, std::string_view details) const {
    return errorFromVector(m_status->getErrors(), operation, details, {});
}

// Call after each library call that took get(); failed() looks only at the error state, so
// warnings alone never throw.
void Status::check(std::string_view operation, std::string_view details) {
    if (failed()) {
        throw error(operation, details);
    }
}

DbError localError(std::int32_t code, std::string_view operation, std::string_view details, std::string_view note) {
    // A one-code vector (kind, code, terminator); errorFromVector reads that code as the status
    // code and asks the library for the message and SQL code.
    const intptr_t vector[] = {isc_arg_gds, code, isc_arg_end};
    return errorFromVector(vector, operation, details, note);
}

XpbBuilder::XpbBuilder(unsigned kind) {
    // The builder starts empty, with no initial buffer; a failure throws here before m_builder is
    // ever used.
    m_builder = util()->getXpbBuilder(m_status.get(), kind, nullptr, 0);
    m_status.check("XpbBuilder");
}

XpbBuilder::~XpbBuilder() {
    m_builder->dispose();
}

XpbBuilder& XpbBuilder::tag(unsigned char tag) {
    // Each inserter throws on failure and returns *this, so calls chain:
    // XpbBuilder(kind).tag(a).string(b, s).
    m_builder->insertTag(m_status.get(), tag);
    m_status.check("XpbBuilder::tag");
    return *this;
}

XpbBuilder& XpbBuilder::integer(unsigned char tag, int value) {
    m_builder->insertInt(m_status.get(), tag, value);
    m_status.check("XpbBuilder::integer");
    return *this;
}

XpbBuilder& XpbBuilder::string(unsigned char tag, const std::string& value) {
    m_builder->insertString(m_status.get(), tag, value.c_str());
    m_status.check("XpbBuilder::string");
    return *this;
}

const unsigned char* XpbBuilder::buffer() {
    const unsigned char* data = m_builder->getBuffer(m_status.get());
    m_status.check("XpbBuilder::buffer");
    return data;
}

unsigned XpbBuilder::length() {
    const unsigned size = m_builder->getBufferLength(m_status.get());
    m_status.check("XpbBuilder::length");
    return size;
}

} // namespace zeruba::fb::api
