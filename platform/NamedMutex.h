#pragma once

// System-wide named mutexes, as the accounting product and this program use them
// to refuse running side by side. A mutex is a lock file under
// runtimeDir()/mutex/<name>, held with flock for the holder's lifetime; a lock left
// by a dead process is free again, since the kernel drops it with the process.
// flock locks belong to an open file description, so a second NamedMutex of the same
// name in the same process conflicts as another process's would. Lock files are never
// removed (removing one would let two holders lock different files of one name).
// Another program (a shell script, a test) holds a mutex with
// `flock -x <lockPath(name)> <command>`.

#include <memory>
#include <string>

namespace zeruba::platform {

class NamedMutex {
public:
    // True while another process (or another NamedMutex of this process) holds the name.
    static bool isHeld(const std::string& name);
    // Creates and holds the named mutex; nullptr when it is already held elsewhere.
    static std::unique_ptr<NamedMutex> create(const std::string& name);
    // The lock file of a name (its folder is created on demand).
    static std::string lockPath(const std::string& name);
    // Names are 1 to 200 characters of A-Z a-z 0-9 "_" "." "-", without "..". Every
    // function above throws std::invalid_argument for another name, and
    // std::runtime_error when the lock file cannot be opened or locked for a reason
    // other than another holder (runtime folder unusable, too many open files).
    static bool isValidName(const std::string& name);

    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    const std::string& name() const { return m_name; }

private:
    NamedMutex(std::string name, int fd);
    std::string m_name;
    int m_fd = -1;
};

} // namespace zeruba::platform
