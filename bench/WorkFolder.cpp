/*
 * Picks a benchmark's work folder: either the given path, or a new unique folder made by mkdtemp
 * under the temporary folder. Only a folder made here is removed at destruction, and only when it
 * is not kept; otherwise its path is printed.
 */
#include "bench/WorkFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zeruba::bench {

namespace fs = std::filesystem;

WorkFolder::WorkFolder(const std::string& given, const std::string& prefix, bool keep) : m_keep(keep) {
    std::string path = given;
    if (path.empty()) {
        path = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(path.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        }
        m_made = true;
    }
    m_path = fs::absolute(path).string();
}

WorkFolder::~WorkFolder() {
    if (m_made && !m_keep) {
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(m_path, error);
    } else {
        std::printf("work folder kept: %s\n", m_path.c_str());
    }
}

} // namespace zeruba::bench
