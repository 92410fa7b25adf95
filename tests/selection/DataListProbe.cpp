// A program the data list tests start when a load must end a process: it attaches a
// system database through a server with the database module, and loads the data list
// of a place (or the places themselves) after the test has cut the connection, which
// ends the process through the fatal stop.
//
//   test_selection_probe <host> <system folder> <log folder> <message log> <go file> list|places [<place>]
//
// Environment: ZERUBA_FB_USER, ZERUBA_FB_PASSWORD (default VORNE / lodrix).
// Prints "ATTACHED" after attaching, waits until the go file exists (the test cuts the
// connection meanwhile), then loads. Exit code: 2 after the fatal stop; 0 when the
// load ended without it, 1 when the attachment failed.

#include "config/SystemDef.h"
#include "db/TDM.h"
#include "platform/ScriptedInteraction.h"
#include "selection/DataPlaces.h"
#include "selection/DataSentakuListCtl.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

using namespace zeruba;

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: test_selection_probe <host> <system folder> <log folder> <message log> "
                             "<go file> list|places [<place>]\n");
        return 1;
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    const char* user = std::getenv("ZERUBA_FB_USER");
    const char* password = std::getenv("ZERUBA_FB_PASSWORD");
    config::SystemMode = 1;
    config::SystemDef.HostName = argv[1];
    config::SystemDef.DataDir = argv[2];
    config::SystemDef.UserName = user != nullptr ? user : "VORNE";
    config::SystemDef.Password = password != nullptr ? password : "lodrix";
    config::SystemDef.LogDir = argv[3];
    config::SystemDef.ComputerName = "PROBE";
    config::SystemDef.GroupId = 10000;
    config::AppInfo.ZaimuDataListCnt = 120;
    platform::ScriptedInteraction ui;
    ui.setLogFile(argv[4]);
    platform::setInteraction(&ui);

    db::TDM dm;
    if (!dm.fnAccDefConnected("", true)) {
        return 1;
    }
    dm.GetSystemDbVersion();
    std::printf("ATTACHED\n");
    std::fflush(stdout);
    const std::string go = argv[5];
    for (int i = 0; i < 3000 && !std::filesystem::exists(go); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (std::string(argv[6]) == "places") {
        selection::DataPlaces places(dm);
        const bool loaded = places.LoadPlaces(false);
        std::printf("PLACES %d %zu\n", loaded ? 1 : 0, places.places().size());
        return 0;
    }
    selection::TDataSentakuListCtl ctl(dm);
    ctl.SetDataPlace(argc == 8 ? std::atoi(argv[7]) : 0);
    ctl.Execute(false, selection::sortkind::kRec, "", false);
    std::printf("LOADED %zu\n", ctl.DataList.size());
    return 0;
}
