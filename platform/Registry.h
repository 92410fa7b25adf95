#pragma once

// The read-only registry of the accounting product's installation: the file
// registry.ini in the common application data folder. Each section name is a key
// path below HKEY_LOCAL_MACHINE ("SOFTWARE\\Maker\\Product"); its entries are the
// string values of that key. Subkeys are listed in file order.
// Key paths may use "\\" or "/" and compare without case; separators at either end and
// doubled separators do not count. A key exists when it has a section or when a
// section lies below it (as "SOFTWARE" exists once "SOFTWARE\\Maker" has a section).
// The file is read once, when the object is made.

#include "platform/ProfileFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::platform {

class Registry {
public:
    // Reads registry.ini from the given common application data folder
    // (default: commonAppDataDir()). A missing file is an empty registry; a file that
    // exists but cannot be read (a folder, no permission) throws ProfileError.
    explicit Registry(std::string commonAppData = {});

    // Path of the file read.
    const std::string& file() const { return m_file; }

    // Direct subkey names of a key path, in file order (compared without case; "\\" or "/" separators).
    std::vector<std::string> subKeys(std::string_view keyPath) const;
    bool keyExists(std::string_view keyPath) const;
    // A string value; nullopt when the key or the value is missing.
    std::optional<std::string> readString(std::string_view keyPath, std::string_view valueName) const;

private:
    std::string m_file;
    ProfileFile m_profile;
};

} // namespace zeruba::platform
