/*
 * Reads a profile file into a list of parsed lines, answers every lookup from that list, and
 * writes changes back by re-encoding only the lines it touches and replacing the whole file.
 * readProfileBytes checks the path's type before and after opening it, limits the size and refuses
 * NUL bytes; load splits the bytes into lines, and parseLine carries each line's section forward
 * from the line before. Each mutator first calls refreshIfChangedOnDisk, which reloads when the
 * file's stamp differs from the one taken at the last load or save, unless a change is still
 * pending. Changes then go through commitChange, which saves at once or, with deferred writes,
 * only marks the object dirty until flush.
 */
#include "platform/ProfileFile.h"

#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/SystemErrorText.h"
#include "text/Cp932.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace zeruba::platform {

namespace {

// Both CR and LF count, because load ends a line at either one.
bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Only one pair is removed, and only from a value of at least two characters, so a lone `"` stays
// as it is.
std::string_view withoutEnclosingQuotes(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value.remove_prefix(1);
        value.remove_suffix(1);
    }
    return value;
}

// The value as it must stand in the file for readString to give it back unchanged.
std::string storedValue(std::string_view value) {
    // trimBlanks shortens the value only when a blank stands at either end: " 5" (2 characters)
    // trims to "5" (1), so it is stored as "\" 5\"", which parseLine trims and unquotes back to "
    // 5". An empty value stays unquoted and still reads back empty.
    const bool blankAtEnd = !value.empty() && (trimBlanks(value).size() != value.size());
    // A value such as "x" in quotes would lose them when read, so it gets a second pair that
    // parseLine removes again.
    const bool quoted = withoutEnclosingQuotes(value).size() != value.size();
    if (blankAtEnd || quoted) {
        return "\"" + std::string(value) + "\"";
    }
    return std::string(value);
}

std::string encodeLine(const std::string& path, std::string_view utf8) {
    try {
        return text::toCp932(utf8);
    } catch (const text::EncodingError& e) {
        // The converter names the character by its code ("U+20BB7").
        const std::string what = e.what();
        // The code runs from "U+" to the next space, or to the end of the message when no space
        // follows; a message without "U+" leaves the code out.
        const std::size_t at = what.find("U+");
        const std::string code =
            at == std::string::npos ? std::string() : what.substr(at, what.find(' ', at) - at) + "、";
        throw ProfileError("設定ファイルに書き込めない文字（" + code + "シフトJISにない文字）があります。\r" + path +
                           "\r" + std::string(utf8));
    }
}

// What stands in the place of a profile file when it is not a regular file.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "フォルダ";
    }
    if (S_ISFIFO(mode)) {
        return "名前付きパイプ";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "デバイス";
    }
    if (S_ISSOCK(mode)) {
        return "ソケット";
    }
    if (S_ISLNK(mode)) {
        return "シンボリックリンク";
    }
    return "通常のファイルでないもの";
}

[[noreturn]] void throwNotRegular(const std::string& path, mode_t mode) {
    throw ProfileError(std::string("設定ファイルの場所に") + kindOf(mode) + "があるため、読み込めません。\r" + path);
}

[[noreturn]] void throwTooLarge(const std::string& path, std::size_t maxSize) {
    throw ProfileError("設定ファイルが大きすぎるため、読み込めません（上限 " + std::to_string(maxSize) +
                       " バイト）。\r" + path);
}

[[noreturn]] void throwReadFailed(const std::string& path, int error) {
    throw ProfileError("設定ファイルを読み込めませんでした（" + systemErrorText(error) + "）。\r" + path);
}

// Closes a descriptor when the reader leaves.
struct Descriptor {
    // A negative fd, as a failed open gives, is never closed.
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

} // namespace

std::optional<std::string> readProfileBytes(const std::string& path, std::size_t maxSize, SymlinkPolicy links) {
    // The type is looked at before the open, so that nothing is opened that is not a
    // file (opening some devices acts on them), and again on the open descriptor, for
    // a name that was replaced in between.
    const bool refuseLinks = links == SymlinkPolicy::Refuse;
    struct stat before {};
    // With Refuse, lstat sees a link itself, so S_ISLNK reaches throwNotRegular instead of the
    // link's target being checked.
    if ((refuseLinks ? ::lstat(path.c_str(), &before) : ::stat(path.c_str(), &before)) != 0) {
        // A missing file or a missing folder on the way means there is no profile; any other
        // failure, such as no permission, is an error.
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throwReadFailed(path, errno);
    }
    if (!S_ISREG(before.st_mode)) {
        throwNotRegular(path, before.st_mode);
    }
    // Without O_NONBLOCK the open of a named pipe waits for a writer.
    const Descriptor file{
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (refuseLinks ? O_NOFOLLOW : 0))};
    if (file.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        if (refuseLinks && errno == ELOOP) {
            throwNotRegular(path, S_IFLNK); // made a link after the look above
        }
        throwReadFailed(path, errno);
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        throwReadFailed(path, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        throwNotRegular(path, st.st_mode);
    }
    // The negative check comes first so that the cast to size_t cannot turn a negative size into a
    // large or small number.
    if (st.st_size < 0 || static_cast<std::size_t>(st.st_size) > maxSize) {
        throwTooLarge(path, maxSize);
    }
    // A file that grows while it is read is read up to one byte over the limit.
    std::string content;
    // One byte beyond the size leaves room for the extra byte that shows the file grew.
    content.reserve(static_cast<std::size_t>(st.st_size) + 1);
    char buffer[65536];
    while (content.size() <= maxSize) {
        // The total asked for never exceeds maxSize + 1: with maxSize 1048576 and 1048570 bytes
        // already read, want is 7, so an oversized file stops the loop at maxSize + 1 bytes and is
        // refused below.
        const std::size_t want = std::min(sizeof buffer, maxSize + 1 - content.size());
        const ssize_t n = ::read(file.fd, buffer, want);
        if (n < 0) {
            // A read interrupted by a signal is simply repeated.
            if (errno == EINTR) {
                continue;
            }
            throwReadFailed(path, errno);
        }
        // Zero bytes means end of file.
        if (n == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    if (content.size() > maxSize) {
        throwTooLarge(path, maxSize);
    }
    // Checked only after the whole file is in memory, so any NUL anywhere refuses the file.
    if (content.find('\0') != std::string::npos) {
        throw ProfileError("設定ファイルがテキストファイルではないため、読み込めません。\r" + path);
    }
    return content;
}

ProfileFile::ProfileFile(std::string path, SymlinkPolicy links) : m_path(std::move(path)), m_links(links) {
    load();
}

void ProfileFile::reload() {
    load();
}

void ProfileFile::load() {
    // The stamp is taken before reading: a change between the two makes the next write
    // read the file again, never the other way round.
    const FileStamp stamp = stampOf(m_path);
    const std::optional<std::string> bytes = readProfileBytes(m_path, kMaxProfileFileSize, m_links);
    std::vector<Line> lines;
    // Without a file (nullopt) the line list stays empty and m_exists becomes false.
    if (bytes) {
        std::string_view rest(*bytes);
        // A line ends at CR LF, LF or a lone CR, so that no value read holds a line
        // break (a value with one could not be written back).
        while (!rest.empty()) {
            const auto end = rest.find_first_of("\r\n");
            const std::string_view raw = rest.substr(0, end);
            // next skips the break; a CR directly followed by LF is one break, so "a\r\nb" gives
            // two lines, and a break at the very end adds no empty line.
            std::size_t next = end == std::string_view::npos ? rest.size() : end + 1;
            if (end != std::string_view::npos && rest[end] == '\r' && next < rest.size() && rest[next] == '\n') {
                ++next;
            }
            rest = rest.substr(next);
            // The previous line is passed so parseLine can inherit its section; parseLine returns
            // before push_back can move the vector's storage.
            lines.push_back(parseLine(std::string(raw), lines.empty() ? nullptr : &lines.back()));
        }
    }
    // The object's state is only replaced after the read succeeded, so a ProfileError from reading
    // leaves the old lines and stamp in place.
    m_lines = std::move(lines);
    m_stamp = stamp;
    m_exists = bytes.has_value();
    m_dirty = false;
}

ProfileFile::Line ProfileFile::parseLine(std::string raw, const Line* previous) {
    Line line;
    if (previous) {
        // Every line starts in the section of the line before, so entries, comments and blanks
        // after a header belong to it until the next header.
        line.section = previous->section;
        line.inSection = previous->inSection;
    }
    // The decoded text only decides what the line is; the raw bytes are kept to write the line
    // back unchanged.
    const std::string decoded = text::fromCp932(raw);
    line.raw = std::move(raw);
    const std::string_view text = trimBlanks(decoded);
    if (text.empty() || text.front() == ';') {
        return line;
    }
    if (text.front() == '[') {
        // The last "]" ends the name: "[A]B]" gives the name "A]B".
        const auto close = text.rfind(']');
        // A "[" line without "]" stays an unknown line in the previous line's section.
        if (close != std::string_view::npos) {
            line.header = true;
            line.inSection = true;
            line.section = std::string(trimBlanks(text.substr(1, close - 1)));
        }
        return line;
    }
    const auto equals = text.find('=');
    // A line with "=" before the first header keeps an empty key, so findKey never matches it.
    if (equals != std::string_view::npos && line.inSection) {
        line.key = std::string(trimBlanks(text.substr(0, equals)));
        // Trimming comes before unquoting, so quotes after blanks are still removed.
        line.value = std::string(withoutEnclosingQuotes(trimBlanks(text.substr(equals + 1))));
    }
    return line;
}

// The first matching line in file order is returned; an empty key matches nothing, and headers are
// never matched.
const ProfileFile::Line* ProfileFile::findKey(std::string_view section, std::string_view key) const {
    section = trimBlanks(section);
    key = trimBlanks(key);
    if (key.empty()) {
        return nullptr;
    }
    for (const Line& line : m_lines) {
        if (!line.header && line.inSection && !line.key.empty() && equalsIgnoringCase(line.key, key) &&
            equalsIgnoringCase(line.section, section)) {
            return &line;
        }
    }
    return nullptr;
}

std::string ProfileFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
    const Line* line = findKey(section, key);
    return line ? line->value : std::string(def);
}

int ProfileFile::readInteger(std::string_view section, std::string_view key, int def) const {
    const Line* line = findKey(section, key);
    if (!line) {
        return def;
    }
    std::string_view digits = line->value;
    bool negative = false;
    // The sign is taken off by hand, because from_chars does not accept a leading "+".
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    long long magnitude = 0;
    // Only the leading digits are parsed: "12abc" gives 12, while "-" or "abc" gives the default.
    // A magnitude beyond long long fails here and gives the default too.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end == digits.data()) {
        return def;
    }
    // "-2147483648" fits: its magnitude is held in long long before negation. "3000000000" is out
    // of int's range and gives the default.
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return def;
    }
    return static_cast<int>(value);
}

bool ProfileFile::hasKey(std::string_view section, std::string_view key) const {
    return findKey(section, key) != nullptr;
}

bool ProfileFile::hasSection(std::string_view section) const {
    section = trimBlanks(section);
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const Line& line) { return line.header && equalsIgnoringCase(line.section, section); });
}

std::vector<std::pair<std::string, std::string>> ProfileFile::readSection(std::string_view section) const {
    section = trimBlanks(section);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const Line& line : m_lines) {
        if (line.header || !line.inSection || line.key.empty() || !equalsIgnoringCase(line.section, section)) {
            continue;
        }
        // Keys already listed are skipped, so the first occurrence wins, as it does in findKey.
        const bool seen = std::any_of(entries.begin(), entries.end(),
                                      [&](const auto& entry) { return equalsIgnoringCase(entry.first, line.key); });
        if (!seen) {
            entries.emplace_back(line.key, line.value);
        }
    }
    return entries;
}

std::vector<std::string> ProfileFile::sectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : m_lines) {
        // Names already listed, in any case, are skipped, so the first spelling in the file is
        // kept.
        if (line.header && std::none_of(names.begin(), names.end(), [&](const std::string& name) {
                return equalsIgnoringCase(name, line.section);
            })) {
            names.push_back(line.section);
        }
    }
    return names;
}

void ProfileFile::writeString(std::string_view sectionArg, std::string_view keyArg, std::string_view value) {
    const std::string_view section = trimBlanks(sectionArg);
    const std::string_view key = trimBlanks(keyArg);
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) {
        throw ProfileError("改行を含む値は設定ファイルに書き込めません。\r" + m_path);
    }
    // Such keys would read back as something else: "=" would split the key, "[" would start a
    // header, ";" a comment.
    if (key.empty() || key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';') {
        throw ProfileError("「" + std::string(key) + "」は設定ファイルのキー名に使えません。\r" + m_path);
    }
    // The refresh comes before findKey, so existing points into the lines that will actually be
    // changed.
    refreshIfChangedOnDisk();

    // Everything is encoded before the first change, so that a value CP932 cannot
    // hold leaves this object and the file as they were.
    const Line* existing = findKey(section, key);
    Line entry;
    entry.section = std::string(section);
    entry.inSection = true;
    // An existing key keeps its spelling in the file, whatever case the caller used.
    entry.key = existing ? existing->key : std::string(key);
    entry.value = std::string(value);
    entry.raw = encodeLine(m_path, entry.key + "=" + storedValue(value));
    // Bytes are compared, so the same value written with other quoting or spacing still replaces
    // the line.
    if (existing && existing->raw == entry.raw) {
        return; // the line stands in the file as it would be written: nothing to replace
    }

    if (existing) {
        // existing is a const pointer into m_lines; its index gives the element to replace.
        m_lines[static_cast<std::size_t>(existing - m_lines.data())] = std::move(entry);
    } else {
        const auto header = std::find_if(m_lines.begin(), m_lines.end(), [&](const Line& line) {
            return line.header && equalsIgnoringCase(line.section, section);
        });
        if (header == m_lines.end()) {
            Line headerLine;
            headerLine.header = true;
            headerLine.inSection = true;
            headerLine.section = std::string(section);
            // The new header is encoded before anything is pushed, so a failed encoding still
            // leaves the lines unchanged; a new section goes at the end of the file with its entry
            // right after it.
            headerLine.raw = encodeLine(m_path, "[" + headerLine.section + "]");
            m_lines.push_back(std::move(headerLine));
            m_lines.push_back(std::move(entry));
        } else {
            // After the last line of the section's first part that is neither blank nor a
            // comment: blank lines and comments before the next header stay with it.
            auto insertAt = header + 1;
            // For header, "a=1", a blank line, ";c" and the next header, insertAt ends just after
            // "a=1", leaving the blank and the comment before the next header.
            for (auto it = header + 1; it != m_lines.end() && !it->header; ++it) {
                const std::string_view text = trimBlanks(it->raw);
                if (!text.empty() && text.front() != ';') {
                    insertAt = it + 1;
                }
            }
            // The entry takes the section name as the header spells it, not as the caller did.
            entry.section = header->section;
            m_lines.insert(insertAt, std::move(entry));
        }
    }
    commitChange();
}

void ProfileFile::writeInteger(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

void ProfileFile::eraseSection(std::string_view sectionArg) {
    const std::string_view section = trimBlanks(sectionArg);
    refreshIfChangedOnDisk();
    const auto before = m_lines.size();
    bool inErased = false;
    // The flag changes only at headers, so lines before the first header are never erased, and
    // every part of a section named twice is.
    std::erase_if(m_lines, [&](const Line& line) {
        if (line.header) {
            inErased = equalsIgnoringCase(line.section, section);
        }
        return inErased;
    });
    if (m_lines.size() != before) {
        commitChange();
    }
}

void ProfileFile::deleteKey(std::string_view sectionArg, std::string_view keyArg) {
    const std::string_view section = trimBlanks(sectionArg);
    const std::string_view key = trimBlanks(keyArg);
    // An empty key returns before the refresh and removes nothing.
    if (key.empty()) {
        return;
    }
    refreshIfChangedOnDisk();
    const auto removed = std::erase_if(m_lines, [&](const Line& line) {
        return !line.header && line.inSection && !line.key.empty() && equalsIgnoringCase(line.key, key) &&
               equalsIgnoringCase(line.section, section);
    });
    if (removed != 0) {
        commitChange();
    }
}

void ProfileFile::commitChange() {
    // With deferred writes the change only marks the object dirty; flush writes it later.
    if (m_deferred) {
        m_dirty = true;
        return;
    }
    save();
}

void ProfileFile::flush() {
    // Only a pending change is written; flush does not re-read the file.
    if (m_dirty) {
        save();
    }
}

void ProfileFile::refreshIfChangedOnDisk() {
    if (m_dirty) {
        return; // a pending change of this object must not be thrown away
    }
    // A missing file stamps as all zeros, so a file that stays missing counts as unchanged.
    if (!(stampOf(m_path) == m_stamp)) {
        load();
    }
}

void ProfileFile::save() {
    std::string bytes;
    std::size_t size = 0;
    for (const Line& line : m_lines) {
        // Two more bytes per line for the CR LF written after it.
        size += line.raw.size() + 2;
    }
    bytes.reserve(size);
    for (const Line& line : m_lines) {
        bytes += line.raw;
        bytes += "\r\n";
    }
    // A file this object could not read again is not written.
    if (bytes.size() > kMaxProfileFileSize) {
        // The change stays pending, so reads keep seeing it and the next write or flush retries.
        m_dirty = true;
        throw ProfileError("設定ファイルが大きくなりすぎるため、保存できません（上限 " +
                           std::to_string(kMaxProfileFileSize) + " バイト）。\r" + m_path);
    }
    try {
        writeFileAtomically(m_path, bytes, m_newFileMode, m_links);
    } catch (const FileWriteError& e) {
        m_dirty = true;
        // With Refuse, ELOOP means a symbolic link now stands in the file's place.
        if (m_links == SymlinkPolicy::Refuse && e.errorNumber() == ELOOP) {
            throw ProfileError("設定ファイルの場所にシンボリックリンクがあるため、書き込めません。\r" + m_path);
        }
        const std::string reason =
            e.errorNumber() != 0 ? "（" + systemErrorText(e.errorNumber()) + "）" : std::string();
        throw ProfileError("設定ファイルを保存できませんでした" + reason + "。\r" + m_path);
    }
    m_dirty = false;
    m_exists = true;
    // Restamping after the write keeps this object's own write from looking like another program's
    // change.
    m_stamp = stampOf(m_path);
}

ProfileFile::FileStamp ProfileFile::stampOf(const std::string& path) const {
    struct stat st {};
    // The same lstat-or-stat choice as readProfileBytes, so the stamp describes the same thing
    // that is read.
    if ((m_links == SymlinkPolicy::Refuse ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st)) != 0) {
        return {}; // a missing file
    }
    return {st.st_dev, st.st_ino, st.st_size,
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

} // namespace zeruba::platform
