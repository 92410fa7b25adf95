#pragma once

// Something several processes of this user hold together, where the last one to let go
// cleans up (a record they share): a lock file under runtimeDir()/holds/<name>, which
// every holder keeps locked shared (flock) for as long as it holds. Letting go as the
// last holder turns the lock exclusive until the clean-up is done, so that nobody joins
// in between; a holder that dies lets go with its process. Lock files are never removed.

#include <chrono>
#include <memory>
#include <string>

namespace zeruba::platform {

class SharedHold {
public:
    // Joins the holders of name (a NamedMutex name: 1 to 200 of A-Z a-z 0-9 "_" "." "-").
    // Waits, up to wait, while the last holder is cleaning up; nullptr when the wait ends
    // first. Throws std::invalid_argument for another name and std::runtime_error when
    // the lock file cannot be opened or locked (runtime folder unusable).
    static std::unique_ptr<SharedHold> join(const std::string& name, std::chrono::milliseconds wait);
    // For a process that holds nothing itself (it cleans up after a holder that died): the
    // name taken exclusively when nobody holds it; nullptr while someone does. Throws as
    // join() does.
    static std::unique_ptr<SharedHold> takeIfFree(const std::string& name);

    ~SharedHold();
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;

    // Lets go. True when this was the last holder: the name then stays taken exclusively
    // until this object is destroyed. False when others still hold it: this object holds
    // nothing any more.
    bool leaveAsLast();

private:
    explicit SharedHold(int fd);
    int m_fd = -1;
};

} // namespace zeruba::platform
