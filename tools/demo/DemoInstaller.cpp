/*
 * Builds a complete demo installation in a folder from the DemoData tables: the two profile files,
 * the server settings file, a system database, and one data database with its information file per
 * company. createInstallation works out the final paths (Layout) and refuses a folder that already
 * holds installation pieces unless forced. It writes everything into a hidden staging folder below
 * the target, while the databases are built in a separate build folder (tmpfs when one is usable)
 * and then moved into the staging tree. Only when every piece is complete does swapIntoPlace move
 * existing pieces into a timestamped backup folder and the staged ones into the target, undoing
 * its own moves if one fails. With the server option it then hands the data folders to the
 * database server's user, declares the server procedures in the system database and writes a
 * client/server SERVER section.
 */
#include "tools/demo/DemoInstaller.h"

#include "config/ServerSettings.h"
#include "config/SystemDef.h"
#include "db/DataPasswordV2.h"
#include "db/SchemaScript.h"
#include "db/TDM.h"
#include "db/TDataInfomation.h"
#include "fb/Currency.h"
#include "fb/Database.h"
#include "fb/Date.h"
#include "fb/DbError.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "fb/udr/ServerPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "text/Cp932.h"
#include "tools/demo/DemoData.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

namespace zeruba::tools::demo {

namespace {

namespace fs = std::filesystem;

// Firebird limits the data list's folder column (VARCHAR(127)) and the operator's last
// folder (VARCHAR(255)); the first is the tighter one.
constexpr int kMaxFolderBytes = 127;
// Mode for a database file that placeFile has to copy across file systems; a plain rename keeps
// whatever mode the file was created with.
constexpr mode_t kDatabaseFileMode = 0660;

// The home folder in local path form with no trailing separator; it serves both as the third
// installation piece and as the step from the installation folder down to dataRoot.
std::string homeRelative() {
    return platform::withoutTrailingSeparator(platform::toLocalPath(install::kHomeDir));
}

// What an installation consists of, relative to the common application data folder.
std::vector<std::string> pieceNames() {
    // existingInstallation and swapIntoPlace both walk this list, so a piece added here is both
    // detected and moved.
    return {install::kAppInfoFile, install::kRegistryFile, homeRelative()};
}

// lstat does not follow links, so a symlink at a piece's place, even a dangling one, counts as
// existing.
bool pathExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The final paths of the installation. Everything written into files and databases
// names these, even while the files are still in the staging folder.
struct Layout {
    // Absolute, lexically normalised and without a trailing separator; the staged() mapping in
    // createInstallation relies on every other path here starting with exactly this text.
    std::string folder;
    std::string dataRoot;
    // The system data folder, "data" below dataRoot; it holds the system database and the company
    // folders, and it is the path written into the data list.
    std::string dataDir;
    // Named after the application with ".ini" and placed directly in dataRoot, beside the data
    // folder.
    std::string settingsFile;
    std::string systemDatabase;

    // Example: rec 3 gives dataDir joined with folderName(3), a four-digit folder such as "0003"
    // as DemoData describes it.
    std::string companyFolder(int rec) const { return platform::joinPath(dataDir, folderName(rec)); }
};

Layout layoutFor(const std::string& folderArgument) {
    if (folderArgument.empty()) {
        throw DemoError("no folder given");
    }
    Layout l;
    // fs::absolute resolves against the current directory without following symlinks, and
    // lexically_normal drops "." and ".." textually. Example: "demo/" run from /home/u becomes
    // "/home/u/demo/", and the trailing separator is then removed.
    l.folder = platform::withoutTrailingSeparator(fs::absolute(fs::path(folderArgument)).lexically_normal().string());
    l.dataRoot = platform::joinPath(l.folder, homeRelative());
    l.dataDir = platform::joinPath(l.dataRoot, "data");
    l.settingsFile = platform::joinPath(l.dataRoot, std::string(install::kAppName) + ".ini");
    l.systemDatabase = platform::joinPath(l.dataDir, install::kSystemDatabaseFile);
    return l;
}

// The folder names go into profile files and databases in code page 932.
void checkFolderTexts(const Layout& l) {
    // Only the folder of the last company in companies() is checked; with fixed-width folder names
    // every company folder has the same length, so this one stands for all of them.
    const std::string longest = l.companyFolder(static_cast<int>(companies().size()));
    if (!text::isCp932Representable(longest)) {
        throw DemoError("the folder name cannot be written in code page 932 (Shift_JIS), as the installation's "
                        "files and databases need: " +
                        l.folder);
    }
    // The width is measured in code page 932 and compared with a byte limit, so a two-byte
    // character counts twice against the 127.
    if (text::cp932Width(longest) > kMaxFolderBytes) {
        throw DemoError("the folder path is too long for the data list, which holds at most " +
                        std::to_string(kMaxFolderBytes) + " bytes per data folder (" + longest + ")");
    }
}

// A folder of this run that is removed with its content when the object ends.
class OwnFolder {
public:
    // mkdtemp replaces the six X's in place with a unique suffix and creates the folder with mode
    // 0700; that is why m_path is taken from the modified pattern afterwards.
    OwnFolder(const std::string& parent, const std::string& prefix) {
        std::string pattern = platform::joinPath(parent, prefix + "XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            throw DemoError("cannot create a folder in " + parent + ": " + std::strerror(errno));
        }
        m_path = pattern;
    }
    // Errors are ignored so that a destructor running during exception unwinding never throws.
    // After a successful swap the staging folder is empty, and after a rolled-back swap it holds
    // the staged pieces again, which this removes.
    ~OwnFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // A copy would remove the same folder twice.
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Every committed transaction of a database with forced writes waits for the disk; the
// schema scripts and the inserts commit often enough to make that seconds per database.
// The databases are therefore built in memory (a tmpfs folder) when one is at hand and
// copied to their folders once complete; otherwise they are built in the staging folder.
std::string buildFolderParent(const std::string& fallback) {
    std::vector<std::string> candidates;
    // The per-user runtime folder is tried first; an unset or empty variable is skipped and only
    // /dev/shm remains.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        candidates.emplace_back(runtime);
    }
    candidates.emplace_back("/dev/shm");
    for (const std::string& dir : candidates) {
        struct statfs fsInfo {};
        // A candidate is used only when it exists, the process may create entries in it, and
        // statfs reports tmpfs. The build folder then sits on another file system, which is why
        // placeFile can fall back to copying.
        if (platform::dirExists(dir) && access(dir.c_str(), W_OK | X_OK) == 0 && statfs(dir.c_str(), &fsInfo) == 0 &&
            fsInfo.f_type == TMPFS_MAGIC) {
            return dir;
        }
    }
    return fallback;
}

fb::Date dayOf(const Ymd& d) {
    return fb::Date::fromYmd(d.year, d.month, d.day);
}

// A Ymd left at its default (year 0) becomes SQL NULL instead of an invalid date.
void setDay(fb::Command& command, std::string_view name, const Ymd& d) {
    if (d.isSet()) {
        command.setDate(name, dayOf(d));
    } else {
        command.setNull(name);
    }
}

fb::Currency amount(const char* text) {
    return fb::Currency::fromText(text);
}

// Example: group 10000 times 10000 plus login code 3 gives 100000003. The SYSDEF, SYSREG,
// OPDEFSISETU and OPLICENSE rows use this combined code, while OPERATOR stores the group and the
// login code in separate columns.
int operatorCode(int loginCode) {
    return install::kGroupId * 10000 + loginCode;
}

// Every database the installer opens, whether local or through the server, uses the installation's
// own database user.
void attach(fb::Database& database, const std::string& file) {
    database.setName(file);
    database.setLogin(install::kDatabaseUser, install::kDatabasePassword);
    database.attach();
}

// ---------------------------------------------------------------------------------------
// System database
// ---------------------------------------------------------------------------------------

// The free rows 1 to DataListCnt of the data list (as the product gives a data place
// its rows), then the companies in their rows.
void addDataList(fb::Database& database, fb::Transaction& transaction, const Layout& l) {
    std::vector<std::string> folders;
    {
        fb::Statement rows(database, transaction);
        // The procedure creates the data list rows for the data folder and returns each row's
        // number and folder. The rows are kept in the order returned, and row rec is then expected
        // at index rec - 1.
        rows.add("SELECT REC, PATHNAME FROM SP_DATALIST_INSERT(0, :PATHTEXT, :MAXCNT)");
        rows.setString("PATHTEXT", l.dataDir);
        rows.setInt("MAXCNT", install::kDataListCount);
        for (rows.open(); !rows.atEnd(); rows.next()) {
            folders.push_back(rows.field("PATHNAME").asText());
        }
    }
    // With any other count the index lookup below could not be trusted; the companies must also
    // number no more than kDataListCount, since rec - 1 indexes this vector.
    if (folders.size() != static_cast<std::size_t>(install::kDataListCount)) {
        throw DemoError("the system database gave " + std::to_string(folders.size()) + " data list rows instead of " +
                        std::to_string(install::kDataListCount));
    }

    fb::Statement update(database, transaction);
    update.add("UPDATE DATALIST SET ENTTEXT=:ENTTEXT, SHOUGOU=:SHOUGOU, DATATYPE=:DATATYPE, CODETYPE=:CODETYPE,");
    update.add(" NENDO=:NENDO, KISHU=:KISHU, KIMATU=:KIMATU, TANTOU=:TANTOU, VER_MAJOR=:VER_MAJOR,");
    update.add(" VER_MINOR1=:VER_MINOR1, VER_MINOR2=:VER_MINOR2, VER_TEXT=:VER_TEXT, DATACODE=:DATACODE");
    // Both keys are needed: REC alone does not pick a row, because the rows belong to the
    // installation's group.
    update.add("WHERE REC=:REC AND GROUPID=:GROUPID");
    for (const DemoCompany& c : companies()) {
        const int rec = dataListRec(c);
        // The data folders are where the data list's own rule puts them.
        if (folders[rec - 1] != l.companyFolder(rec)) {
            throw DemoError("data list row " + std::to_string(rec) + " names " + folders[rec - 1] + ", expected " +
                            l.companyFolder(rec));
        }
        const DataVersion v = versionOf(c.layout);
        update.setString("ENTTEXT", c.listName);
        update.setString("SHOUGOU", c.name);
        update.setInt("DATATYPE", c.dataType);
        update.setInt("CODETYPE", c.codeType);
        update.setInt("NENDO", c.term);
        update.setDate("KISHU", dayOf(c.periodStart));
        update.setDate("KIMATU", dayOf(c.periodEnd));
        update.setInt("TANTOU", c.inCharge);
        update.setInt("VER_MAJOR", v.major);
        update.setInt("VER_MINOR1", v.minor1);
        update.setInt("VER_MINOR2", v.minor2);
        update.setString("VER_TEXT", v.text);
        update.setString("DATACODE", c.code);
        update.setInt("REC", rec);
        update.setInt("GROUPID", install::kGroupId);
        update.execute();
    }
}

// Each statement is prepared once and executed again per operator with new parameters.
void addOperators(fb::Database& database, fb::Transaction& transaction, const Layout& l) {
    fb::Statement insert(database, transaction);
    insert.add("INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, JIMUSHO)");
    insert.add("VALUES (:GROUPID, :OPCODE, :OPNAME, :JOBLEVEL, :JIMUSHO)");
    // The password is stored as the procedure of the installation stores it (salted and
    // iterated hash), never in the clear.
    fb::Statement password(database, transaction);
    password.add("EXECUTE PROCEDURE SP_OPERATOR_SETPASSWORD(:GROUPID, :OPCODE, :PASWORD)");
    fb::Statement settings(database, transaction);
    settings.add("INSERT INTO SYSDEF (OPCODE, DATADIR, SANKAKUPLUS, DICTEKAUTO, DICTORAUTO, RESERVE4)");
    settings.add("VALUES (:OPCODE, :DATADIR, 1, 1, 1, :RESERVE4)");
    fb::Statement key(database, transaction);
    key.add("INSERT INTO SYSREG (OPCODE, SCODE, STYPE, STEXT) VALUES (:OPCODE, :SCODE, :STYPE, :STEXT)");

    for (const DemoOperator& o : operators()) {
        insert.setInt("GROUPID", install::kGroupId);
        insert.setInt("OPCODE", o.loginCode);
        insert.setString("OPNAME", o.name);
        insert.setInt("JOBLEVEL", o.jobLevel);
        insert.setInt("JIMUSHO", o.officeStaff ? 1 : 0);
        insert.execute();
        password.setInt("GROUPID", install::kGroupId);
        password.setInt("OPCODE", o.loginCode);
        password.setString("PASWORD", o.password);
        password.execute();
        // An operator without a settings row still gets its OPERATOR and password rows; only the
        // SYSDEF row and the data place key are skipped.
        if (!o.withSettingsRow) {
            continue;
        }
        settings.setInt("OPCODE", operatorCode(o.loginCode));
        // A lastDataListRec of 0 stores an empty folder; otherwise the full company folder is
        // stored, for example dataDir/0002 for row 2.
        settings.setString("DATADIR", o.lastDataListRec > 0 ? l.companyFolder(o.lastDataListRec) : "");
        settings.setInt("RESERVE4", o.options);
        settings.execute();
        // The data place of the data list: 0, the data folder of this computer.
        key.setInt("OPCODE", operatorCode(o.loginCode));
        key.setString("SCODE", "サーバのデータの場所");
        key.setString("STYPE", "整数");
        key.setString("STEXT", "0");
        key.execute();
    }
    // The group-wide data damage check: on.
    key.setInt("OPCODE", operatorCode(9999));
    // The OPCODE set just above combines login code 9999 with the group (100009999) and names no
    // operator from the table.
    key.setString("SCODE", "データ破損チェック区");
    key.setString("STYPE", "整数");
    key.setString("STEXT", "1");
    key.execute();
}

void addInstallationSettings(fb::Database& database, fb::Transaction& transaction) {
    fb::Statement insert(database, transaction);
    insert.add("INSERT INTO SYSTEMINI (REC, RESERVE1, SSTR) VALUES (:REC, :RESERVE1, :SSTR)");
    const OfficeInfo o = office();
    // Row 10 holds the office as CRLF-separated NAME, JYUSHO and TEL lines.
    insert.setInt("REC", 10);
    insert.setInt("RESERVE1", 0);
    insert.setString("SSTR", std::string("NAME=") + o.name + "\r\nJYUSHO=" + o.address + "\r\nTEL=" + o.phone);
    insert.execute();
    // Row 20: operators' rights are restricted (each operator's own rights apply).
    insert.setInt("REC", 20);
    insert.setInt("RESERVE1", 0);
    insert.setString("SSTR", "");
    insert.execute();
}

void buildSystemDatabase(const std::string& file, const Layout& l) {
    // The schema is created first by its own routine; only then is the database attached for the
    // inserts.
    db::createSchemaDatabase(file, install::kDatabaseUser, install::kDatabasePassword, db::SchemaKind::System);
    fb::Database database;
    attach(database, file);
    {
        // All rows go in under one transaction and one commit, so the cost of forced writes is
        // paid once per database.
        fb::Transaction transaction(database);
        transaction.start();
        addDataList(database, transaction, l);
        addOperators(database, transaction, l);
        addInstallationSettings(database, transaction);
        transaction.commit();
    }
    database.detach();
}

// ---------------------------------------------------------------------------------------
// Data databases
// ---------------------------------------------------------------------------------------

void addBasicSettings(fb::Database& database, fb::Transaction& transaction, const DemoCompany& c) {
    // ACCVERSION holds a single row, REC 1, with the layout's version numbers.
    const DataVersion v = versionOf(c.layout);
    fb::Statement version(database, transaction);
    version.add("INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2) VALUES (1, :MAJOR, :MINOR1, :MINOR2)");
    version.setInt("MAJOR", v.major);
    version.setInt("MINOR1", v.minor1);
    version.setInt("MINOR2", v.minor2);
    version.execute();

    fb::Statement basic(database, transaction);
    basic.add("INSERT INTO ACCDEF1 (REC, GROUPID, ENTTEXT, TANTOU, DATATYPE, CODETYPE, SCODE1, SKANA, SHOUGOU,");
    basic.add(" ZKISHU, NENDO, KISHU, KIMATU, KAISI, SIME, KAISINO, SDAI_HASUU1, SITEN)");
    basic.add("VALUES (1, :GROUPID, :ENTTEXT, :TANTOU, :DATATYPE, :CODETYPE, :SCODE1, :SKANA, :SHOUGOU,");
    // KAISI reuses the :KISHU parameter, so it takes the period start; SIME and KAISINO are fixed
    // values.
    basic.add(" :ZKISHU, :NENDO, :KISHU, :KIMATU, :KISHU, 99, 1, :SDAI_HASUU1, :SITEN)");
    basic.setInt("GROUPID", install::kGroupId);
    basic.setString("ENTTEXT", c.listName);
    basic.setInt("TANTOU", c.inCharge);
    basic.setInt("DATATYPE", c.dataType);
    basic.setInt("CODETYPE", c.codeType);
    basic.setString("SCODE1", c.code);
    basic.setString("SKANA", c.kana);
    basic.setString("SHOUGOU", c.name);
    setDay(basic, "ZKISHU", c.previousPeriodStart);
    basic.setInt("NENDO", c.term);
    basic.setDate("KISHU", dayOf(c.periodStart));
    basic.setDate("KIMATU", dayOf(c.periodEnd));
    basic.setInt("SDAI_HASUU1", c.rounding);
    // SITEN is 1 as soon as the company has at least one branch.
    basic.setInt("SITEN", c.branches.empty() ? 0 : 1);
    basic.execute();
}

void addAccounts(fb::Database& database, fb::Transaction& transaction, const DemoCompany& c) {
    fb::Statement account(database, transaction);
    // USERCODE reuses the :KCODE parameter, so each account's user code equals its account code.
    account.add("INSERT INTO KAMOKUMST (KCODE, KNAME, USERCODE) VALUES (:KCODE, :KNAME, :KCODE)");
    fb::Statement fixedName(database, transaction);
    fixedName.add("INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES (:KNAME, :KCODE)");
    // System accounts get both a KAMOKUMST row and an ACCDEF2 row; the company's own accounts
    // below get only the KAMOKUMST row.
    for (const DemoAccount& a : systemAccounts(c.dataType, c.codeType)) {
        account.setString("KCODE", a.code);
        account.setString("KNAME", a.name);
        account.execute();
        fixedName.setString("KNAME", a.name);
        fixedName.setString("KCODE", a.code);
        fixedName.execute();
    }
    for (const DemoAccount& a : c.accounts) {
        account.setString("KCODE", a.code);
        account.setString("KNAME", a.name);
        account.execute();
    }
}

void addBranchesAndRights(fb::Database& database, fb::Transaction& transaction, const DemoCompany& c) {
    fb::Statement branch(database, transaction);
    branch.add("INSERT INTO SISETUMST (SCODE, SNAME, MB_JIGYOU, SIWAKECOUNT)");
    branch.add("VALUES (:SCODE, :SNAME, :MB_JIGYOU, :SIWAKECOUNT)");
    // The whole company: the blank branch code.
    branch.setString("SCODE", "");
    branch.setString("SNAME", c.name);
    branch.setInt("MB_JIGYOU", 0);
    branch.setInt("SIWAKECOUNT", c.journalCount);
    branch.execute();
    for (const DemoBranch& b : c.branches) {
        branch.setString("SCODE", b.code);
        branch.setString("SNAME", b.name);
        branch.setInt("MB_JIGYOU", b.businessKind);
        branch.setInt("SIWAKECOUNT", b.journalCount);
        branch.execute();
    }

    fb::Statement usual(database, transaction);
    usual.add("INSERT INTO OPDEFSISETU (OPCODE, SCODE) VALUES (:OPCODE, :SCODE)");
    fb::Statement licence(database, transaction);
    licence.add("INSERT INTO OPLICENSE (OPCODE, SCODE) VALUES (:OPCODE, :SCODE)");
    for (const DemoRight& r : c.rights) {
        // Each right produces the same row in both tables, so an operator's usual branch is also a
        // licensed one.
        for (fb::Statement* s : {&usual, &licence}) {
            s->setInt("OPCODE", operatorCode(r.loginCode));
            s->setString("SCODE", r.branch);
            s->execute();
        }
    }
}

// The pointer to an int member lets one helper test either teiritu flag; it returns false for a
// company with no assets.
bool anyAsset(const DemoCompany& c, int DemoAsset::*flag) {
    for (const DemoAsset& a : c.assets) {
        if (a.*flag != 0) {
            return true;
        }
    }
    return false;
}

// The data's settings keys that the program reads when it opens the data (it would
// create them with these defaults otherwise), and the data password in the product's
// text code with the default key and alphabet (AppInfo.ini sets no others).
void addDataSettings(fb::Database& database, fb::Transaction& transaction, const DemoCompany& c) {
    struct Key {
        const char* group;
        const char* name;
        const char* type;
        std::string value;
    };
    // The two depreciation keys are set to "1" exactly when at least one asset sets teiritu250 or
    // teiritu200 respectively, and "0" otherwise.
    std::vector<Key> keys = {
        {"基本設定", "科目コード桁数", "整数", "3"},
        {"基本設定", "補助コード桁数", "整数", "3"},
        {"基本設定", "部門コード桁数", "整数", "0"},
        {"基本設定", "合算データ区分", "整数", "0"},
        {"基本設定", "合算データ数", "整数", "0"},
        {"減価償却設定", "250%定率法で償却する経過措置", "整数", anyAsset(c, &DemoAsset::teiritu250) ? "1" : "0"},
        {"減価償却設定", "200%定率法で償却する経過措置", "整数", anyAsset(c, &DemoAsset::teiritu200) ? "1" : "0"},
    };
    // An empty data password writes no key at all; the empty braces pass the encoder's default
    // options.
    if (*c.dataPassword != '\0') {
        keys.push_back({"基本設定", "データパスワードV2", "文字", db::encodeDataPasswordV2(c.dataPassword, {})});
    }
    fb::Statement insert(database, transaction);
    insert.add("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES (:AGROUP, :ACODE, :ATYPE, :ATEXT)");
    for (const Key& k : keys) {
        insert.setString("AGROUP", k.group);
        insert.setString("ACODE", k.name);
        insert.setString("ATYPE", k.type);
        insert.setString("ATEXT", k.value);
        insert.execute();
    }
}

void addAssets(fb::Database& database, fb::Transaction& transaction, const DemoCompany& c) {
    // The old layout lacks three columns, so the column list and the parameter list both close
    // early; the two conditional strings must stay in step.
    const bool current = c.layout == DataLayout::Current;
    fb::Statement insert(database, transaction);
    insert.add("INSERT INTO KS_SISAN (REC, KANRI, KCODE, GSHOUHOU, MEISYOU, SYUTODATE, TAIYOUYY, SYUTOKIN, KISOKIN,");
    insert.add(" SYOURITU, SYOUKIKANSTR, SYOUKIKANEND, FUTUSYOUKIN, WARISYOUKIN, SYOUKINKEI, MATUMISYOUKIN,");
    insert.add(" ZANKAHOSYOUGAKU, KAITEISYUTOKUKAGAKU, KAITEISYUTOKUKAGAKU_INPUT, ISINPKAITEISYUTOKUKAGAKU");
    insert.add(current ? " , TEIRITU250, TEIRITU200, SYUTOKUKAGAKUCHOSEI)" : ")");
    insert.add("VALUES (:REC, :KANRI, :KCODE, :GSHOUHOU, :MEISYOU, :SYUTODATE, :TAIYOUYY, :SYUTOKIN, :KISOKIN,");
    insert.add(" :SYOURITU, :SYOUKIKANSTR, :SYOUKIKANEND, :FUTUSYOUKIN, :WARISYOUKIN, :SYOUKINKEI, :MATUMISYOUKIN,");
    insert.add(" :ZANKAHOSYOUGAKU, :KAITEISYUTOKUKAGAKU, :KAITEISYUTOKUKAGAKU_INPUT, :ISINPKAITEISYUTOKUKAGAKU");
    insert.add(current ? " , :TEIRITU250, :TEIRITU200, :SYUTOKUKAGAKUCHOSEI)" : ")");
    int rec = 0;
    for (const DemoAsset& a : c.assets) {
        // Current-only values on an old-layout asset would otherwise be dropped silently. This is
        // a std::logic_error rather than a DemoError, and createInstallation wraps it through its
        // std::exception handler.
        if (!current && (a.teiritu250 != 0 || a.teiritu200 != 0 || !amount(a.adjustedPrice).isZero())) {
            throw std::logic_error(std::string("asset ") + a.controlNo + " of " + c.code +
                                   " uses columns the old data layout does not have");
        }
        // REC numbers the assets 1, 2, 3... in table order.
        insert.setInt("REC", ++rec);
        insert.setString("KANRI", a.controlNo);
        insert.setString("KCODE", a.account);
        insert.setInt("GSHOUHOU", a.method);
        insert.setString("MEISYOU", a.name);
        setDay(insert, "SYUTODATE", a.acquired);
        insert.setInt("TAIYOUYY", a.life);
        insert.setCurrency("SYUTOKIN", amount(a.cost));
        insert.setCurrency("KISOKIN", amount(a.base));
        insert.setCurrency("SYOURITU", amount(a.rate));
        insert.setInt("SYOUKIKANSTR", a.firstMonth);
        insert.setInt("SYOUKIKANEND", a.lastMonth);
        insert.setCurrency("FUTUSYOUKIN", amount(a.ordinary));
        insert.setCurrency("WARISYOUKIN", amount(a.additional));
        // Example: ordinary "100000" and additional "25000" give SYOUKINKEI 125000.
        insert.setCurrency("SYOUKINKEI", amount(a.ordinary) + amount(a.additional));
        insert.setCurrency("MATUMISYOUKIN", amount(a.endBalance));
        insert.setCurrency("ZANKAHOSYOUGAKU", amount(a.residualGuarantee));
        insert.setCurrency("KAITEISYUTOKUKAGAKU", amount(a.revisedPrice));
        insert.setCurrency("KAITEISYUTOKUKAGAKU_INPUT", amount(a.revisedPriceEntered));
        insert.setInt("ISINPKAITEISYUTOKUKAGAKU", a.useEnteredRevisedPrice);
        if (current) {
            insert.setInt("TEIRITU250", a.teiritu250);
            insert.setInt("TEIRITU200", a.teiritu200);
            insert.setCurrency("SYUTOKUKAGAKUCHOSEI", amount(a.adjustedPrice));
        }
        insert.execute();
    }
}

void buildDataDatabase(const std::string& file, const DemoCompany& c) {
    db::SchemaOptions options;
    // The optional schema part is created only for the current layout, which matches the extra
    // asset columns written by addAssets.
    options.withOptionalPart = c.layout == DataLayout::Current;
    db::createSchemaDatabase(file, install::kDatabaseUser, install::kDatabasePassword, db::SchemaKind::Data, options);
    fb::Database database;
    attach(database, file);
    {
        fb::Transaction transaction(database);
        transaction.start();
        addBasicSettings(database, transaction, c);
        addAccounts(database, transaction, c);
        addBranchesAndRights(database, transaction, c);
        addDataSettings(database, transaction, c);
        addAssets(database, transaction, c);
        transaction.commit();
    }
    database.detach();
}

// Moves a finished database file from the build folder to its place; across file
// systems it is copied and flushed to disk.
void placeFile(const std::string& from, const std::string& to) {
    platform::makeDirs(platform::parentDir(to));
    std::error_code error;
    // The rename succeeds when the build folder shares a file system with the target; from a tmpfs
    // build folder it fails (EXDEV), and the file is copied instead.
    fs::rename(from, to, error);
    if (!error) {
        return;
    }
    try {
        // The whole database file is read into memory before it is written at its place.
        platform::writeFileAtomically(to, platform::readWholeFile(from), kDatabaseFileMode);
    } catch (const platform::FileWriteError& e) {
        throw DemoError(e.what());
    }
    // Failing to remove the source is ignored, because the build folder is removed as a whole when
    // its OwnFolder ends.
    fs::remove(from, error);
}

// ---------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------

void writeProfile(const std::string& file, std::span<const ProfileEntry> entries) {
    platform::ProfileFile profile(file);
    // Deferred writes collect all entries in table order, so the file is written once, by flush.
    profile.setDeferredWrites(true);
    for (const ProfileEntry& e : entries) {
        profile.writeString(e.section, e.key, e.value);
    }
    profile.flush();
}

// The description of a data set as the information file beside its database holds it
// after the product released the data: free, not taken out.
db::TDataInfomationRec dataInfoRecord(const DemoCompany& c) {
    const DataVersion v = versionOf(c.layout);
    // Example: 40 journals for the whole company plus branches with 10 and 5 give 55, stored as
    // both SIWAKE and TOTALSIWAKE.
    int journals = c.journalCount;
    for (const DemoBranch& b : c.branches) {
        journals += b.journalCount;
    }
    db::TDataInfomationRec rec;
    rec.DATALISTNAME = c.listName;
    rec.CODE = c.code;
    rec.DATAKBN = c.dataType;
    rec.CODEKBN = c.codeType;
    rec.SHOUGOU = c.name;
    rec.KANA = c.kana;
    rec.NENDO = c.term;
    // Dates take the "yyyy/mm/dd" form of Ymd::text.
    rec.KISHU = c.periodStart.text();
    rec.KIMATU = c.periodEnd.text();
    rec.TANTO = c.inCharge;
    rec.SITEN = c.branches.empty() ? 0 : 1;
    rec.SITENCNT = static_cast<std::int32_t>(c.branches.size());
    rec.SIWAKE = journals;
    rec.TOTALSIWAKE = journals;
    rec.VERSION1[0] = v.major;
    rec.VERSION1[1] = v.minor1;
    rec.VERSION1[2] = v.minor2;
    rec.VERSION2 = v.text;
    return rec;
}

// The server settings file as the program's initial settings create it, for this
// installation's system data folder.
void writeServerSettingsFile(const std::string& file, const Layout& l) {
    // WriteServerSettings works on the global configuration, so the globals are saved here and
    // restored before the result is checked.
    const config::TSystemDef savedDef = config::SystemDef;
    const std::uint8_t savedMode = config::SystemMode;
    // Mode 0 with an empty host name is the local form; writeServerSection later writes mode 1
    // with a host.
    config::SystemMode = 0;
    config::SystemDef.SettingsFile = file;
    config::SystemDef.DataDir = l.dataDir;
    config::SystemDef.HostName.clear();
    config::SystemDef.GoGlobal = false;
    config::SystemDef.GroupMode = false;
    config::SystemDef.UserName = install::kDatabaseUser;
    config::SystemDef.Password = install::kDatabasePassword;
    const bool written = config::WriteServerSettings(config::SettingsWriteForm::Create);
    config::SystemDef = savedDef;
    config::SystemMode = savedMode;
    if (!written) {
        throw DemoError("cannot write the server settings file " + file);
    }
}

// ---------------------------------------------------------------------------------------
// Moving the finished installation into place
// ---------------------------------------------------------------------------------------

// Renames without replacing anything that appeared at the target meanwhile.
void moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (!platform::makeDirs(platform::parentDir(to))) {
        throw DemoError("cannot create the folder " + platform::parentDir(to));
    }
    // RENAME_NOREPLACE fails with EEXIST rather than overwriting, so something that appeared at
    // the target after the existence check is kept.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    const int error = errno;
    // EINVAL means the file system has no no-replace rename; the fallback checks for the target
    // and then uses a plain rename.
    if (error == EINVAL && !pathExists(to) && std::rename(from.c_str(), to.c_str()) == 0) {
        return; // a file system without the no-replace rename
    }
    // After the fallback the error reported is that of the plain rename; otherwise it is the
    // original one.
    throw DemoError("cannot move " + from + " to " + to + ": " + std::strerror(error == EINVAL ? errno : error));
}

std::string backupFolderFor(const std::string& folder) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // The name is "zeruba-demo-replaced-" followed by the local date and time as YYYYMMDD-HHMMSS.
    const std::string base = platform::joinPath(folder, std::string("zeruba-demo-replaced-") + stamp);
    for (int n = 1;; ++n) {
        const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        // mkdir both tests and creates, so two runs within the same second get "-2", "-3" and so
        // on instead of sharing one folder; any error other than EEXIST stops the search.
        if (mkdir(candidate.c_str(), 0700) == 0) {
            return candidate;
        }
        if (errno != EEXIST) {
            throw DemoError("cannot create " + candidate + ": " + std::strerror(errno));
        }
    }
}

// Removes a folder tree only as far as it holds nothing but folders.
void removeEmptyFolders(const std::string& dir) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        // Symlinks to folders are not followed, so nothing outside the tree is touched.
        if (entry.is_directory(error) && !entry.is_symlink(error)) {
            removeEmptyFolders(entry.path().string());
        }
    }
    // fs::remove only removes an empty folder, so any file left in the tree keeps it and every
    // folder above it.
    fs::remove(dir, error); // fails, as it should, when something is left
}

std::string swapIntoPlace(const Layout& l, const std::string& staging, const std::vector<std::string>& existing) {
    // Each completed move is recorded as (source, target) in order, so a failure can undo exactly
    // those moves, last first.
    std::vector<std::pair<std::string, std::string>> moved;
    std::string backup;
    try {
        // The returned backup stays empty when nothing existed, and createInstallation reports it
        // as replacedTo.
        if (!existing.empty()) {
            backup = backupFolderFor(l.folder);
            // The existing pieces are moved aside first, so their names are free for the staged
            // pieces.
            for (const std::string& piece : existing) {
                moveWithoutReplacing(platform::joinPath(l.folder, piece), platform::joinPath(backup, piece));
                moved.emplace_back(platform::joinPath(l.folder, piece), platform::joinPath(backup, piece));
            }
        }
        for (const std::string& piece : pieceNames()) {
            moveWithoutReplacing(platform::joinPath(staging, piece), platform::joinPath(l.folder, piece));
            moved.emplace_back(platform::joinPath(staging, piece), platform::joinPath(l.folder, piece));
        }
    } catch (const DemoError& e) {
        std::string unrestored;
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            // Reverse order puts the staged pieces back into staging first, then the old pieces
            // from the backup back into the folder.
            if (std::rename(it->second.c_str(), it->first.c_str()) != 0) {
                unrestored += "\n  " + it->second + " (belongs at " + it->first + ")";
            }
        }
        // The backup folder goes only if the rollback emptied it; anything that could not be moved
        // back keeps it.
        if (!backup.empty()) {
            removeEmptyFolders(backup);
        }
        if (!unrestored.empty()) {
            throw DemoError(std::string(e.what()) + "\nand these could not be moved back:" + unrestored);
        }
        // When everything was restored, the original error propagates unchanged.
        throw;
    }
    return backup;
}

// Example: {"AppInfo.ini", "registry.ini"} gives "AppInfo.ini, registry.ini"; an empty list gives
// "".
std::string joinPieces(const std::vector<std::string>& pieces) {
    std::string out;
    for (const std::string& p : pieces) {
        out += (out.empty() ? "" : ", ") + p;
    }
    return out;
}

} // namespace

// The base class is initialised before m_pieces, so the message is built from pieces before they
// are moved into the member.
InstallationExists::InstallationExists(const std::string& folder, std::vector<std::string> pieces)
    : DemoError(folder + " already holds an installation (" + joinPieces(pieces) +
                "); nothing was changed. Use --force to replace it (the old one is moved aside)."),
      m_pieces(std::move(pieces)) {}

// Pieces are reported in pieceNames order, and a piece of any file type counts.
std::vector<std::string> existingInstallation(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& piece : pieceNames()) {
        if (pathExists(platform::joinPath(folder, piece))) {
            found.push_back(piece);
        }
    }
    return found;
}

namespace {

// ---------------------------------------------------------------------------------------
// Client/server set-up
// ---------------------------------------------------------------------------------------

constexpr const char* kServerHost = "localhost";
// The account the database server runs under, looked up by name with getpwnam.
constexpr const char* kServerUser = "firebird";

// The database server runs as its own user and opens the files itself: the data
// folders become that user's (as root), or open to every user (otherwise), and every
// folder above them must let it pass.
void handToServer(const Layout& l) {
    const passwd* server = ::getpwnam(kServerUser);
    // Ownership is changed only when running as root and the account exists; otherwise permission
    // bits are widened.
    const bool asRoot = ::geteuid() == 0 && server != nullptr;
    std::error_code error;
    const auto handOver = [&](const fs::path& path, bool folder) {
        if (asRoot) {
            if (::chown(path.c_str(), server->pw_uid, server->pw_gid) != 0) {
                throw DemoError("cannot hand " + path.string() + " to the user " + kServerUser);
            }
        } else {
            // Folders get read, write and enter for everyone (all bits added); files get read and
            // write for owner, group and others. perm_options::add keeps the bits already set.
            fs::permissions(path,
                            folder ? fs::perms::all
                                   : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::group_write | fs::perms::others_read | fs::perms::others_write,
                            fs::perm_options::add, error);
            if (error) {
                throw DemoError("cannot open " + path.string() + " to the database server: " + error.message());
            }
        }
    };
    handOver(l.dataDir, true);
    // The iterator throws filesystem_error on failure, which setUpOnServer turns into a DemoError.
    for (const auto& entry : fs::recursive_directory_iterator(l.dataDir)) {
        handOver(entry.path(), entry.is_directory());
    }
    // The walk starts at dataDir's parent and stops below the root. Example: .../demo/<home>/data
    // checks .../demo/<home>, .../demo and each folder above, each of which needs the execute bit
    // for others.
    for (fs::path folder = fs::path(l.dataDir).parent_path(); !folder.empty() && folder != folder.root_path();
         folder = folder.parent_path()) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
            throw DemoError("the database server cannot pass the folder " + folder.string() +
                            " (choose an installation folder every user may enter)");
        }
    }
}

void declareServerFiles(const Layout& l) {
    fb::Database database;
    // Attaching by host name goes through the server, which opens the file itself; that is why
    // handToServer has to run first.
    attach(database, fb::Database::makeName(kServerHost, l.systemDatabase));
    db::runSchemaScript(database, platform::joinPath(db::schemaDir(), "server_files.sql"));
    database.detach();
}

// The SERVER section as the data server settings dialog writes it, and client/server
// mode as the login screen's preselection.
void writeServerSection(const Layout& l) {
    const config::TSystemDef savedDef = config::SystemDef;
    const std::uint8_t savedMode = config::SystemMode;
    // Mode 1 with localhost is the client/server form. The Update form changes the existing
    // settings file, which createInstallation wrote in its Create form.
    config::SystemMode = 1;
    config::SystemDef.SettingsFile = l.settingsFile;
    config::SystemDef.DataDir = l.dataDir;
    config::SystemDef.HostName = kServerHost;
    config::SystemDef.GoGlobal = false;
    config::SystemDef.GroupMode = false;
    config::SystemDef.UserName = install::kDatabaseUser;
    config::SystemDef.Password = install::kDatabasePassword;
    std::string problem;
    // The && short-circuits, so the connect mode is not written when the server settings fail.
    const bool written =
        config::WriteServerSettings(config::SettingsWriteForm::Update, &problem) && config::WriteConnectMode(1);
    config::SystemDef = savedDef;
    config::SystemMode = savedMode;
    if (!written) {
        throw DemoError("cannot write the SERVER section of " + l.settingsFile + ": " + problem);
    }
}

void setUpOnServer(const Layout& l) {
    try {
        // The order matters: file rights, then the server attach, then the settings that point
        // clients at the server.
        handToServer(l);
        declareServerFiles(l);
        writeServerSection(l);
    } catch (const fb::DbError& e) {
        throw DemoError("the database server on " + std::string(kServerHost) +
                        " (scripts/fbserver start): " + e.message());
    } catch (const db::SchemaScriptError& e) {
        throw DemoError(std::string("declaring the server file procedures: ") + e.what() +
                        " (is the UDR module installed? scripts/setup)");
    } catch (const fs::filesystem_error& e) {
        throw DemoError(e.what());
    }
}

} // namespace

InstallResult createInstallation(const InstallOptions& options) {
    const Layout l = layoutFor(options.folder);
    // A file or other non-folder at the target is rejected before anything is written.
    if (pathExists(l.folder) && !platform::dirExists(l.folder)) {
        throw DemoError(l.folder + " is not a folder");
    }
    const std::vector<std::string> existing = existingInstallation(l.folder);
    // Without force, an existing installation stops the run before any folder is created.
    if (!existing.empty() && !options.force) {
        throw InstallationExists(l.folder, existing);
    }
    // Checked before the folder is created, so a name that cannot be used leaves nothing behind.
    checkFolderTexts(l);
    if (!platform::makeDirs(l.folder)) {
        throw DemoError("cannot create the folder " + l.folder);
    }

    // The staging folder lies inside the target folder, so the final moves stay on one file
    // system; its name begins with a dot.
    const OwnFolder staging(l.folder, ".zeruba-demo-");
    // Maps a final path to the same relative place below staging. Example: folder /x and
    // /x/registry.ini map to the staging path plus "/registry.ini". Every path passed must start
    // with l.folder.
    const auto staged = [&](const std::string& finalPath) {
        return staging.path() + finalPath.substr(l.folder.size());
    };
    // Declared after staging, it is destroyed first. Without a usable tmpfs it lives inside the
    // staging folder itself.
    const OwnFolder build(buildFolderParent(staging.path()), "zeruba-demo-build-");

    try {
        writeProfile(staged(platform::joinPath(l.folder, install::kAppInfoFile)), appInfoEntries());
        writeProfile(staged(platform::joinPath(l.folder, install::kRegistryFile)), registryEntries());
        platform::makeDirs(staged(l.dataDir));
        writeServerSettingsFile(staged(l.settingsFile), l);
        // The information files are written by the data information record, which knows
        // the product versions from the registry file written above.
        db::TDM dm;
        // TDataInfomation is given the staging folder, where the registry file was just written.
        db::TDataInfomation dataInfo(dm, staging.path());

        // The system database is built under a fixed name and only gets its final name when
        // placed.
        const std::string systemFile = platform::joinPath(build.path(), "system.fdb");
        buildSystemDatabase(systemFile, l);
        placeFile(systemFile, staged(l.systemDatabase));
        for (const DemoCompany& c : companies()) {
            const std::string folder = l.companyFolder(dataListRec(c));
            // The build file is named after the data list folder, so each company's database is
            // distinct within the build folder.
            const std::string file = platform::joinPath(build.path(), folderName(dataListRec(c)) + ".fdb");
            buildDataDatabase(file, c);
            placeFile(file, staged(platform::joinPath(folder, install::kDataDatabaseFile)));
            // The information file goes beside the staged data database, inside the same company
            // folder.
            dataInfo.WriteIniFile(staged(folder), "", dataInfoRecord(c));
        }
    } catch (const DemoError&) {
        throw;
    } catch (const fb::DbError& e) {
        // Database errors carry their details on a second line when there are any; any other
        // std::exception, including the asset layout check, is wrapped with its message.
        throw DemoError("database error: " + e.message() + (e.details().empty() ? "" : "\n" + e.details()));
    } catch (const std::exception& e) {
        throw DemoError(e.what());
    }

    InstallResult result;
    result.folder = l.folder;
    result.dataRoot = l.dataRoot;
    result.dataDir = l.dataDir;
    result.settingsFile = l.settingsFile;
    result.systemDatabase = l.systemDatabase;
    // The swap comes only after every piece is built, using the existing list taken at the start;
    // a piece that appeared since is refused by moveWithoutReplacing instead of being overwritten.
    result.replacedTo = swapIntoPlace(l, staging.path(), existing);
    // The server set-up runs on the final paths, after the swap, so a failure here leaves the new
    // installation in place.
    if (options.server) {
        setUpOnServer(l);
        result.serverHost = kServerHost;
        // True when DataFolders finds at least one data folder for the system database among the
        // data roots that readDataRoots returns.
        result.serverFilesServed = !fb::udr::DataFolders(l.systemDatabase, fb::udr::readDataRoots()).empty();
    }
    return result;
}

} // namespace zeruba::tools::demo
