// zeruba-datacheck: the full validation of one database file, in a process of its own.
// The database module starts it (db/DataValidation.h) so that an engine that crashes
// or hangs on a damaged file takes only this process down. Not meant to be run by hand.
//
// Standard input and output are the link to the starting process (platform::ChildLink):
// it sends four messages, the service host (empty: the embedded engine), the database
// path as the server sees it, the user name and the password. This program answers
// "line <text>" for each output line of the validation, then "done"; or
// "error <status code>" and a line feed and the error's text when the service failed.
// Exit status 0 after an answer, 2 when the link broke first.
//
// Options: --ignore-checksums leaves page checksum errors out of the validation;
// --read-only keeps the validation from writing into the file.

#include "fb/DbError.h"
#include "fb/ServiceManager.h"
#include "platform/Locale.h"
#include "platform/SupervisedChild.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    bool ignoreChecksums = false;
    bool readOnly = false;
    for (int i = 1; i < argc; ++i) {
        ignoreChecksums = ignoreChecksums || std::strcmp(argv[i], "--ignore-checksums") == 0;
        readOnly = readOnly || std::strcmp(argv[i], "--read-only") == 0;
    }
    // The link keeps the original standard output; anything a library prints goes to
    // standard error instead of into the link.
    const int linkOut = dup(STDOUT_FILENO);
    if (linkOut < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        return 2;
    }
    // The client library reads the file name in the locale's character set.
    zeruba::platform::ensureUtf8Locale();
    zeruba::platform::ChildLink link(STDIN_FILENO, linkOut);
    std::optional<std::string> fields[4];
    for (std::optional<std::string>& field : fields) {
        field = link.receive();
        if (!field) {
            return 2;
        }
    }
    const std::string& host = *fields[0];
    const std::string& database = *fields[1];
    try {
        zeruba::fb::ServiceManager service;
        service.setHost(host);
        service.setLogin(*fields[2], *fields[3]);
        explicit_bzero(fields[3]->data(), fields[3]->size());
        service.attach();
        service.validate(
            database, [&link](const std::string& line) { link.send("line " + line); }, ignoreChecksums, readOnly);
        service.detach();
        link.send("done");
    } catch (const zeruba::fb::DbError& e) {
        link.send("error " + std::to_string(e.statusCode()) + "\n" + e.message());
    } catch (const std::exception& e) {
        link.send(std::string("error 0\n") + e.what());
    }
    // The engine crashes now and then in its shutdown after a service has run. The
    // service is detached and the answer sent: the process ends without running it.
    std::fflush(stderr);
    _exit(0);
}
