#pragma once

// System-wide named mutexes, as the accounting product and this program use them
// to refuse running side by side. A mutex is a lock file under
// runtimeDir()/mutex/<name>, held with flock for the holder's lifetime; a lock left
// by a dead process is free again, since the kernel drops it with the process.

#include <memory>
#include <string>

namespace zeruba::platform {

class NamedMutex {
public:
    // True while another process (or another NamedMutex of this process) holds the name.
    static bool isHeld(const std::string& name);
    // Creates and holds the named mutex; nullptr when it is already held elsewhere.
    static std::unique_ptr<NamedMutex> create(const std::string& name);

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
