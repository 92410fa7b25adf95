/*
 * Builds the null-terminated argv and envp arrays that posix_spawn takes: the program and then its
 * arguments, and this process's environment with the given entries laid over it. Both arrays point
 * into strings owned by the same object.
 */
#include "bench/SpawnLists.h"

extern char** environ;

namespace zeruba::bench {

SpawnLists::SpawnLists(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) {
            all[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    for (const auto& [k, v] : env) {
        all[k] = v;
    }
    for (const auto& [k, v] : all) {
        m_envText.push_back(k + "=" + v);
    }
    // Pointers are taken only once m_envText is complete, because a later push_back could
    // reallocate the vector and leave earlier pointers dangling.
    for (std::string& e : m_envText) {
        m_envp.push_back(e.data());
    }
    m_envp.push_back(nullptr);
    m_argText.push_back(program);
    m_argText.insert(m_argText.end(), args.begin(), args.end());
    for (std::string& a : m_argText) {
        m_argv.push_back(a.data());
    }
    m_argv.push_back(nullptr);
}

} // namespace zeruba::bench
