#pragma once

// Replaces a file atomically: the content goes to a temporary file in the same
// folder, is flushed to disk, and is renamed over the target. A failure at any
// point leaves the old file untouched and removes the temporary file.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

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

// Reads a whole file; throws FileWriteError (despite the name, the same I/O error type)
// when it cannot be read (missing, a folder, no permission).
std::string readWholeFile(const std::string& path);

// As readWholeFile, but a missing file (or a missing folder on the way) gives nullopt
// instead of an error.
std::optional<std::string> readFileIfExists(const std::string& path);

} // namespace zeruba::platform
