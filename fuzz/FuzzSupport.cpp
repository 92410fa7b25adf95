/*
 * Reads fuzz inputs front to back, reports broken properties, checks UTF-8 and hands out scratch
 * paths. FuzzInput narrows one string_view as byte, field and rest consume it, so the order of
 * calls decides which bytes each value gets. fail prints the property and a hex dump, then aborts
 * so that the fuzzer keeps the input. scratchPath makes a single folder on its first call and
 * shares it for the rest of the process.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace zeruba::fuzz {

std::uint8_t FuzzInput::byte() {
    // An exhausted input gives 0 rather than failing, so a target may ask for more values than the
    // input holds.
    if (m_rest.empty()) {
        return 0;
    }
    const auto b = static_cast<std::uint8_t>(m_rest.front());
    m_rest.remove_prefix(1);
    return b;
}

std::string_view FuzzInput::field() {
    const auto nul = m_rest.find('\0');
    const std::string_view text = m_rest.substr(0, nul);
    // Without a NUL the whole remainder is the field and the input ends; "ab\0cd" gives "ab" and
    // leaves "cd".
    m_rest = nul == std::string_view::npos ? std::string_view() : m_rest.substr(nul + 1);
    return text;
}

std::string_view FuzzInput::rest() {
    const std::string_view text = m_rest;
    m_rest = {};
    return text;
}

void fail(std::string_view property, std::string_view detail) {
    std::fprintf(stderr, "fuzz property broken: %.*s\n", static_cast<int>(property.size()), property.data());
    if (!detail.empty()) {
        std::fprintf(stderr, "  with (%zu bytes):", detail.size());
        // Only the first 256 bytes are dumped, though the full size is printed.
        for (const char c : detail.substr(0, 256)) {
            std::fprintf(stderr, " %02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        }
        std::fprintf(stderr, "\n");
    }
    std::abort();
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t codePoint = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            codePoint = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            codePoint = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            codePoint = b & 0x07;
        } else {
            return false;
        }
        // A sequence cut short by the end of the text is malformed.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (c & 0x3F);
        }
        // Overlong and surrogate forms decode but are refused here: E0 80 80 decodes to 0, below
        // 0x800, and ED A0 80 decodes to U+D800.
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

namespace {

class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ignored;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "zeruba-fuzz-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the writable buffer, so pattern then holds the real
        // folder name.
        if (::mkdtemp(pattern.data()) == nullptr) {
            fail("the scratch folder can be made", pattern);
        }
        m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

std::string scratchPath(std::string_view name) {
    // The static is made once, on the first call. Its destructor runs only on a normal exit, so a
    // run stopped by fail's abort leaves the folder behind.
    static const ScratchFolder folder;
    return folder.path() + "/" + std::string(name);
}

} // namespace zeruba::fuzz
