#pragma once

// What a data folder holds and in which state it is, without attaching its database
// each time: the record TDataInfomationRec, and in stand-alone operation the
// information file beside the data database ("vnacc.ini" for "vnacc.fdb") with the
// sections DATASTS (state) and DATAINFO (description). In client/server operation the
// state comes from the data list of the system database and the description from the
// data database itself.
//
// Also here: the steps that change those states, the copy of shared data between the
// shared folder and a local working folder, and two access checks made before a data
// set is used.
//
// The information file is a profile file of the accounting product: every write goes
// through platform::ProfileFile and replaces the file atomically, as a regular file of
// the data folder itself: a symbolic link in its place is refused and never written
// through (a hard link is replaced by a file of its own). A file that cannot be read or
// written (a folder or link in its place, a read-only folder) raises
// platform::ProfileError to the caller; TDM::fnAccDatConnected shows it with a message
// that names the information file.

#include "platform/Interaction.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zeruba::db {

class TDM;

// A refusal of a shared-data copy that is not quiet (damaged shared data, a shared
// folder that cannot be reached); the message is the user's text.
class EDataInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The state and description of one data folder. Every field is named by its key in the
// information file; the defaults are the values a missing key reads as.
struct TDataInfomationRec {
    std::uint8_t STATUS = 1; // 0 unreachable, 1 free, 2 in use, 3 locked, 4-9 busy, 10 damaged
    std::int32_t OPCODE = 0;
    std::string OPERATOR;
    std::uint8_t SHARE_STATUS = 1; // 1 in the shared folder, 2 taken out to a local folder
    std::int32_t SHARE_OPCODE = 0;
    std::string SHARE_OPERATOR;
    std::int32_t UPDATE_LOCK = 0;
    std::int32_t READ_ONLY = 0;
    std::string DATALISTNAME;
    std::string CODE;
    std::int32_t DATAKBN = 0;
    std::int32_t CODEKBN = 0;
    std::string SHOUGOU;
    std::string KANA;
    std::int32_t NENDO = 0;
    std::string KISHU;  // "yyyy/mm/dd"
    std::string KIMATU; // "yyyy/mm/dd"
    std::int32_t TANTO = 0;
    std::int32_t SITEN = 0;
    std::int32_t SITENCNT = 0;
    std::int32_t BUMON = 0;
    std::int32_t BUMONCNT = 0;
    std::int32_t SIWAKE = 0;
    std::int32_t TOTALSIWAKE = 0;
    std::int32_t VERSION1[3] = {0, 0, 0}; // major, minor 1, minor 2
    std::string VERSION2;
    std::uint8_t GASSANKBN = 0;
    std::int32_t USEMYNUMBER = 0;
    std::uint8_t CLOUD_SHARE = 0;

    bool operator==(const TDataInfomationRec&) const = default;
};

// Sections and state values of the information file.
constexpr const char* kDataStsSection = "DATASTS";
constexpr const char* kDataInfoSection = "DATAINFO";
constexpr std::uint8_t kDataStatusUnreachable = 0;
constexpr std::uint8_t kDataStatusFree = 1;
constexpr std::uint8_t kDataStatusInUse = 2;
constexpr std::uint8_t kDataStatusLocked = 3;
constexpr std::uint8_t kDataStatusPasting = 7;
constexpr std::uint8_t kDataStatusDamaged = 10;
constexpr std::uint8_t kShareStatusShared = 1;
constexpr std::uint8_t kShareStatusTakenOut = 2;

// What TDataInfomation::FreeStaleInUseMark found.
enum class TStaleMark {
    None,         // the information file does not say in use
    Freed,        // it said in use by the operator, and is free now
    HeldElsewhere // another operator's mark, or the data file is open in a database engine
};

// One installed product generation: its data version and display name ("23版").
struct TDataVersionRec {
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::string Name;
};

// The product version list, in the order the entries were added.
class TSeihinVersionList {
public:
    // Unless the edition is the "Merivald" one (EditionKind 1), the three fixed entries
    // 1.0 "09版", 2.0 "10版", 3.0 "11版"; then the installed products of the registry
    // (registry.ini of commonAppData; default: the platform's folder): the subkeys of the
    // profile's Application RegKey whose upper-case name contains the Zaimu RegKey, each
    // with its "Version" (three dot-separated numbers, else skipped) and "Type" values.
    // A registry that cannot be read gives no installed products.
    explicit TSeihinVersionList(const std::string& commonAppData = {});

    const std::vector<TDataVersionRec>& Items() const { return m_items; }
    // Adds an entry unless one with the same major and minor exists; true when added.
    bool Add(const TDataVersionRec& rec);

private:
    std::vector<TDataVersionRec> m_items;
};

// The information file of a data folder: the data database file name (the profile's
// DataFile) with ".ini" in place of its extension, beside it.
std::string DataInfoFilePath(const std::string& folder);

// Reads both sections of an information file into rec (defaults for missing keys and
// values that are not numbers of the field's range); an empty DATALISTNAME takes
// SHOUGOU. A missing file gives the defaults. Raises platform::ProfileError when the
// file exists but cannot be read.
void ReadDataInfoFile(const std::string& file, TDataInfomationRec& rec);

// "%d.%d.%d" of VERSION1 and its reverse: the value split at ".", the first three pieces
// taken (missing pieces, and pieces that are not numbers, read 0).
std::string Version1Text(const TDataInfomationRec& rec);
void ParseVersion1(const std::string& text, TDataInfomationRec& rec);

class TDataInfomation {
public:
    // PlaceMode 0, the version list built (registry of commonAppData, see
    // TSeihinVersionList), Info cleared. The database module must outlive the object.
    explicit TDataInfomation(TDM& dm, const std::string& commonAppData = {});

    // The SystemMode value the object works for; set by its user after creation.
    std::uint8_t PlaceMode = 0;
    // The working copy most operations fill.
    TDataInfomationRec Info;
    const TSeihinVersionList& VersionList() const { return m_versions; }
    // Parameters of the message box of the two access checks.
    platform::TMessage2InfoRec MessageInfo;

    // Called after each file of a shared-data copy has been written (name of the file).
    // A seam for tests that make the copy fail halfway; no user in the program.
    std::function<void(const std::string& file)> OnCopyProgress;

    static void ClearRec(TDataInfomationRec& rec);

    // Fills rec from the attached data database (attached to DataPath first when it is
    // not). Database error 335544569 (a column an older data database lacks) is raised
    // to the caller unchanged; other failures are reported and give false.
    bool GetDataInfoRec(TDataInfomationRec& rec);
    // Attaches the data of folder (when its database file exists), GetDataInfoRec,
    // releases it.
    bool GetDataInfoRecOf(const std::string& folder, TDataInfomationRec& rec);

    // The state and description of a data set: stand-alone from the information file
    // (written first when a local data folder has none), client/server from the data
    // list and the data database. False when nothing is there (stand-alone) or when
    // another operator holds the data lock (client/server, STATUS 3).
    bool ReadIniFile(const std::string& host, const std::string& folder, TDataInfomationRec& rec);
    bool ReadDataInfo(const std::string& folder, TDataInfomationRec& rec);

    // The information file operations act only when PlaceMode is 0 or above 2 and the
    // folder is not empty. Each write is one atomic replace of the file.
    // Both sections (empty section) or one, rewritten in key order from rec (which becomes Info).
    void WriteIniFile(const std::string& folder, const std::string& section, const TDataInfomationRec& rec);
    void WriteIniValue(const std::string& folder, const std::string& section, bool deleteKey, const std::string& value,
                       const std::string& key);
    void RefreshIniFile(const std::string& folder, const std::string& section);
    // STATUS (SHARE_STATUS) = state; for 1 the operator keys are removed, otherwise the
    // logged-in operator's code and name are written.
    void SetDataStatus(const std::string& folder, int state);
    void SetShareStatus(const std::string& folder, int state);
    // The in-use mark that a holder which ended without releasing the data (a process
    // that was killed or crashed) left in the information file of folder: set free
    // (SetDataStatus 1) when the file still says in use by operatorCode and no database
    // engine has the data database file open (another run of the same operator may
    // hold it). Only where information files are written.
    TStaleMark FreeStaleInUseMark(const std::string& folder, std::int32_t operatorCode);
    // SetShareStatus when SHARE_STATUS differs from state (1 or 2); true when written.
    bool ChangeShareStatus(const std::string& folder, int state);

    // Shared data copies: 1 copied, 0 failed, -1 refused.
    int TakeFromShare(const std::string& sharedFolder, const std::string& localFolder, bool quiet);
    int StoreToShare(const std::string& sharedFolder, const std::string& localFolder, bool quiet);

    // Writes the list name (fitted to 40 bytes), the update lock and the read-only flag
    // into the data database of folder.
    void UpdateDataInfomation(const std::string& host, const std::string& folder, TDataInfomationRec& rec);

    // Access checks; neither leaves the data attached.
    bool IsDataSiyouKengen(const std::string& folder);
    bool IsDataPasswordAuth(const std::string& folder);

    // Display name of a data version: the list entry of the same "%d.%d", else that text.
    std::string VersionText(int major, int minor) const;

private:
    bool writesInfoFile(const std::string& folder) const;
    bool dataFileExists(const std::string& folder) const;
    bool readStandAlone(const std::string& host, const std::string& folder, TDataInfomationRec& rec);
    bool readClientServer(const std::string& host, const std::string& folder, TDataInfomationRec& rec);
    void setStatusKeys(const std::string& folder, const char* statusKey, const char* codeKey, const char* nameKey,
                       int state);
    // A failed copy shows its message unless quiet.
    bool copyDataFiles(const std::string& from, const std::string& to, bool quiet);
    void showCheckMessage(const std::string& line1, const std::string& line2);

    TDM& m_dm;
    TSeihinVersionList m_versions;
};

} // namespace zeruba::db
