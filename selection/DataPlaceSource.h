#pragma once

// Where the data selection screen gets its data places from in client/server mode:
// the places in use (number, name, folder) for its drop-down and the settings dialog
// of the places behind its "設定" button. Stand-alone mode has no places.

#include <cstdint>
#include <string>
#include <vector>

namespace zeruba::selection {

struct TDataPlaceItem {
    std::int32_t REC = 0; // 0: the installation's own data folder
    std::string NAME;
    std::string PATH;
};

class TDataPlaceSource {
public:
    virtual ~TDataPlaceSource() = default;
    // The places in use, in display order; place 0 first.
    virtual std::vector<TDataPlaceItem> PlacesInUse() = 0;
    // Shows the data places dialog ("データの場所の設定"); returns when it has closed.
    virtual void ShowPlaceSettings() = 0;
};

// The source without data places of their own: place 0 alone, the data folder of the
// server settings (DataDir), and no settings dialog.
class TDataFolderOnlySource final : public TDataPlaceSource {
public:
    std::vector<TDataPlaceItem> PlacesInUse() override;
    void ShowPlaceSettings() override {}
};

} // namespace zeruba::selection
