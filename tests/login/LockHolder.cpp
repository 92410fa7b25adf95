// Holds a database attached from another process, as a second program using the same
// file does: attaches the database named on the command line, prints "attached", and
// detaches and ends on SIGTERM (or after a minute, so that it never outlives a test).

#include "fb/Database.h"
#include "fb/DbError.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: login_lock_holder <database> <user> <password>\n");
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGALRM);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    try {
        zeruba::fb::Database database;
        database.setName(argv[1]);
        database.setLogin(argv[2], argv[3]);
        database.attach();
        std::printf("attached\n");
        std::fflush(stdout);
        alarm(60);
        int received = 0;
        sigwait(&signals, &received);
        database.detach();
        return 0;
    } catch (const zeruba::fb::DbError& e) {
        std::fprintf(stderr, "%d %s\n", static_cast<int>(e.statusCode()), e.what());
        return 1;
    }
}
