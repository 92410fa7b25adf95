// A program the database tests start when an operation must end a process: it attaches
// a data database through a server with the database module, and reports a lost
// connection as the program does (which ends the process through the fatal stop).
//
//   test_db_probe <host> <folder> <log folder> <message log> [<go file>]
//
// Environment: ZERUBA_FB_USER, ZERUBA_FB_PASSWORD (default VORNE / lodrix).
// With a go file: prints "ATTACHED" after attaching, waits until the go file exists
// (the test cuts the connection meanwhile), then reads the data version.
// Without one: the attachment itself is expected to fail.
// Exit code: 2 after the fatal stop; 0 or 1 when the process was not ended by it.

#include "config/SystemDef.h"
#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "platform/ScriptedInteraction.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

using namespace zeruba;

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: test_db_probe <host> <folder> <log folder> <message log> [<go file>]\n");
        return 1;
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    const char* user = std::getenv("ZERUBA_FB_USER");
    const char* password = std::getenv("ZERUBA_FB_PASSWORD");
    config::SystemMode = 1;
    config::SystemDef.HostName = argv[1];
    config::SystemDef.UserName = user != nullptr ? user : "VORNE";
    config::SystemDef.Password = password != nullptr ? password : "lodrix";
    config::SystemDef.LogDir = argv[3];
    config::SystemDef.ComputerName = "PROBE";
    platform::ScriptedInteraction ui;
    ui.setLogFile(argv[4]);
    platform::setInteraction(&ui);

    db::TDM dm;
    const bool attached = dm.fnAccDatConnected("", argv[2], false);
    if (argc == 5) {
        return attached ? 0 : 1;
    }
    if (!attached) {
        return 1;
    }
    std::printf("ATTACHED\n");
    std::fflush(stdout);
    const std::string go = argv[5];
    for (int i = 0; i < 3000 && !std::filesystem::exists(go); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string version;
    dm.fnGetDataBaseVer(version);
    std::printf("VERSION %s\n", version.c_str());
    return 0;
}
