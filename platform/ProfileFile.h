#pragma once

// Windows-style profile (ini) files as the accounting product and the tax product
// share them: "[Section]" headers, "Key=Value" lines, CP932 on disk.
// Section and key names compare without regard to case; lines this class does not
// understand (comments, blank lines, text outside a section) and the order of
// everything are kept when the file is rewritten. Every write replaces the file
// atomically, so a failure never leaves a truncated file.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zeruba::platform {

class ProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ProfileFile {
public:
    // Reads the file when it exists. A missing file is an empty profile.
    // Throws ProfileError when the path exists but cannot be read (a folder,
    // no permission).
    explicit ProfileFile(std::string path);

    const std::string& path() const { return m_path; }
    // True when the file existed when it was last read or has been written since.
    bool exists() const { return m_exists; }

    // Re-reads the file from disk (throws as the constructor does).
    void reload();

    // Value of a key; the default when the key or section is missing. Values are
    // trimmed of surrounding blanks; one pair of enclosing double quotes is removed.
    std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // Leading decimal integer of the value (optional sign); the default when the key is missing
    // or the value does not start with a number.
    int readInteger(std::string_view section, std::string_view key, int def) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;

    // All "key=value" entries of a section in file order (keys as written).
    std::vector<std::pair<std::string, std::string>> readSection(std::string_view section) const;
    std::vector<std::string> sectionNames() const;

    // Sets a key, adding the section at the end and the key at the end of its
    // section when missing. Throws ProfileError when the file cannot be replaced
    // (or when the value cannot be written in CP932); the file on disk is then unchanged.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    // Removes a section with all its lines; nothing happens when it is missing.
    void eraseSection(std::string_view section);
    // Removes one key; nothing happens when it is missing.
    void deleteKey(std::string_view section, std::string_view key);

    // Writes are already on disk when they return; flush() only makes sure, as the
    // Windows profile functions' flush call does (it rewrites a file that a failed
    // write left stale, and throws ProfileError when that fails).
    void flush();

private:
    struct Line {
        std::string raw;     // the line as read (UTF-8), without line end
        std::string section; // section the line belongs to (for a header: its own name)
        std::string key;     // key of a "key=value" line, empty otherwise
        std::string value;
        bool header = false;
    };
    void save();
    std::vector<Line> m_lines;
    std::string m_path;
    bool m_exists = false;
    bool m_dirty = false;
};

} // namespace zeruba::platform
