// zeruba-demo run for real: what it writes is read back through the program's own
// readers (application profile, registry, profile files) and the database layer.

#include "DemoTestSupport.h"

#include "config/AppInfo.h"
#include "db/DataPasswordV2.h"
#include "fb/Date.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"
#include "text/Cp932.h"
#include "tools/demo/DemoData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace zeruba::tools::demo::test {
namespace {

namespace fs = std::filesystem;
using zeruba::test::TempDir;

// The cast to unsigned char keeps bytes above 0x7F, such as parts of UTF-8 text, within the range
// std::tolower accepts.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

fb::Date day(const Ymd& d) {
    return fb::Date::fromYmd(d.year, d.month, d.day);
}

// directory_iterator gives no fixed order, so the names are sorted before they are compared with a
// list.
std::vector<std::string> topLevelNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------------------------------
// One installation per test process
// ---------------------------------------------------------------------------------------

TEST(DemoInstallation, PrintsWhereItIsAndEveryOperatorWithItsPassword) {
    // The installation is made once per test process; run() holds the output of that single run.
    const InstalledDemo& demo = InstalledDemo::get();
    const std::string& out = demo.run().process.out;
    // The run names its common application-data folder as an environment-style assignment.
    EXPECT_NE(out.find("ZERUBA_COMMON_APPDATA=" + demo.folder()), std::string::npos) << out;
    for (const DemoOperator& o : operators()) {
        // Each operator is printed with its login code and its password.
        EXPECT_NE(out.find("code " + std::to_string(o.loginCode)), std::string::npos) << o.name;
        EXPECT_NE(out.find(std::string("password ") + o.password), std::string::npos) << o.name;
    }
    for (const DemoCompany& c : companies()) {
        // Each company appears as its data folder's name, two spaces and the company name.
        EXPECT_NE(out.find(folderName(dataListRec(c)) + "  " + c.name), std::string::npos) << c.name;
    }
    // A successful installation writes nothing to stderr.
    EXPECT_EQ(demo.run().process.err, "");
    // Nothing of the build is left beside the installation.
    EXPECT_EQ(topLevelNames(demo.folder()), (std::vector<std::string>{"AppInfo.ini", "Vorne", "registry.ini"}));
}

// Reads the written application profile through the program's own reader, as the installed
// programs would.
TEST(DemoInstallation, ApplicationProfileIsReadByTheProgramsReader) {
    const InstalledDemo& demo = InstalledDemo::get();
    // The program folder here holds no AppInfo.ini, so the reader must fall back to the common
    // folder's file, as SourceFile confirms below.
    const TempDir programDir; // no AppInfo.ini beside the program: the common folder's is read
    config::TAppInfoRec rec;
    // ASSERT, since none of the fields below mean anything if the file was not read.
    ASSERT_EQ(config::ReadAppInfo(programDir.path(), demo.folder(), rec), config::AppInfoResult::Read);
    EXPECT_EQ(rec.SourceFile, demo.folder() + "/AppInfo.ini");
    EXPECT_FALSE(rec.OEM.empty());
    // The edition must not be the other OEM.
    EXPECT_NE(rec.OEM, "Merivald") << "the standard edition";
    EXPECT_EQ(rec.ZaimuAppName, "vnzaimu");
    EXPECT_EQ(rec.ZaimuAppTitle, "PALVEX財務");
    EXPECT_EQ(rec.ZaimuHomeDir, "Vorne\\RODUZEDUVE");
    EXPECT_EQ(rec.ZaimuDataDefFile, "vnaccdef.fdb");
    EXPECT_EQ(rec.ZaimuDataFile, "vnacc.fdb");
    EXPECT_FALSE(rec.ZaimuDataIniFile.empty());
    EXPECT_EQ(rec.ZaimuServerDir, "\\RODUZEDUVE\\DATA");
    EXPECT_EQ(rec.ZaimuDataListCnt, 120);
    EXPECT_EQ(rec.RegKey, "SOFTWARE\\Vorne");
    EXPECT_EQ(rec.ZaimuRegKey, "RODUZEDUVE");
    EXPECT_EQ(rec.DefaultDbUser, "VORNE");
    EXPECT_EQ(rec.DefaultDbPassword, "lodrix");

    // Every entry of the table, empty values included, reads back as written.
    const platform::ProfileFile file(rec.SourceFile);
    for (const ProfileEntry& e : appInfoEntries()) {
        // The "<missing>" default tells an absent key apart from one written with an empty value.
        EXPECT_EQ(file.readString(e.section, e.key, "<missing>"), e.value) << e.section << "/" << e.key;
    }
    // On disk the file is code page 932, as the Windows products read it.
    const std::string bytes = zeruba::test::readFile(rec.SourceFile);
    // Searching for the code page 932 bytes of a whole line with its CRLF checks the encoding and
    // the line ending together. The UTF-8 form must not occur anywhere.
    EXPECT_NE(bytes.find(text::toCp932("AppTitle=PALVEX財務\r\n")), std::string::npos);
    EXPECT_EQ(bytes.find("財務"), std::string::npos) << "no UTF-8 text in the file";
}

// Repeats the program's registry lookup for the export profile against the registry file the demo
// wrote.
TEST(DemoInstallation, RegistryNamesTheInstalledProductAsTheProfileLooksItUp) {
    const InstalledDemo& demo = InstalledDemo::get();
    config::TAppInfoRec rec;
    ASSERT_EQ(config::ReadAppInfoFile(demo.folder() + "/AppInfo.ini", rec), config::AppInfoResult::Read);
    const platform::Registry registry(demo.folder());
    ASSERT_TRUE(registry.keyExists(rec.RegKey));

    // The lookup of the export profile: the last subkey whose lower-case name contains
    // the product key in lower case followed by the major version 15.
    const std::vector<std::string> subKeys = registry.subKeys(rec.RegKey);
    // There must be at least two subkeys, so the search has to choose among them.
    ASSERT_GE(subKeys.size(), 2u) << "an older generation is installed too";
    // A product key "Ab" would give the search text "ab15".
    const std::string search = lower(rec.ZaimuRegKey) + "15";
    // Searching from the back makes the last matching subkey win.
    const auto found = std::find_if(subKeys.rbegin(), subKeys.rend(),
                                    [&](const std::string& k) { return lower(k).find(search) != std::string::npos; });
    ASSERT_NE(found, subKeys.rend());
    const std::string key = rec.RegKey + "\\" + *found;
    EXPECT_EQ(registry.readString(key, "Product"), "PALVEX財務");
    const std::string version = registry.readString(key, "Version").value_or("");
    EXPECT_EQ(version.substr(0, 3), "15.") << version;
    // The data list names the current data version after the product entry of the same
    // major and minor version.
    const DataVersion data = versionOf(DataLayout::Current);
    // The first five characters are "major.minor1."; major 15 and minor1 2 give "15.2.".
    EXPECT_EQ(version.substr(0, 5), std::to_string(data.major) + "." + std::to_string(data.minor1) + ".");
    EXPECT_EQ(registry.readString(key, "Type"), data.text);
}

// Checks the server settings file's permissions and the keys that place the system database.
TEST(DemoInstallation, ServerSettingsFileIsPrivateAndNamesTheSystemDataFolder) {
    const InstalledDemo& demo = InstalledDemo::get();
    const std::string file = demo.settingsFile();
    struct stat st {};
    // ASSERT, since without the file's mode the permission check means nothing.
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    // Only the owner may read or write the file; group and others get nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "it holds the database password";

    const platform::ProfileFile settings(file);
    // Each key is read with a "<missing>" default so that an empty HOSTNAME is told apart from an
    // absent one.
    const std::pair<const char*, const char*> expected[] = {
        {"HOSTNAME", ""}, {"GOGLOBAL", "NO"}, {"GROUP", "NO"}, {"USER", "VORNE"}, {"PASSWORD", "lodrix"}};
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(settings.readString("LOCAL", key, "<missing>"), value) << key;
    }
    EXPECT_EQ(settings.readString("LOCAL", "SYSDIR"), demo.dataRoot() + "/data");
    EXPECT_EQ(settings.readString("APPLICATION", "CONNECT"), "0");
    // The server's SYSDIR key is present, with an empty value.
    EXPECT_EQ(settings.readString("SERVER", "SYSDIR", "<missing>"), "");
    // The system database lies under the SYSDIR named above.
    EXPECT_TRUE(platform::fileExists(demo.systemDatabase()));
}

// ---------------------------------------------------------------------------------------
// System database
// ---------------------------------------------------------------------------------------

TEST(DemoInstallation, DataListHasFreeRowsAndTheCompaniesInTheirFolders) {
    const InstalledDemo& demo = InstalledDemo::get();
    OpenDatabase system(demo.systemDatabase());
    // Group 10000 holds exactly install::kDataListCount rows, and as many rows carry a name as
    // there are companies.
    EXPECT_EQ(system.integer("SELECT COUNT(*) FROM DATALIST WHERE GROUPID=10000"), install::kDataListCount);
    EXPECT_EQ(system.integer("SELECT COUNT(*) FROM DATALIST WHERE ENTTEXT<>''"), static_cast<int>(companies().size()));

    int rows = 0;
    // Rows come in REC order and must be numbered 1, 2, 3 and on without gaps.
    system.forEach("SELECT * FROM DATALIST ORDER BY REC", [&](const fb::Query& q) {
        const int rec = q.field("REC").asInt();
        ++rows;
        SCOPED_TRACE("data list row " + std::to_string(rec));
        EXPECT_EQ(q.field("REC").asInt(), rows);
        EXPECT_EQ(q.field("PASNAME").asText(), demo.dataFolder(rec));
        // The companies take the first rows, so a REC beyond their count is a free row.
        if (rec > static_cast<int>(companies().size())) {
            EXPECT_EQ(q.field("ENTTEXT").asText(), "");
            EXPECT_EQ(q.field("KISHU").asDate(), fb::Date::fromYmd(1899, 12, 30)) << "the zero date of a free row";
            EXPECT_FALSE(platform::dirExists(demo.dataFolder(rec)));
            // Returning ends this row's checks, since a free row has no database to compare with.
            return;
        }
        // The row describes the data set in its folder.
        ASSERT_TRUE(platform::fileExists(demo.dataDatabase(rec)));
        OpenDatabase data(demo.dataDatabase(rec));
        // Each list column must equal its counterpart in the data set's own definition row;
        // DATACODE is kept there as SCODE1.
        data.forEach("SELECT * FROM ACCDEF1 WHERE REC=1", [&](const fb::Query& d) {
            EXPECT_EQ(q.field("ENTTEXT").asText(), d.field("ENTTEXT").asText());
            EXPECT_EQ(q.field("SHOUGOU").asText(), d.field("SHOUGOU").asText());
            EXPECT_EQ(q.field("DATACODE").asText(), d.field("SCODE1").asText());
            for (const char* column : {"DATATYPE", "CODETYPE", "NENDO", "TANTOU"}) {
                EXPECT_EQ(q.field(column).asInt(), d.field(column).asInt()) << column;
            }
            EXPECT_EQ(q.field("KISHU").asDate(), d.field("KISHU").asDate());
            EXPECT_EQ(q.field("KIMATU").asDate(), d.field("KIMATU").asDate());
        });
        // The list's version columns copy the data set's own version row.
        data.forEach("SELECT * FROM ACCVERSION", [&](const fb::Query& v) {
            EXPECT_EQ(q.field("VER_MAJOR").asInt(), v.field("MAJOR").asInt());
            EXPECT_EQ(q.field("VER_MINOR1").asInt(), v.field("MINOR1").asInt());
            EXPECT_EQ(q.field("VER_MINOR2").asInt(), v.field("MINOR2").asInt());
        });
        // The lock, sharing, merge and status flags all start at 0.
        for (const char* column : {"NETDRIVE", "DATALOCK", "KYOYULOCK", "UPDATE_LOCK", "GASSAN", "DATA_STATUS"}) {
            EXPECT_EQ(q.field(column).asInt(), 0) << column;
        }
    });
    EXPECT_EQ(rows, install::kDataListCount);
}

TEST(DemoInstallation, SystemDatabaseHoldsOperatorsErasAndSettings) {
    const InstalledDemo& demo = InstalledDemo::get();
    OpenDatabase system(demo.systemDatabase());
    // There is one OPERATOR row per demo operator, and no others.
    EXPECT_EQ(system.integer("SELECT COUNT(*) FROM OPERATOR"), static_cast<int>(operators().size()));
    for (const DemoOperator& o : operators()) {
        SCOPED_TRACE(o.name);
        const std::string code = std::to_string(o.loginCode);
        system.forEach("SELECT * FROM OPERATOR WHERE GROUPID=10000 AND OPCODE=" + code, [&](const fb::Query& q) {
            EXPECT_EQ(q.field("OPNAME").asText(), o.name);
            EXPECT_EQ(q.field("JOBLEVEL").asInt(), o.jobLevel);
            EXPECT_EQ(q.field("JIMUSHO").asInt(), o.officeStaff ? 1 : 0);
            // The stored hash has 64 characters and does not contain the password itself.
            EXPECT_EQ(q.field("PASSHASH").asText().size(), 64u);
            EXPECT_EQ(q.field("PASSHASH").asText().find(o.password), std::string::npos) << "never in the clear";
        });
        // The settings row's OPCODE joins the group and the login code as 10000 × 10000 + code, so
        // login code 1 gives 100000001.
        const std::string opcode = std::to_string(10000 * 10000 + o.loginCode);
        // Only operators marked withSettingsRow have a settings row.
        EXPECT_EQ(system.integer("SELECT COUNT(*) FROM SYSDEF WHERE OPCODE=" + opcode), o.withSettingsRow ? 1 : 0);
        system.forEach("SELECT DATADIR, RESERVE4 FROM SYSDEF WHERE OPCODE=" + opcode, [&](const fb::Query& q) {
            // DATADIR names the folder of the last data set used, or is empty when the operator
            // has none.
            EXPECT_EQ(q.field("DATADIR").asText(), o.lastDataListRec > 0 ? demo.dataFolder(o.lastDataListRec) : "");
            EXPECT_EQ(q.field("RESERVE4").asInt(), o.options);
        });
    }
    // Nobody is logged on after installation.
    EXPECT_EQ(system.integer("SELECT COUNT(*) FROM LOGONUSERLIST"), 0);

    // The era table as shipped, newest first by year offset.
    std::vector<std::string> eras;
    // field(1) is STARTDATE, read as text and joined straight onto the era's name.
    system.forEach("SELECT GNAME, STARTDATE FROM GENGO ORDER BY YEAROFFSET DESC",
                   [&](const fb::Query& q) { eras.push_back(q.field("GNAME").asText() + q.field(1).asText()); });
    EXPECT_EQ(eras, (std::vector<std::string>{"令和2019/05/01", "平成1989/01/08", "昭和1926/12/25", "大正1912/07/30",
                                              "明治1868/09/08"}));

    system.forEach("SELECT SSTR FROM SYSTEMINI WHERE REC=10", [](const fb::Query& q) {
        // rfind at position 0 tests that SSTR begins with the office's name line, CRLF included.
        EXPECT_EQ(q.field("SSTR").asText().rfind(std::string("NAME=") + office().name + "\r\n", 0), 0u);
    });
    EXPECT_EQ(system.integer("SELECT RESERVE1 FROM SYSTEMINI WHERE REC=20"), 0) << "operators' own rights apply";
    std::map<std::string, std::string> keys;
    // Keys are OPCODE/SCODE and values are STYPE:STEXT, so one comparison checks both the type and
    // the value.
    system.forEach("SELECT OPCODE, SCODE, STYPE, STEXT FROM SYSREG", [&](const fb::Query& q) {
        keys[q.field("OPCODE").asText() + "/" + q.field("SCODE").asText()] =
            q.field("STYPE").asText() + ":" + q.field("STEXT").asText();
    });
    // This OPCODE is 10000 × 10000 + 9999, the form of the operator codes above.
    EXPECT_EQ(keys["100009999/データ破損チェック区"], "整数:1");
    EXPECT_EQ(keys["100000010/サーバのデータの場所"], "整数:0");
}

TEST(DemoInstallation, OperatorsLogOnWithTheirDemoPasswordOnly) {
    const InstalledDemo& demo = InstalledDemo::get();
    OpenDatabase system(demo.systemDatabase());
    // One query on the system database's transaction is reused for every attempt.
    fb::Query logon(system.database(), system.transaction());
    logon.add("SELECT NUM,LOGINCODE,JOBLEVEL FROM LOGONUSERTEST(:PCNAME,:GROUPID,:OPCODE,:APPVERSION,:PASWORD)");
    // Each attempt sets every parameter again, opens the procedure, reads its first row and closes
    // the query so it can be opened again.
    const auto attempt = [&](int code, const std::string& password) {
        logon.setString("PCNAME", "demo-test");
        logon.setInt("GROUPID", 10000);
        logon.setInt("OPCODE", code);
        logon.setInt("APPVERSION", 2);
        logon.setString("PASWORD", password);
        logon.open();
        const std::array<int, 3> result{logon.field("NUM").asInt(), logon.field("LOGINCODE").asInt(),
                                        logon.field("JOBLEVEL").asInt()};
        logon.close();
        return result;
    };
    for (const DemoOperator& o : operators()) {
        SCOPED_TRACE(o.name);
        std::string upper = o.password;
        // Upper-casing changes any password that has a lower-case letter.
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        // A refused logon gives NUM -1.
        EXPECT_EQ(attempt(o.loginCode, upper)[0], -1) << "the password is compared with its case";
        // A successful logon gives NUM 0 together with the operator's login code and job level.
        EXPECT_EQ(attempt(o.loginCode, o.password), (std::array<int, 3>{0, o.loginCode, o.jobLevel}));
    }
    // Login code 13 belongs to no demo operator.
    EXPECT_EQ(attempt(13, "kanri")[0], -1) << "no operator 13";
}

// ---------------------------------------------------------------------------------------
// Data databases and information files
// ---------------------------------------------------------------------------------------

TEST(DemoInstallation, EachDataDatabaseHoldsItsCompanyInItsLayout) {
    // Compares each company's data database with the company's definition in the demo data, row by
    // row.
    const InstalledDemo& demo = InstalledDemo::get();
    for (const DemoCompany& c : companies()) {
        const int rec = dataListRec(c);
        SCOPED_TRACE(c.name);
        OpenDatabase data(demo.dataDatabase(rec));
        const DataVersion v = versionOf(c.layout);
        // The version table holds one row, and it is REC 1 with the layout's version.
        EXPECT_EQ(data.integer("SELECT COUNT(*) FROM ACCVERSION"), 1);
        EXPECT_EQ(data.integer("SELECT COUNT(*) FROM ACCVERSION WHERE REC=1 AND MAJOR=" + std::to_string(v.major) +
                               " AND MINOR1=" + std::to_string(v.minor1) + " AND MINOR2=" + std::to_string(v.minor2)),
                  1);
        // The later columns exist exactly in the current layout, as the version says.
        const bool current = c.layout == DataLayout::Current;
        for (const auto& [table, column] : {std::pair{"KS_SISAN", "TEIRITU250"}, std::pair{"KS_SISAN", "TEIRITU200"},
                                            std::pair{"KS_SISAN", "SYUTOKUKAGAKUCHOSEI"},
                                            std::pair{"ACCDEF1", "READ_ONLY"}, std::pair{"ACCDEF1", "CLOUD_LINE"}}) {
            EXPECT_EQ(data.hasColumn(table, column), current) << column;
        }
        data.forEach("SELECT * FROM ACCDEF1", [&](const fb::Query& q) {
            EXPECT_EQ(q.field("SHOUGOU").asText(), c.name);
            EXPECT_EQ(q.field("DATATYPE").asInt(), c.dataType);
            EXPECT_EQ(q.field("KISHU").asDate(), day(c.periodStart));
            EXPECT_EQ(q.field("KIMATU").asDate(), day(c.periodEnd));
            EXPECT_EQ(q.field("KAISI").asDate(), day(c.periodStart));
            // The closing setting is 99 for every company.
            EXPECT_EQ(q.field("SIME").asInt(), 99);
            EXPECT_EQ(q.field("SDAI_HASUU1").asInt(), c.rounding);
            // SITEN is 1 exactly when the company has branches.
            EXPECT_EQ(q.field("SITEN").asInt(), c.branches.empty() ? 0 : 1);
        });
        EXPECT_EQ(data.integer("SELECT COUNT(*) FROM ACCDEF1"), 1);
        // Every fixed account name of the data type resolves to an account.
        EXPECT_EQ(data.integer("SELECT COUNT(*) FROM ACCDEF2 A INNER JOIN KAMOKUMST K ON (A.KCODE=K.KCODE)"),
                  static_cast<int>(systemAccounts(c.dataType, c.codeType).size()));
        EXPECT_EQ(data.integer("SELECT COUNT(*) FROM SISETUMST WHERE SCODE<>''"), static_cast<int>(c.branches.size()));
        // Besides the branches there is exactly one facility row, with an empty code.
        EXPECT_EQ(data.integer("SELECT COUNT(*) FROM SISETUMST WHERE SCODE=''"), 1);
        // There is one OPLICENSE row for each right the company grants.
        EXPECT_EQ(data.integer("SELECT COUNT(*) FROM OPLICENSE"), static_cast<int>(c.rights.size()));
        // The settings keys that opening the data reads, in their type.
        std::map<std::string, std::string> keys;
        data.forEach("SELECT * FROM ACCREG", [&](const fb::Query& q) {
            keys[q.field("AGROUP").asText() + "/" + q.field("ACODE").asText()] =
                q.field("ATYPE").asText() + ":" + q.field("ATEXT").asText();
        });
        EXPECT_EQ(keys["基本設定/合算データ区分"], "整数:0");
        // The 250 % transitional setting is on exactly when one of the company's assets carries
        // the 250 % flag.
        const bool transitional250 =
            std::any_of(c.assets.begin(), c.assets.end(), [](const DemoAsset& a) { return a.teiritu250 == 1; });
        EXPECT_EQ(keys["減価償却設定/250%定率法で償却する経過措置"], transitional250 ? "整数:1" : "整数:0");
        // The data password only in its text code, which decodes to the demo password.
        if (*c.dataPassword == '\0') {
            EXPECT_EQ(keys.count("基本設定/データパスワードV2"), 0u);
        } else {
            const std::string coded = keys["基本設定/データパスワードV2"];
            // The stored value begins with the text type prefix.
            ASSERT_EQ(coded.rfind("文字:", 0), 0u) << coded;
            // The coded text differs from the password, and decoding it with an empty second
            // argument gives the password back.
            EXPECT_NE(coded.substr(std::string("文字:").size()), c.dataPassword);
            EXPECT_EQ(db::decodeDataPasswordV2(coded.substr(std::string("文字:").size()), {}), c.dataPassword);
        }
        EXPECT_EQ(keys.count("基本設定/データパスワード"), 0u) << "no password in the clear";

        // The register, row by row as the table gives it.
        int n = 0;
        // Rows in REC order pair with the company's assets in list order, and REC must equal the
        // 1-based position.
        data.forEach("SELECT * FROM KS_SISAN ORDER BY REC", [&](const fb::Query& q) {
            // ASSERT before indexing, so an extra row stops the check instead of reading past the
            // list.
            ASSERT_LT(n, static_cast<int>(c.assets.size()));
            const DemoAsset& a = c.assets[n++];
            SCOPED_TRACE(a.controlNo);
            EXPECT_EQ(q.field("REC").asInt(), n);
            EXPECT_EQ(q.field("KANRI").asText(), a.controlNo);
            EXPECT_EQ(q.field("KCODE").asText(), a.account);
            EXPECT_EQ(q.field("GSHOUHOU").asInt(), a.method);
            EXPECT_EQ(q.field("MEISYOU").asText(), a.name);
            // An asset without a date is stored as a null SYUTODATE and compared with a default
            // Date.
            EXPECT_EQ(q.field("SYUTODATE").asDate(), a.acquired.isSet() ? day(a.acquired) : fb::Date());
            EXPECT_EQ(q.field("SYUTODATE").isNull(), !a.acquired.isSet());
            EXPECT_EQ(q.field("TAIYOUYY").asInt(), a.life);
            EXPECT_EQ(q.field("SYUTOKIN").asCurrency(), fb::Currency::fromText(a.cost));
            EXPECT_EQ(q.field("KISOKIN").asCurrency(), fb::Currency::fromText(a.base));
            EXPECT_EQ(q.field("SYOURITU").asCurrency(), fb::Currency::fromText(a.rate));
            EXPECT_EQ(q.field("FUTUSYOUKIN").asCurrency(), fb::Currency::fromText(a.ordinary));
            // The stored total must equal ordinary plus additional depreciation.
            EXPECT_EQ(q.field("SYOUKINKEI").asCurrency(),
                      fb::Currency::fromText(a.ordinary) + fb::Currency::fromText(a.additional));
            EXPECT_EQ(q.field("MATUMISYOUKIN").asCurrency(), fb::Currency::fromText(a.endBalance));
            EXPECT_EQ(q.field("ZANKAHOSYOUGAKU").asCurrency(), fb::Currency::fromText(a.residualGuarantee));
            EXPECT_EQ(q.field("KAITEISYUTOKUKAGAKU_INPUT").asCurrency(), fb::Currency::fromText(a.revisedPriceEntered));
            EXPECT_EQ(q.field("SYOUKIKANSTR").asInt(), a.firstMonth);
            EXPECT_EQ(q.field("SYOUKIKANEND").asInt(), a.lastMonth);
            // These columns exist only in the current layout.
            if (current) {
                EXPECT_EQ(q.field("TEIRITU250").asInt(), a.teiritu250);
                EXPECT_EQ(q.field("TEIRITU200").asInt(), a.teiritu200);
                EXPECT_EQ(q.field("SYUTOKUKAGAKUCHOSEI").asCurrency(), fb::Currency::fromText(a.adjustedPrice));
            }
        });
        // Every asset of the definition must have a row.
        EXPECT_EQ(n, static_cast<int>(c.assets.size()));
    }
}

// Checks the information file that each data folder carries against the data set it describes.
TEST(DemoInstallation, EachDataFolderHasItsInformationFile) {
    const InstalledDemo& demo = InstalledDemo::get();
    for (const DemoCompany& c : companies()) {
        SCOPED_TRACE(c.name);
        const int rec = dataListRec(c);
        // The program's name for it: the data database file with ".ini".
        const std::string file = platform::joinPath(demo.dataFolder(rec), "vnacc.ini");
        ASSERT_TRUE(platform::fileExists(file));
        const platform::ProfileFile info(file);
        EXPECT_EQ(info.readString("DATASTS", "STATUS"), "1") << "free";
        EXPECT_EQ(info.readString("DATASTS", "SHARE_STATUS"), "1") << "not taken out";
        // No operator is recorded as holding the data.
        EXPECT_FALSE(info.hasKey("DATASTS", "OPCODE"));
        OpenDatabase data(demo.dataDatabase(rec));
        data.forEach("SELECT * FROM ACCDEF1", [&](const fb::Query& q) {
            EXPECT_EQ(info.readString("DATAINFO", "DATALISTNAME"), q.field("ENTTEXT").asText());
            EXPECT_EQ(info.readString("DATAINFO", "SHOUGOU"), q.field("SHOUGOU").asText());
            EXPECT_EQ(info.readString("DATAINFO", "KANA"), q.field("SKANA").asText());
            // The file stores dates as Date::toText gives them.
            EXPECT_EQ(info.readString("DATAINFO", "KISHU"), q.field("KISHU").asDate().toText());
            EXPECT_EQ(info.readString("DATAINFO", "KIMATU"), q.field("KIMATU").asDate().toText());
            EXPECT_EQ(info.readInteger("DATAINFO", "DATAKBN", -1), q.field("DATATYPE").asInt());
            EXPECT_EQ(info.readInteger("DATAINFO", "SITEN", -1), q.field("SITEN").asInt());
        });
        data.forEach("SELECT * FROM ACCVERSION", [&](const fb::Query& q) {
            // VERSION1 joins the three version parts with dots, so 15, 2 and 0 would give
            // "15.2.0".
            EXPECT_EQ(info.readString("DATAINFO", "VERSION1"),
                      q.field("MAJOR").asText() + "." + q.field("MINOR1").asText() + "." + q.field("MINOR2").asText());
        });
        EXPECT_EQ(info.readInteger("DATAINFO", "SITENCNT", -1),
                  data.integer("SELECT COUNT(*) FROM SISETUMST WHERE SCODE<>''"));
        // SIWAKE is the sum of SIWAKECOUNT over all facility rows, the empty-code row included.
        EXPECT_EQ(info.readInteger("DATAINFO", "SIWAKE", -1),
                  data.integer("SELECT CAST(SUM(SIWAKECOUNT) AS INTEGER) FROM SISETUMST"));
    }
}

// ---------------------------------------------------------------------------------------
// A folder that holds an installation, --force, bad input
// ---------------------------------------------------------------------------------------

TEST(DemoTool, RefusesAFolderThatHoldsAnInstallationAndChangesNothing) {
    const InstalledDemo& demo = InstalledDemo::get();
    // The snapshot is taken first so the refused run can be shown to change nothing.
    const auto before = snapshot(demo.folder());
    const DemoRun again = runDemo({demo.folder()});
    // Exit code 3 marks a folder refused because it holds an installation. The message points to
    // --force, and nothing goes to stdout.
    EXPECT_EQ(again.process.exitCode, 3);
    EXPECT_NE(again.process.err.find("--force"), std::string::npos) << again.process.err;
    EXPECT_EQ(again.process.out, "");
    EXPECT_EQ(snapshot(demo.folder()), before);
}

TEST(DemoTool, RefusesEvenAPartOfAnInstallation) {
    // Each piece alone is enough for the folder to count as an installation.
    const std::vector<std::string> pieces = {"AppInfo.ini", "registry.ini", "Vorne/RODUZEDUVE"};
    for (const std::string& piece : pieces) {
        SCOPED_TRACE(piece);
        const TempDir dir;
        // Names with a dot are files and get user content; the others are folders with a user file
        // inside.
        if (piece.find('.') != std::string::npos) {
            zeruba::test::writeFile(dir.file(piece), "[Keep]\r\nMine=1\r\n");
        } else {
            fs::create_directories(dir.file(piece));
            zeruba::test::writeFile(dir.file(piece + "/mine.txt"), "user data");
        }
        const auto before = snapshot(dir.path());
        const DemoRun run = runDemo({dir.path()});
        EXPECT_EQ(run.process.exitCode, 3);
        // The message names the piece that was found.
        EXPECT_NE(run.process.err.find(piece), std::string::npos) << run.process.err;
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST(DemoTool, ForceMovesTheOldInstallationAsideAndBuildsAFreshOne) {
    const TempDir dir;
    const std::string folder = dir.file("appdata");
    // A first run into a new folder must succeed before the forced run has anything to replace.
    ASSERT_EQ(runDemo({folder}).process.exitCode, 0);
    const std::string home = folder + "/Vorne/RODUZEDUVE";
    // These are user changes: a file in the home folder, an edited AppInfo.ini and a file beside
    // the home folder.
    zeruba::test::writeFile(home + "/mine.txt", "user data");
    zeruba::test::writeFile(folder + "/AppInfo.ini", "[Application]\r\nOEM=Changed\r\n");
    zeruba::test::writeFile(folder + "/Vorne/other.txt", "beside the home folder");

    const DemoRun forced = runDemo({"--force", folder});
    ASSERT_EQ(forced.process.exitCode, 0) << forced.process.err;
    std::string backup;
    // The backup is the top-level entry with the replaced prefix; if there were several, the last
    // in sorted order would be kept.
    for (const std::string& name : topLevelNames(folder)) {
        if (name.rfind("zeruba-demo-replaced-", 0) == 0) {
            backup = folder + "/" + name;
        }
    }
    ASSERT_FALSE(backup.empty()) << "the old installation is kept";
    // The run's output names where the old installation went.
    EXPECT_NE(forced.process.out.find("moved to " + backup), std::string::npos) << forced.process.out;
    // The backup keeps the user's file, the edited profile, the old system database and the old
    // registry file.
    EXPECT_EQ(zeruba::test::readFile(backup + "/Vorne/RODUZEDUVE/mine.txt"), "user data");
    EXPECT_EQ(zeruba::test::readFile(backup + "/AppInfo.ini"), "[Application]\r\nOEM=Changed\r\n");
    EXPECT_TRUE(platform::fileExists(backup + "/Vorne/RODUZEDUVE/data/vnaccdef.fdb"));
    EXPECT_TRUE(platform::fileExists(backup + "/registry.ini"));

    // The new installation is complete and fresh; what lies beside it stays.
    EXPECT_FALSE(platform::fileExists(home + "/mine.txt"));
    config::TAppInfoRec rec;
    EXPECT_EQ(config::ReadAppInfoFile(folder + "/AppInfo.ini", rec), config::AppInfoResult::Read);
    EXPECT_EQ(rec.ZaimuAppName, "vnzaimu");
    EXPECT_TRUE(platform::fileExists(home + "/data/vnaccdef.fdb"));
    EXPECT_TRUE(platform::fileExists(home + "/data/0001/vnacc.fdb"));
    // A file beside the home folder stays in place and is not moved with the installation.
    EXPECT_EQ(zeruba::test::readFile(folder + "/Vorne/other.txt"), "beside the home folder");
    // The backup is the only entry next to the fresh installation's three.
    EXPECT_EQ(topLevelNames(folder),
              (std::vector<std::string>{"AppInfo.ini", "Vorne", "registry.ini", backup.substr(folder.size() + 1)}));
}

TEST(DemoTool, BadCommandLinesAndFoldersAreRefusedWithAMessage) {
    const TempDir dir;
    zeruba::test::writeFile(dir.file("a-file"), "x");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message; // in stderr
    };
    // Command-line faults exit with 2 and folder faults exit with 1; each case's message must
    // appear in stderr.
    const Case cases[] = {
        {{}, 2, "no folder given"},
        {{dir.file("one"), dir.file("two")}, 2, "more than one folder"},
        {{"--fast", dir.file("x")}, 2, "unknown option --fast"},
        {{dir.file("a-file")}, 1, "is not a folder"},
        // A folder name that code page 932 cannot hold cannot go into the profile files.
        {{dir.file("d\xC3\xA9mo")}, 1, "code page 932"},
    };
    for (const Case& c : cases) {
        // The last argument names the case in a failure, or "(none)" when there are no arguments.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
        const DemoRun run = runDemo(c.args);
        EXPECT_EQ(run.process.exitCode, c.exitCode);
        EXPECT_NE(run.process.err.find(c.message), std::string::npos) << run.process.err;
    }
    // Nothing was created for the refused folders.
    EXPECT_EQ(topLevelNames(dir.path()), (std::vector<std::string>{"a-file"}));

    // Help goes to stdout and exits with 0.
    const DemoRun help = runDemo({"--help"});
    EXPECT_EQ(help.process.exitCode, 0);
    EXPECT_NE(help.process.out.find("usage: zeruba-demo"), std::string::npos);
}

} // namespace
} // namespace zeruba::tools::demo::test
