#pragma once

// The work folder of a benchmark: the one given, or a new one in the temporary folder,
// which is removed at the end unless it is to be kept.

#include <string>

namespace zeruba::bench {

class WorkFolder {
public:
    // given: a folder, or "" for a new "<temp>/<prefix>-XXXXXX". Throws std::system_error
    // when the new folder cannot be made.
    WorkFolder(const std::string& given, const std::string& prefix, bool keep);
    // Removes a folder made here unless kept; otherwise says where it is.
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& path() const { return m_path; } // absolute

private:
    std::string m_path;
    bool m_made = false;
    bool m_keep = false;
};

} // namespace zeruba::bench
