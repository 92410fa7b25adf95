#pragma once

// Windows-style profile (ini) files as the accounting product and the tax product
// share them: "[Section]" headers, "Key=Value" lines, CP932 on disk.
// Section and key names compare without regard to case (ASCII letters); lines this
// class does not understand (comments, blank lines, text outside a section) and the
// order of everything are kept when the file is rewritten. Every write replaces the
// file atomically, so a failure never leaves a truncated file.
//
// Reading rules:
// - Lines end in CR LF or LF; the file is written back with CR LF throughout.
// - "[Name]" starts a section (blanks around the line and the name are ignored; the
//   name ends at the last "]"). A "[" line without "]" is an unknown line.
// - A line starting with ";" is a comment. Any other line with "=" is an entry: the
//   key is the text before the first "=", the value the text after it, both trimmed of
//   blanks and tabs. An entry with an empty key, or one before the first section, is
//   kept but never read.
// - A section name appearing twice is one section: lookups see its entries in file
//   order. A key appearing twice: the first one wins.
// - Bytes that are not valid CP932 read as blanks (one per byte) and are written back
//   unchanged unless their line is rewritten.
//
// What is read as a profile file (readProfileBytes): a regular file of at most
// kMaxProfileFileSize bytes without NUL bytes. The file is opened without waiting, so a
// named pipe, a device or a socket in its place is refused at once instead of blocking
// the program; a folder, a file that is too large and a binary file (any NUL byte: the
// Windows products write their profiles as ANSI text, which never holds one) are
// refused too. Every refusal is a ProfileError whose text is a message for the user
// (Japanese, naming the file).

#include "platform/AtomicFile.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace zeruba::platform {

class ProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest profile file read: 1 MiB. The profiles this program shares hold a few
// hundred lines; anything near this size is not one of them.
inline constexpr std::size_t kMaxProfileFileSize = 1024 * 1024;

// The bytes of a profile (or other small settings) file, by the rules above; nullopt
// when there is nothing of that name (or a folder on the way is missing). maxSize
// lowers the size limit for files that are smaller by nature.
// Throws ProfileError (message for the user) when the name is taken by something that
// is not such a file, or when it cannot be read.
// With SymlinkPolicy::Refuse a symbolic link in the file's place is refused too (it is
// never opened).
std::optional<std::string> readProfileBytes(const std::string& path, std::size_t maxSize = kMaxProfileFileSize,
                                            SymlinkPolicy links = SymlinkPolicy::Follow);

class ProfileFile {
public:
    // Reads the file when it exists. A missing file is an empty profile.
    // Throws ProfileError when the path exists but cannot be read as a profile file
    // (see readProfileBytes: a folder, a named pipe or device, too large, binary, no
    // permission).
    // links: SymlinkPolicy::Refuse for a file that must be a regular file of its own
    // folder: a symbolic link in its place is refused when it is read and when it is
    // written (ProfileError), and a write never goes through one (see AtomicFile.h).
    explicit ProfileFile(std::string path, SymlinkPolicy links = SymlinkPolicy::Follow);

    const std::string& path() const { return m_path; }
    // Mode of the file when a write creates it (default 0644; use 0600 for a file that
    // holds a password). An existing file keeps its own mode.
    void setNewFileMode(mode_t mode) { m_newFileMode = mode; }
    // With deferred writes, changes stay in this object until flush(), which writes them
    // all in one atomic replace: a group of keys that belong together reaches the disk
    // completely or not at all.
    void setDeferredWrites(bool on) { m_deferred = on; }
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

    // All "key=value" entries of a section in file order (keys as written, values as
    // readString gives them); a key appearing twice is listed once, with its first value.
    std::vector<std::pair<std::string, std::string>> readSection(std::string_view section) const;
    // Section names in file order, each once (as first written).
    std::vector<std::string> sectionNames() const;

    // Sets a key, adding the section at the end and the key at the end of its
    // section when missing. Throws ProfileError when the file cannot be replaced
    // (or when the value cannot be written in CP932, or the file would grow beyond
    // kMaxProfileFileSize); the file on disk is then unchanged.
    // A value that would not read back as written (blanks at either end, or enclosing
    // double quotes) is written inside one pair of double quotes, so readString, and the
    // Windows profile functions, give it back exactly.
    // Names and values are refused (ProfileError, nothing written) when they cannot be
    // stored as one line: a line break in any of them, and a key that is empty, contains
    // "=", or starts with "[" or ";".
    // Before writing, a file that another program changed since it was read is read
    // again, so that its changes are kept (unless a failed write of this object is still
    // pending, see flush()). A key that already has the value, written the same way,
    // changes nothing: the file is not replaced.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    // Removes a section with all its lines (every part of it, when its name appears
    // twice); nothing happens when it is missing. Throws as writeString does.
    void eraseSection(std::string_view section);
    // Removes a key (every line of it, when it appears twice); nothing happens when it
    // is missing. Throws as writeString does.
    void deleteKey(std::string_view section, std::string_view key);

    // Writes are already on disk when they return (unless deferred); flush() only makes sure, as the
    // Windows profile functions' flush call does (it rewrites a file that a failed
    // write left stale, and throws ProfileError when that fails). A failed write keeps
    // its change in this object: reads see it, and the next write or flush() retries it.
    void flush();

private:
    struct Line {
        std::string raw;     // the line's bytes on disk (CP932), without line end
        std::string section; // section the line belongs to (for a header: its own name), UTF-8
        std::string key;     // key of a "key=value" line, empty otherwise, UTF-8
        std::string value;   // value as read: trimmed, enclosing quotes removed, UTF-8
        bool header = false;
        bool inSection = false; // false for lines before the first header
    };
    // What identifies the file version last read or written: another program's
    // replace or rewrite changes at least one of these.
    struct FileStamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modifiedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp stampOf(const std::string& path) const;
    void load();
    void refreshIfChangedOnDisk();
    void save();
    void commitChange();
    static Line parseLine(std::string raw, const Line* previous);
    const Line* findKey(std::string_view section, std::string_view key) const;
    std::vector<Line> m_lines;
    std::string m_path;
    FileStamp m_stamp;
    mode_t m_newFileMode = 0644;
    SymlinkPolicy m_links = SymlinkPolicy::Follow;
    bool m_exists = false;
    bool m_dirty = false;
    bool m_deferred = false;
};

} // namespace zeruba::platform
