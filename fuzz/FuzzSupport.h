#pragma once

// Shared by the fuzz targets: reading a fuzz input as a few values, failing with a
// message when a property does not hold, and a scratch folder for targets that need
// files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeruba::fuzz {

// Takes values from the front of a fuzz input; an exhausted input gives zeros and empty text.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_rest(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t byte();
    // Text up to the next NUL byte (or the end); the NUL is taken too.
    std::string_view field();
    // Everything not taken yet.
    std::string_view rest();
    bool empty() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

// Reports a broken property with the input's part that broke it, and aborts, so that
// the fuzzer keeps the input as a crash.
[[noreturn]] void fail(std::string_view property, std::string_view detail = {});

inline void check(bool holds, std::string_view property, std::string_view detail = {}) {
    if (!holds) {
        fail(property, detail);
    }
}

// True when the bytes are well-formed UTF-8 (no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

// A path in a folder of this process (in /dev/shm when there is one, as the targets write
// files on every run); the folder is removed when the process ends normally.
std::string scratchPath(std::string_view name);

} // namespace zeruba::fuzz
