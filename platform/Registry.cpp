#include "platform/Registry.h"

#include "platform/AsciiText.h"
#include "platform/Folders.h"

#include <algorithm>

namespace zeruba::platform {

namespace {

// The names of a key path: "SOFTWARE\\Maker//Product\\" -> {SOFTWARE, Maker, Product}.
std::vector<std::string> keyNames(std::string_view path) {
    std::vector<std::string> names;
    std::string current;
    for (const char c : path) {
        if (c == '\\' || c == '/') {
            if (!current.empty()) {
                names.push_back(std::move(current));
                current.clear();
            }
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        names.push_back(std::move(current));
    }
    return names;
}

// True when the first names of key are those of ancestor (without case).
bool startsWithKey(const std::vector<std::string>& key, const std::vector<std::string>& ancestor) {
    return key.size() >= ancestor.size() &&
           std::equal(ancestor.begin(), ancestor.end(), key.begin(),
                      [](const std::string& a, const std::string& b) { return equalsIgnoringCase(a, b); });
}

std::string registryFile(const std::string& commonAppData) {
    const std::string folder = commonAppData.empty() ? commonAppDataDir() : commonAppData;
    // Without a common application data folder there is no registry file at all.
    return folder.empty() ? std::string() : joinPath(folder, "registry.ini");
}

} // namespace

Registry::Registry(std::string commonAppData) : m_file(registryFile(commonAppData)), m_profile(m_file) {}

std::vector<std::string> Registry::subKeys(std::string_view keyPath) const {
    const std::vector<std::string> parent = keyNames(keyPath);
    std::vector<std::string> children;
    for (const std::string& section : m_profile.sectionNames()) {
        const std::vector<std::string> key = keyNames(section);
        if (key.size() <= parent.size() || !startsWithKey(key, parent)) {
            continue;
        }
        const std::string& child = key[parent.size()];
        if (std::none_of(children.begin(), children.end(),
                         [&](const std::string& known) { return equalsIgnoringCase(known, child); })) {
            children.push_back(child);
        }
    }
    return children;
}

bool Registry::keyExists(std::string_view keyPath) const {
    const std::vector<std::string> wanted = keyNames(keyPath);
    if (wanted.empty()) {
        return true; // the root key itself
    }
    const std::vector<std::string> sections = m_profile.sectionNames();
    return std::any_of(sections.begin(), sections.end(),
                       [&](const std::string& section) { return startsWithKey(keyNames(section), wanted); });
}

std::optional<std::string> Registry::readString(std::string_view keyPath, std::string_view valueName) const {
    const std::vector<std::string> wanted = keyNames(keyPath);
    // One key may be written as several sections ("A\\B" and "a/b"): the first that
    // has the value gives it.
    for (const std::string& section : m_profile.sectionNames()) {
        const std::vector<std::string> key = keyNames(section);
        if (key.size() == wanted.size() && startsWithKey(key, wanted) && m_profile.hasKey(section, valueName)) {
            return m_profile.readString(section, valueName);
        }
    }
    return std::nullopt;
}

} // namespace zeruba::platform
