#pragma once

// The argument and environment lists of a program the benchmarks start with
// posix_spawn: the program's path, then its arguments; this process's environment with
// the given entries added or replaced.

#include <map>
#include <string>
#include <vector>

namespace zeruba::bench {

class SpawnLists {
public:
    SpawnLists(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env);
    SpawnLists(const SpawnLists&) = delete;
    SpawnLists& operator=(const SpawnLists&) = delete;

    char* const* argv() { return m_argv.data(); }
    char* const* envp() { return m_envp.data(); }

private:
    std::vector<std::string> m_argText;
    std::vector<std::string> m_envText;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
};

} // namespace zeruba::bench
