#pragma once

// The version of the project's programs, set once in the build (project(VERSION) of the
// top CMakeLists.txt), and the commit they were built from.

#include <string>
#include <string_view>

namespace zeruba::config {

struct BuildInfo {
    std::string_view version;
    // The commit the programs were built from; empty when the sources were not a git tree
    // (a source package).
    std::string_view commit;
    // The tree had changes that were not committed when the programs were built.
    bool modified = false;
};

BuildInfo buildInfo();

// What every program prints for --version: "<program> (zeruba-rendo) <version>", then
// "commit <hash>" (followed by " (modified)" for a tree with uncommitted changes) when
// the commit is known. Each line ends with a line break.
std::string versionText(std::string_view program);

} // namespace zeruba::config
