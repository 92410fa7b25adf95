/*
 * Lists the data sets of an installation by attaching its system database with the demo
 * installation's user, loading the named data list through the data list control and marking each
 * row the wizard's filter would show. Two guards swap process-wide state for the look-up, the
 * settings the database module reads and the current interaction, and put it back on exit, even
 * when an exception passes. Messages collected meanwhile become one DemoError.
 */
#include "tools/demo/DemoListing.h"

#include "config/SystemDef.h"
#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "platform/ScriptedInteraction.h"
#include "selection/DataKensaku.h"
#include "selection/DataSentakuListCtl.h"
#include "tools/demo/DemoData.h"
#include "tools/demo/DemoInstaller.h"

#include <algorithm>

namespace zeruba::tools::demo {

namespace {

// The process-wide settings the database module reads, set for the look-up and put back
// afterwards.
class ScopedSystemSettings {
public:
    // The whole settings record and mode are copied before any field changes, so the destructor
    // restores them exactly.
    explicit ScopedSystemSettings(const std::string& dataDir)
        : m_saved(config::SystemDef), m_savedMode(config::SystemMode) {
        config::SystemDef.DataDir = dataDir;
        config::SystemDef.UserName = install::kDatabaseUser;
        config::SystemDef.Password = install::kDatabasePassword;
        config::SystemDef.GroupId = install::kGroupId;
        config::SystemDef.HostName.clear();
        config::SystemMode = 0;
    }
    ~ScopedSystemSettings() {
        config::SystemDef = m_saved;
        config::SystemMode = m_savedMode;
    }
    // Copying is deleted so the saved state is put back only once.
    ScopedSystemSettings(const ScopedSystemSettings&) = delete;
    ScopedSystemSettings& operator=(const ScopedSystemSettings&) = delete;

private:
    config::TSystemDef m_saved;
    std::uint8_t m_savedMode;
};

class ScopedInteraction {
public:
    // Keeps the previous interaction before installing i; i must outlive this guard.
    explicit ScopedInteraction(platform::Interaction& i) : m_previous(&platform::interaction()) {
        platform::setInteraction(&i);
    }
    ~ScopedInteraction() { platform::setInteraction(m_previous); }
    ScopedInteraction(const ScopedInteraction&) = delete;
    ScopedInteraction& operator=(const ScopedInteraction&) = delete;

private:
    platform::Interaction* m_previous;
};

} // namespace

std::vector<ListedDataSet> listDataSets(const std::string& dataDir) {
    ScopedSystemSettings settings(dataDir);
    // Messages of the database module become the error of the look-up, not a dialog.
    platform::ScriptedInteraction messages;
    std::vector<ListedDataSet> listed;
    {
        // The inner block ends the guard and the database module before the messages are checked,
        // so the previous interaction is back when the error is thrown.
        ScopedInteraction scoped(messages);
        db::TDM dm;
        // When the connection fails, no rows are added; only collected messages report the
        // failure, otherwise an empty list is returned.
        if (dm.fnAccDefConnected("", true)) {
            dm.GetSystemDbVersion();
            selection::TDataSentakuListCtl ctl(dm);
            ctl.ListKind = selection::TDataListKind::Named;
            ctl.Execute(false, selection::sortkind::kRec, "", false);
            selection::TDataKensakuRec saved;
            const selection::TDataKensakuRec wizard =
                selection::EffectiveConditions(saved, selection::WizardLaunchConditions());
            // shown holds indices into DataList: with shown {0, 2}, rows 0 and 2 are marked
            // listedByWizard and row 1 is not, though all three are listed.
            const selection::TDataSentakuRecDispArray shown = selection::FilterDataList(ctl.DataList, wizard);
            for (std::size_t i = 0; i < ctl.DataList.size(); ++i) {
                const selection::TDataSentakuRec& row = ctl.DataList[i];
                ListedDataSet& set = listed.emplace_back();
                set.rec = row.REC;
                set.code = row.DATACODE;
                set.listName = row.ENTTEXT;
                set.company = row.SHOUGOU;
                set.period = row.PeriodText;
                set.folder = row.WorkFolder;
                set.versionText = row.VER_TEXT;
                set.listedByWizard = std::find(shown.begin(), shown.end(), static_cast<int>(i)) != shown.end();
            }
        }
    }
    // Each message gets a leading space, giving "...could not be read: A B".
    if (!messages.messageTexts().empty()) {
        std::string text;
        for (const std::string& m : messages.messageTexts()) {
            text += " " + m;
        }
        throw DemoError("the data list of " + dataDir + " could not be read:" + text);
    }
    return listed;
}

} // namespace zeruba::tools::demo
