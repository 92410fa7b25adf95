#pragma once

// The read-only registry of the accounting product's installation: the file
// registry.ini in the common application data folder. Each section name is a key
// path below HKEY_LOCAL_MACHINE ("SOFTWARE\\Maker\\Product"); its entries are the
// string values of that key. Subkeys are listed in file order.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::platform {

class Registry {
public:
    // Reads registry.ini from the given common application data folder
    // (default: commonAppDataDir()). A missing file is an empty registry.
    explicit Registry(std::string commonAppData = {});

    // Direct subkey names of a key path, in file order (compared without case; "\\" or "/" separators).
    std::vector<std::string> subKeys(std::string_view keyPath) const;
    bool keyExists(std::string_view keyPath) const;
    std::optional<std::string> readString(std::string_view keyPath, std::string_view valueName) const;

private:
    std::string m_file;
};

} // namespace zeruba::platform
