#pragma once

// The data sets of an installation as the data selection lists them: the named rows of
// the system database's data list, loaded through the data list control, each marked
// with whether the wizard's conditions (corporate data of major version 15) show it.

#include <string>
#include <vector>

namespace zeruba::tools::demo {

struct ListedDataSet {
    int rec = 0;
    std::string code;
    std::string listName;
    std::string company;
    std::string period;
    std::string folder; // the folder opened for the data set
    std::string versionText;
    bool listedByWizard = false;
};

// Attaches the system database below dataDir (embedded, with the installation's
// database user) for the look-up only. Throws DemoError when the list cannot be read.
std::vector<ListedDataSet> listDataSets(const std::string& dataDir);

} // namespace zeruba::tools::demo
