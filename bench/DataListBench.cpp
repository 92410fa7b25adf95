// bench-datalist: how long the data selection needs to load a large data list and to
// filter it with the wizard's conditions.
//
// A system database built from the installation's schema in a work folder is filled
// with N data list rows (default 10,000: corporations, individuals and medical
// corporations of versions 14 to 16; every fifth row a combined data set with two child
// rows). Then R times (default 5) the data list control loads the list (sorted by data
// name unless another grid column is given) and the wizard's
// conditions filter it. Prints each run and the median against the target: load and
// filter together under 0.5 s.
//
// Exit status 0 when every run succeeded (whether or not the target was met), 1 when a
// run failed, 2 for a usage error.

#include "bench/CommandLine.h"
#include "config/SystemDef.h"
#include "db/SchemaScript.h"
#include "db/TDM.h"
#include "fb/Database.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "platform/Folders.h"
#include "platform/Locale.h"
#include "platform/ScriptedInteraction.h"
#include "selection/DataKensaku.h"
#include "selection/DataSentakuListCtl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace zeruba;

constexpr double kTargetSeconds = 0.5;
constexpr const char* kUser = "VORNE";
constexpr const char* kPassword = "lodrix";

constexpr const char* kUsage =
    "usage: bench-datalist [--rows N] [--repeat R] [--column C] [--work DIR] [--keep]\n"
    "\n"
    "  --rows N     data list rows (default 10000; every fifth has two child rows)\n"
    "  --repeat R   timed loads (default 5; the median is compared with the target)\n"
    "  --column C   the grid column the list is sorted by (0 to 9; default 3: data name; 0: number)\n"
    "  --work DIR   work folder (default: a new folder in the temporary folder)\n"
    "  --keep       keep the work folder made by the benchmark (a given one is always kept)\n"
    "  -h, --help   this text\n";

struct Options {
    int rows = 10000;
    int repeat = 5;
    std::string work;
    bool keep = false;
    int column = 3; // the grid column sorted by: 3 data name
};

// The data selection grid has the columns 0 to 9.
constexpr int kLastGridColumn = 9;
// The most rows the data list is filled with: row numbers count up in an int.
constexpr int kMostRows = std::numeric_limits<int>::max() - 1;

void fill(const std::string& file, int rows) {
    fb::Database database;
    database.setName(file);
    database.setLogin(kUser, kPassword);
    database.attach();
    fb::Transaction transaction(database);
    transaction.start();
    fb::Statement top(database, transaction);
    top.add("INSERT INTO DATALIST(REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,");
    top.add("VER_MAJOR,VER_MINOR1,VER_TEXT,GASSAN,DATACODE,TANTOU)");
    top.add("VALUES(:REC,10000,:ENTTEXT,:SHOUGOU,:PASNAME,:DATATYPE,1,:NENDO,:KISHU,:KIMATU,:VER_MAJOR,:VER_MINOR1,");
    top.add(":VER_TEXT,:GASSAN,:DATACODE,:TANTOU)");
    fb::Statement child(database, transaction);
    child.add("INSERT INTO CHILD_DATALIST(REC,ROWNO,GROUPID,ENTTEXT,SHOUGOU,PASNAME,DATATYPE,VER_MAJOR,GASSAN)");
    child.add("VALUES(:REC,:ROWNO,10000,:ENTTEXT,:SHOUGOU,:PASNAME,1,15,10)");
    for (int rec = 1; rec <= rows; ++rec) {
        const std::string number = std::to_string(rec);
        const int year = 2000 + rec % 25;
        const bool combined = rec % 5 == 0;
        top.setInt("REC", rec);
        top.setString("ENTTEXT", "会社" + number + "　令和" + std::to_string(rec % 7 + 1) + "年度");
        top.setString("SHOUGOU", "株式会社サンプル" + number);
        top.setString("PASNAME", "/srv/data/" + number);
        top.setInt("DATATYPE", 1 + rec % 3);
        top.setInt("NENDO", rec % 40 + 1);
        top.setDate("KISHU", fb::Date::fromYmd(year, 4, 1));
        top.setDate("KIMATU", fb::Date::fromYmd(year + 1, 3, 31));
        top.setInt("VER_MAJOR", 14 + (rec / 3) % 3);
        top.setInt("VER_MINOR1", rec % 4);
        top.setString("VER_TEXT", std::to_string(14 + (rec / 3) % 3) + "." + std::to_string(rec % 4));
        top.setInt("GASSAN", combined ? 1 : 0);
        top.setString("DATACODE", "C" + number);
        top.setInt("TANTOU", rec % 9);
        top.execute();
        for (int rowNo = 1; combined && rowNo <= 2; ++rowNo) {
            child.setInt("REC", rec);
            child.setInt("ROWNO", rowNo);
            child.setString("ENTTEXT", "支店" + std::to_string(rowNo));
            child.setString("SHOUGOU", "株式会社サンプル" + number);
            child.setString("PASNAME", "/srv/data/" + number + "/" + std::to_string(rowNo));
            child.execute();
        }
    }
    transaction.commit();
    database.detach();
}

// CPU seconds of this process (user and system), which the engine's work in this
// process counts into: on a busy machine the wall time also holds the waits for a core.
double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int run(const Options& o) {
    const fs::path work = o.work.empty() ? fs::path(platform::tempDir().empty() ? "/tmp" : platform::tempDir()) /
                                               ("bench-datalist-" + std::to_string(::getpid()))
                                         : fs::path(o.work);
    fs::create_directories(work / "data");
    const std::string file = (work / "data" / db::kSystemDbFileName).string();
    if (fs::exists(file)) {
        throw std::runtime_error(file + " exists already; give an empty work folder");
    }

    auto start = std::chrono::steady_clock::now();
    db::createSchemaDatabase(file, kUser, kPassword, db::SchemaKind::System);
    fill(file, o.rows);
    std::printf("bench-datalist: %d rows (%d child rows) written in %.2f s into %s\n", o.rows, o.rows / 5 * 2,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), file.c_str());

    config::SystemDef.DataDir = (work / "data").string();
    config::SystemDef.LogDir = (work / "log").string();
    config::SystemDef.UserName = kUser;
    config::SystemDef.Password = kPassword;
    config::SystemDef.GroupId = 10000;
    config::SystemMode = 0;
    platform::ScriptedInteraction messages;
    platform::setInteraction(&messages);

    int failed = 0;
    std::vector<double> loads;
    std::vector<double> totals;
    std::vector<double> cpus;
    {
        db::TDM dm;
        if (!dm.fnAccDefConnected("", true)) {
            std::fprintf(stderr, "bench-datalist: the system database could not be attached\n");
            return 1;
        }
        dm.GetSystemDbVersion();
        const selection::TDataKensakuRec wizard =
            selection::EffectiveConditions(selection::TDataKensakuRec{}, selection::WizardLaunchConditions());
        for (int i = 0; i < o.repeat; ++i) {
            selection::TDataSentakuListCtl ctl(dm);
            start = std::chrono::steady_clock::now();
            const double cpuStart = cpuSeconds();
            ctl.Execute(false, selection::SortKindOfColumn(o.column), "", false);
            const double load = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const selection::TDataSentakuRecDispArray shown = selection::FilterDataList(ctl.DataList, wizard);
            const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double cpu = cpuSeconds() - cpuStart;
            std::printf("  run %d: load %.3f s, load and filter %.3f s (CPU %.3f s); %zu rows, %zu child rows, %zu "
                        "shown\n",
                        i + 1, load, total, cpu, ctl.DataList.size(), ctl.ChildList.size(), shown.size());
            cpus.push_back(cpu);
            if (ctl.DataList.size() != static_cast<std::size_t>(o.rows) || !messages.messageTexts().empty()) {
                ++failed;
            }
            loads.push_back(load);
            totals.push_back(total);
        }
    }
    platform::setInteraction(nullptr);
    for (const std::string& m : messages.messageTexts()) {
        std::fprintf(stderr, "bench-datalist: %s\n", m.c_str());
    }
    const double m = median(totals);
    std::printf("median: load %.3f s, load and filter %.3f s, CPU %.3f s (target under %.1f s): %s\n", median(loads), m,
                median(cpus), kTargetSeconds, m < kTargetSeconds ? "met" : "NOT met");
    if (!o.keep && o.work.empty()) {
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }
    return failed == 0 ? 0 : 1;
}

Options readOptions(const bench::CommandLine& line) {
    Options o;
    o.rows = line.number("rows", o.rows, 1, kMostRows);
    o.repeat = line.number("repeat", o.repeat, 1, std::numeric_limits<int>::max());
    o.column = line.number("column", o.column, 0, kLastGridColumn);
    o.work = line.text("work");
    o.keep = line.isSet("keep");
    return o;
}

} // namespace

int main(int argc, char** argv) {
    platform::ensureUtf8Locale();
    bench::CommandLine line({"rows", "repeat", "column", "work"}, {"keep"});
    Options o;
    if (const std::optional<int> end =
            bench::readCommandLine(line, argc, argv, "bench-datalist", kUsage, [&] { o = readOptions(line); })) {
        return *end;
    }
    try {
        return run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-datalist: %s\n", e.what());
        return 1;
    }
}
