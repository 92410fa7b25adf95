#pragma once

// Replaces a file atomically: the content goes to a temporary file in the same
// folder, is flushed to disk, and is renamed over the target. A failure at any
// point leaves the old file untouched and removes the temporary file.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>

namespace zeruba::platform {

class FileWriteError : public std::runtime_error {
public:
    explicit FileWriteError(const std::string& what, int error = 0) : std::runtime_error(what), m_error(error) {}
    // The errno value of the failed call (0 when there was none).
    int errorNumber() const { return m_error; }

private:
    int m_error;
};

// The mode of a file a writer creates: nullopt gives what creating a file gives
// everywhere else, 0666 less the process's umask; a given mode is set exactly (the umask
// does not apply), for files whose permissions are part of their purpose (a key file,
// a database a server must reach).
using NewFileMode = std::optional<mode_t>;

// What a writer (and a profile reader) does with a symbolic link in the file's place.
// Follow: the file the link leads to is the one written, and the link stays. Refuse: a
// link there is refused before anything is written, and the file is only ever replaced
// in its own folder (a link that takes the name meanwhile is replaced itself, never
// written through) -- for files a program keeps beside its data, where a link could
// lead a write anywhere.
enum class SymlinkPolicy { Follow, Refuse };

// Throws FileWriteError with a message naming the path and the system error.
// A new file gets newFileMode (above); an existing file keeps its own mode, and its owner
// and group where the writer may set them (root). Only a regular file is ever replaced:
// a folder, device, pipe or socket in its place is refused before anything is written.
// A symbolic link is followed (a dangling one too): the file it points to is replaced,
// the link stays; with SymlinkPolicy::Refuse a link is refused instead (FileWriteError
// with ELOOP).
//
// The temporary file beside the target is hidden and named after the target, the
// writing process's id and a random part (".<name>.<pid>.<random>"; a name too long for
// the file system is shortened and carries a hash of the whole name instead), and the
// writer holds an flock on it for its life. A writer removes the temporary files that
// killed writers of the same target left behind: those whose process is gone and whose
// lock is free. The folder must be writable.
void writeFileAtomically(const std::string& path, std::string_view bytes, NewFileMode newFileMode = std::nullopt,
                         SymlinkPolicy links = SymlinkPolicy::Follow);

// The file a write to path replaces: path with its folder resolved (symbolic links,
// "..") and, when path names a symbolic link, the file the chain of links ends at,
// whether it exists or not (SymlinkPolicy::Follow), or path's own name in that folder
// (Refuse; a link there throws FileWriteError with ELOOP). Throws FileWriteError when
// the folder is missing or the links loop.
std::string atomicWriteTarget(const std::string& path, SymlinkPolicy links = SymlinkPolicy::Follow);

// Removes the temporary files that killed writers of target (a path as atomicWriteTarget
// gives it) left in its folder: those whose process is gone and whose flock is free.
// Files of live writers, of other targets and anything else are kept. Returns how many
// were removed; a folder that cannot be read gives 0. Every writer does this first.
std::size_t removeStaleTemporaryFiles(const std::string& target);

class AtomicFileWriter {
public:
    enum class Mode { Direct, Background };

    // Creates the temporary file; throws FileWriteError when it cannot, or when the
    // target is not a regular file.
    explicit AtomicFileWriter(const std::string& path, NewFileMode newFileMode = std::nullopt, Mode mode = Mode::Direct,
                              SymlinkPolicy links = SymlinkPolicy::Follow);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    // Writes what is left, flushes, renames over the target. Once only; the writer
    // takes no more pieces afterwards, whether it succeeded or not.
    void commit();

    // The path the writer was given.
    const std::string& path() const { return m_path; }
    // The temporary file (empty once committed or failed).
    const std::string& temporaryPath() const { return m_temp; }
    // Bytes handed to write() so far.
    std::uint64_t bytesWritten() const { return m_bytes; }
    // Takes back what was written after the first size bytes (at most bytesWritten()):
    // the file is cut there and the next write continues from it.
    void truncate(std::uint64_t size);
    // Appends the first length bytes of the file open as fd (read from its start, its own
    // offset untouched), copied by the kernel where it can.
    void writeFrom(int fd, std::uint64_t length);

private:
    void createTemporaryFile(const std::string& dir, const std::string& stem, mode_t createMode);
    void writerLoop();
    void stopWriter();
    void startWriter();
    [[noreturn]] void fail(int error);
    void throwIfFailed();

    std::string m_path;   // as given, for messages
    std::string m_target; // the file the rename replaces (a followed symbolic link's target)
    std::string m_temp;
    int m_fd = -1;
    bool m_done = false; // committed, or a commit failed
    std::uint64_t m_bytes = 0;

    // Background mode: m_queue is filled by write() and emptied by the thread.
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_queue;
    bool m_closing = false;
    int m_error = 0; // errno of the first failed write
};

// An unnamed file in a folder, for bytes written now and read back later (a part of a
// document that goes to its place after what is built next). It has no name from the
// start where the file system allows (O_TMPFILE), else its name is removed at once; it
// is gone with its descriptor, also when the process is killed. Throws FileWriteError.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& dir);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    void write(std::string_view bytes);
    int fd() const { return m_fd; }
    std::uint64_t size() const { return m_size; }

private:
    std::string m_dir; // for messages
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

// Reads a whole file; throws FileWriteError (despite the name, the same I/O error type)
// when it cannot be read (missing, a folder, no permission).
std::string readWholeFile(const std::string& path);

// As readWholeFile, but a missing file (or a missing folder on the way) gives nullopt
// instead of an error.
std::optional<std::string> readFileIfExists(const std::string& path);

} // namespace zeruba::platform
