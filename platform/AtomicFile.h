#pragma once

// Replaces a file atomically: the content goes to a temporary file in the same
// folder, is flushed to disk, and is renamed over the target. A failure at any
// point leaves the old file untouched and removes the temporary file.

#include <condition_variable>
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
    using std::runtime_error::runtime_error;
};

// Throws FileWriteError with a message naming the path and the system error.
// A new file gets the given mode exactly (the umask does not apply); an existing file
// keeps its own mode, and its owner and group where the writer may set them (root).
// A symbolic link is followed: the file it points to is replaced, the link stays.
// The temporary file is "<folder>/.<name>.XXXXXX"; the folder must be writable.
void writeFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode = 0644);

// A file written in pieces and put in place at once, by the rules of
// writeFileAtomically: the pieces go to the temporary file beside the target, and
// commit() flushes it to disk and renames it over the target. Until commit() the
// target is untouched; a writer destroyed without a successful commit() removes its
// temporary file (a process killed outright leaves it behind, hidden by its leading
// dot).
//
// In the background mode the pieces are written by a thread of the writer's own, so
// the caller goes on making the next piece while the last ones are written, and the
// written part is handed to the disk as it grows, so that commit() has little left to
// flush. At most a few MiB wait in memory; write() waits when more arrive. A failed
// write is reported (FileWriteError) by the next write() or by commit(), and every
// call after it reports it again.
class AtomicFileWriter {
public:
    enum class Mode { Direct, Background };

    // Creates the temporary file; throws FileWriteError when it cannot.
    explicit AtomicFileWriter(const std::string& path, mode_t newFileMode = 0644, Mode mode = Mode::Direct);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    // Writes what is left, flushes, renames over the target. Once only; the writer
    // takes no more pieces afterwards, whether it succeeded or not.
    void commit();

    // The path the writer was given (the target of the rename).
    const std::string& path() const { return m_path; }
    // Bytes handed to write() so far.
    std::uint64_t bytesWritten() const { return m_bytes; }

private:
    void writerLoop();
    void stopWriter();
    [[noreturn]] void fail(int error);
    void throwIfFailed();

    std::string m_path;   // as given, for messages
    std::string m_target; // the file the rename replaces (a symbolic link's target)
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

// Reads a whole file; throws FileWriteError (despite the name, the same I/O error type)
// when it cannot be read (missing, a folder, no permission).
std::string readWholeFile(const std::string& path);

// As readWholeFile, but a missing file (or a missing folder on the way) gives nullopt
// instead of an error.
std::optional<std::string> readFileIfExists(const std::string& path);

} // namespace zeruba::platform
