#pragma once

// Shared by the demo installation tests: running the real zeruba-demo, the installation
// it made once per test process, and reading its databases through the access layer.

#include "fb/Database.h"
#include "fb/Query.h"
#include "fb/Transaction.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zeruba::tools::demo::test {

struct DemoRun {
    zeruba::test::ProcessResult process;
    double seconds = 0;
};

// Runs bin/zeruba-demo with the arguments.
DemoRun runDemo(const std::vector<std::string>& args);

// The installation made by one run of zeruba-demo into a fresh folder, shared by the
// tests of a process. Paths are found the way the program finds them: the home folder
// from AppInfo.ini, the system data folder from the server settings file.
class InstalledDemo {
public:
    static const InstalledDemo& get();

    const std::string& folder() const { return m_folder; }
    const DemoRun& run() const { return m_run; }
    std::string dataRoot() const;
    std::string settingsFile() const;
    std::string dataDir() const; // LOCAL/SYSDIR of the server settings file
    std::string systemDatabase() const;
    std::string dataFolder(int dataListRec) const;
    std::string dataDatabase(int dataListRec) const;

private:
    InstalledDemo();
    zeruba::test::TempDir m_temp;
    std::string m_folder;
    DemoRun m_run;
};

// A database attached (embedded) for reading, with an active transaction that is rolled
// back at the end, so a test leaves the installation as it found it.
class OpenDatabase {
public:
    explicit OpenDatabase(const std::string& file);
    ~OpenDatabase();
    OpenDatabase(const OpenDatabase&) = delete;
    OpenDatabase& operator=(const OpenDatabase&) = delete;

    fb::Database& database() { return m_database; }
    fb::Transaction& transaction() { return m_transaction; }

    // Runs a query (with string/int parameters) and calls `row` for each row.
    void forEach(const std::string& sql, const std::function<void(const fb::Query&)>& row,
                 const std::map<std::string, std::string>& params = {});
    // The first column of the last row as an integer (-1 without rows).
    int integer(const std::string& sql);
    bool hasColumn(const std::string& table, const std::string& column);

private:
    fb::Database m_database;
    fb::Transaction m_transaction{m_database};
};

// Every file below a folder with its size, mode and content, to see that a run changed nothing.
std::map<std::string, std::string> snapshot(const std::string& folder);

} // namespace zeruba::tools::demo::test
