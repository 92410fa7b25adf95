/*
 * Provides the helpers shared by the demo tests: running the zeruba-demo binary with a timer, one
 * installation per test process that is created on first use, the paths derived from that
 * installation, a database attachment for queries, and a fingerprint of a folder tree.
 * InstalledDemo's path methods build on each other: dataRoot reads AppInfo.ini, settingsFile adds
 * the application's .ini name, dataDir reads SYSDIR from that file, and the folder and database
 * paths extend dataDir. OpenDatabase attaches and starts its transaction on construction, and
 * rolls back before detaching on destruction.
 */
#include "DemoTestSupport.h"

#include "config/AppInfo.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "tools/demo/DemoData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace zeruba::tools::demo::test {

namespace fs = std::filesystem;

DemoRun runDemo(const std::vector<std::string>& args) {
    // The clock starts before the process is launched, so seconds covers process start-up as well
    // as the run.
    const auto start = std::chrono::steady_clock::now();
    DemoRun run;
    run.process = zeruba::test::runProcess(zeruba::test::binDir() + "/zeruba-demo", args, {}, 240);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// m_folder is built from m_temp's path, so m_temp must be declared first, because members are
// initialised in declaration order.
InstalledDemo::InstalledDemo() : m_folder(m_temp.path() + "/appdata") {
    m_run = runDemo({m_folder});
    // The time of one complete run, for the record (no limit is checked).
    std::printf("[ timing   ] zeruba-demo created the installation in %.2f s\n", m_run.seconds);
    // A constructor that throws leaves the function-local static in get() uninitialised, so the
    // next call to get() tries the installation again.
    if (m_run.process.exitCode != 0) {
        throw std::runtime_error("zeruba-demo failed (" + std::to_string(m_run.process.exitCode) +
                                 "): " + m_run.process.err);
    }
}

const InstalledDemo& InstalledDemo::get() {
    static const InstalledDemo installation;
    return installation;
}

std::string InstalledDemo::dataRoot() const {
    config::TAppInfoRec profile;
    if (config::ReadAppInfoFile(platform::joinPath(m_folder, install::kAppInfoFile), profile) !=
        config::AppInfoResult::Read) {
        throw std::runtime_error("AppInfo.ini of the demo installation cannot be read");
    }
    return platform::withoutTrailingSeparator(
        platform::joinPath(m_folder, platform::toLocalPath(profile.ZaimuHomeDir)));
}

std::string InstalledDemo::settingsFile() const {
    config::TAppInfoRec profile;
    // The result is not checked here, but dataRoot() reads the same file again and throws if it
    // cannot be read.
    config::ReadAppInfoFile(platform::joinPath(m_folder, install::kAppInfoFile), profile);
    return platform::joinPath(dataRoot(), profile.ZaimuAppName + ".ini");
}

std::string InstalledDemo::dataDir() const {
    return platform::ProfileFile(settingsFile()).readString("LOCAL", "SYSDIR");
}

std::string InstalledDemo::systemDatabase() const {
    return platform::joinPath(dataDir(), install::kSystemDatabaseFile);
}

std::string InstalledDemo::dataFolder(int dataListRec) const {
    return platform::joinPath(dataDir(), folderName(dataListRec));
}

std::string InstalledDemo::dataDatabase(int dataListRec) const {
    return platform::joinPath(dataFolder(dataListRec), install::kDataDatabaseFile);
}

OpenDatabase::OpenDatabase(const std::string& file) {
    m_database.setName(file);
    m_database.setLogin(install::kDatabaseUser, install::kDatabasePassword);
    m_database.attach();
    m_transaction.start();
}

OpenDatabase::~OpenDatabase() {
    // Rolling back first means nothing a test writes is kept. Both steps keep exceptions inside
    // the destructor, and a failed detach is reported as a test failure.
    m_transaction.rollbackNoThrow();
    try {
        m_database.detach();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "detach failed: " << e.what();
    }
}

void OpenDatabase::forEach(const std::string& sql, const std::function<void(const fb::Query&)>& row,
                           const std::map<std::string, std::string>& params) {
    fb::Query query(m_database, m_transaction);
    query.add(sql);
    for (const auto& [name, value] : params) {
        query.setString(name, value);
    }
    for (query.open(); !query.atEnd(); query.next()) {
        row(query);
    }
}

int OpenDatabase::integer(const std::string& sql) {
    // The value stays -1 if the query returns no rows; if it returns several, the first column of
    // the last row wins.
    int n = -1;
    forEach(sql, [&n](const fb::Query& q) { n = q.field(0).asInt(); });
    return n;
}

bool OpenDatabase::hasColumn(const std::string& table, const std::string& column) {
    int n = 0;
    forEach("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:T AND RDB$FIELD_NAME=:F",
            [&n](const fb::Query& q) { n = q.field(0).asInt(); }, {{"T", table}, {"F", column}});
    return n > 0;
}

std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    const auto describe = [](const fs::path& p) {
        // lstat describes a link itself, not its target. If lstat fails, the zeroed st gives an
        // all-zero description.
        struct stat st {};
        lstat(p.c_str(), &st);
        std::string d = std::to_string(st.st_mode) + ":" + std::to_string(st.st_size) + ":" +
                        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        // The content hash catches a rewrite that leaves the size and timestamp unchanged.
        if (S_ISREG(st.st_mode)) {
            d += ":" + std::to_string(std::hash<std::string>{}(zeruba::test::readFile(p.string())));
        }
        return d;
    };
    // The folder is recorded under "." so that a change to its own entry counts too. Keys are
    // relative paths, so two snapshots of the same tree compare equal as maps.
    files["."] = describe(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files[fs::relative(entry.path(), folder).string()] = describe(entry.path());
    }
    return files;
}

} // namespace zeruba::tools::demo::test
