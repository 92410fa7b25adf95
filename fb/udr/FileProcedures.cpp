// The server file procedures of the system database, as a UDR module loaded by the
// database server:
//
//   FILEOPERATION(MODE, FILEPATH1, FILEPATH2) RETURNS (WBOOL)  -- FEXIST, FCOPY, FDEL
//   DIRECTORYTEST(MODE, FILEPATH1) RETURNS (WBOOL)             -- DEXIST, MKDIR, RMDIR
//   LONGTOSHORTFILENAME(LONGNAME) RETURNS (SHORTNAME)
//
// Each returns one row. WBOOL is 1 for success (or yes) and 0 otherwise, also for a mode
// it does not serve, for a path outside the data folders of the system database that
// calls it, and for every call of a database that lies in none of the data roots the
// server's administrator listed in /etc/zeruba-rendo/server-files.conf (ServerPaths.h);
// SHORTNAME is then empty. The declarations are in db/schema/server_files.sql.
//
// Written against the engine's plain interfaces: every text parameter is received and
// returned as raw bytes (character set OCTETS), the code page 932 bytes the client
// wrote, and the message layout is taken from the metadata the engine builds.

#include "fb/udr/ServerPaths.h"

#include <firebird/Interface.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Firebird;
using zeruba::fb::udr::FileMode;

constexpr unsigned kCharSetOctets = 1;
constexpr unsigned kPathBytes = 1020;
constexpr unsigned kModeBytes = 40;

// Offsets of the fields of one message, read from the metadata the engine uses.
struct Layout {
    std::vector<unsigned> offsets;
    std::vector<unsigned> nullOffsets;

    void read(ThrowStatusWrapper* status, IMetadataBuilder* builder) {
        IMessageMetadata* metadata = builder->getMetadata(status);
        const unsigned count = metadata->getCount(status);
        offsets.resize(count);
        nullOffsets.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            offsets[i] = metadata->getOffset(status, i);
            nullOffsets[i] = metadata->getNullOffset(status, i);
        }
        metadata->release();
    }

    std::string text(const unsigned char* message, unsigned index) const {
        if (index >= offsets.size() || *reinterpret_cast<const ISC_SHORT*>(message + nullOffsets[index]) != 0) {
            return {};
        }
        ISC_USHORT length = 0;
        std::memcpy(&length, message + offsets[index], sizeof length);
        return std::string(reinterpret_cast<const char*>(message + offsets[index] + sizeof length), length);
    }
    void setInteger(unsigned char* message, unsigned index, ISC_LONG value) const {
        std::memcpy(message + offsets[index], &value, sizeof value);
        *reinterpret_cast<ISC_SHORT*>(message + nullOffsets[index]) = 0;
    }
    void setText(unsigned char* message, unsigned index, const std::string& value) const {
        const auto length = static_cast<ISC_USHORT>(value.size());
        std::memcpy(message + offsets[index], &length, sizeof length);
        std::memcpy(message + offsets[index] + sizeof length, value.data(), value.size());
        *reinterpret_cast<ISC_SHORT*>(message + nullOffsets[index]) = 0;
    }
};

void setOctets(ThrowStatusWrapper* status, IMetadataBuilder* builder, unsigned index, unsigned bytes) {
    builder->setType(status, index, SQL_VARYING);
    builder->setLength(status, index, bytes);
    builder->setCharSet(status, index, kCharSetOctets);
}

// The one row a procedure returns, handed out by the first fetch.
class OneRow : public IExternalResultSetImpl<OneRow, ThrowStatusWrapper> {
public:
    void dispose() override { delete this; }
    FB_BOOLEAN fetch(ThrowStatusWrapper*) override {
        const bool first = !m_fetched;
        m_fetched = true;
        return first ? FB_TRUE : FB_FALSE;
    }

private:
    bool m_fetched = false;
};

// The data roots are read at every call, so that the administrator's changes count at
// once; a list that is missing or not root's own refuses everything.
zeruba::fb::udr::DataFolders foldersOf(IExternalContext* context) {
    const char* name = context->getDatabaseName();
    return zeruba::fb::udr::DataFolders(name != nullptr ? name : "", zeruba::fb::udr::readDataRoots());
}

enum class Kind { FileOperation, DirectoryTest, LongToShort };

class FileProcedure : public IExternalProcedureImpl<FileProcedure, ThrowStatusWrapper> {
public:
    FileProcedure(Kind kind, Layout in, Layout out) : m_kind(kind), m_in(std::move(in)), m_out(std::move(out)) {}

    void dispose() override { delete this; }
    void getCharSet(ThrowStatusWrapper*, IExternalContext*, char*, unsigned) override {}

    IExternalResultSet* open(ThrowStatusWrapper*, IExternalContext* context, void* inMsg, void* outMsg) override {
        const auto* in = static_cast<const unsigned char*>(inMsg);
        auto* out = static_cast<unsigned char*>(outMsg);
        if (m_kind == Kind::LongToShort) {
            const std::optional<std::string> shortName =
                zeruba::fb::udr::shortFileName(foldersOf(context), m_in.text(in, 0));
            m_out.setText(out, 0, shortName && shortName->size() <= kPathBytes ? *shortName : std::string());
        } else {
            const std::optional<FileMode> mode = zeruba::fb::udr::parseFileMode(m_in.text(in, 0));
            const bool served =
                mode && (m_kind == Kind::FileOperation) ==
                            (*mode == FileMode::FExist || *mode == FileMode::FCopy || *mode == FileMode::FDel);
            const bool done = served && zeruba::fb::udr::runFileOperation(
                                            foldersOf(context), *mode, m_in.text(in, 1),
                                            m_kind == Kind::FileOperation ? m_in.text(in, 2) : std::string());
            m_out.setInteger(out, 0, done ? 1 : 0);
        }
        return new OneRow;
    }

private:
    Kind m_kind;
    Layout m_in;
    Layout m_out;
};

class FileProcedureFactory : public IUdrProcedureFactoryImpl<FileProcedureFactory, ThrowStatusWrapper> {
public:
    explicit FileProcedureFactory(Kind kind) : m_kind(kind) {}

    // The instances are static.
    void dispose() override {}

    void setup(ThrowStatusWrapper* status, IExternalContext*, IRoutineMetadata*, IMetadataBuilder* in,
               IMetadataBuilder* out) override {
        const unsigned inputs = m_kind == Kind::FileOperation ? 3 : m_kind == Kind::DirectoryTest ? 2 : 1;
        for (unsigned i = 0; i < inputs; ++i) {
            setOctets(status, in, i, i == 0 && m_kind != Kind::LongToShort ? kModeBytes : kPathBytes);
        }
        if (m_kind == Kind::LongToShort) {
            setOctets(status, out, 0, kPathBytes);
        } else {
            out->setType(status, 0, SQL_LONG);
            out->setLength(status, 0, sizeof(ISC_LONG));
            out->setScale(status, 0, 0);
        }
        Layout inLayout;
        Layout outLayout;
        inLayout.read(status, in);
        outLayout.read(status, out);
        // The engine sets routines up from several attachments at once.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_in = std::move(inLayout);
        m_out = std::move(outLayout);
    }

    IExternalProcedure* newItem(ThrowStatusWrapper*, IExternalContext*, IRoutineMetadata*) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return new FileProcedure(m_kind, m_in, m_out);
    }

private:
    Kind m_kind;
    std::mutex m_mutex;
    Layout m_in;
    Layout m_out;
};

FileProcedureFactory fileOperationFactory(Kind::FileOperation);
FileProcedureFactory directoryTestFactory(Kind::DirectoryTest);
FileProcedureFactory longToShortFactory(Kind::LongToShort);

// Tells the engine, through its flag, when the module is unloaded before it was
// asked to be.
class UnloadDetector {
public:
    explicit UnloadDetector(FB_BOOLEAN* theirFlag) : m_theirFlag(theirFlag) {}
    ~UnloadDetector() {
        if (!m_myFlag) {
            *m_theirFlag = FB_TRUE;
        }
    }
    FB_BOOLEAN* flag() { return &m_myFlag; }

private:
    FB_BOOLEAN m_myFlag = FB_FALSE;
    FB_BOOLEAN* m_theirFlag;
};

} // namespace

extern "C" __attribute__((visibility("default"))) FB_BOOLEAN*
firebird_udr_plugin(IStatus* status, FB_BOOLEAN* theirUnloadFlag, IUdrPlugin* udrPlugin) {
    CheckStatusWrapper wrapper(status);
    udrPlugin->registerProcedure(&wrapper, "fileoperation", &fileOperationFactory);
    udrPlugin->registerProcedure(&wrapper, "directorytest", &directoryTestFactory);
    udrPlugin->registerProcedure(&wrapper, "longtoshortfilename", &longToShortFactory);
    static UnloadDetector detector(theirUnloadFlag);
    return detector.flag();
}
