// The profile file reader: the input is a value, a NUL byte and the bytes of a profile
// file. Only a binary (NUL bytes) or oversized file is refused; every entry the reader
// lists reads back through the lookups; writing the value to one key either leaves the
// file as it was (a refused value) or changes that key only.

#include "fuzz/FuzzSupport.h"
#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/ProfileFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace zeruba;
using zeruba::fuzz::check;
using zeruba::platform::equalsIgnoringCase;

namespace {

constexpr const char* kSection = "Fuzz";
constexpr const char* kKey = "Key";

using Entries = std::vector<std::pair<std::string, std::string>>;

// Every section's entries, by the section name as the reader gives it.
std::map<std::string, Entries> readAll(const platform::ProfileFile& profile, std::string_view bytes) {
    std::map<std::string, Entries> all;
    for (const std::string& section : profile.sectionNames()) {
        check(profile.hasSection(section), "a listed section is found", bytes);
        const Entries entries = profile.readSection(section);
        for (const auto& [key, value] : entries) {
            check(profile.hasKey(section, key), "a listed key is found", bytes);
            check(profile.readString(section, key, "\x01") == value, "a listed value reads back", bytes);
            (void)profile.readInteger(section, key, 0);
        }
        all[section] = entries;
    }
    return all;
}

Entries withoutKey(Entries entries) {
    std::erase_if(entries, [](const auto& entry) { return equalsIgnoringCase(entry.first, kKey); });
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::string value(input.field());
    const std::string_view bytes = input.rest();
    const std::string path = fuzz::scratchPath("profile.ini");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        check(out.good(), "the profile file can be written");
    }

    std::optional<platform::ProfileFile> opened;
    try {
        opened.emplace(path);
    } catch (const platform::ProfileError&) {
        check(bytes.find('\0') != std::string_view::npos || bytes.size() > platform::kMaxProfileFileSize,
              "only a binary or oversized file is refused", bytes);
        return 0;
    }
    platform::ProfileFile& profile = *opened;
    const std::map<std::string, Entries> before = readAll(profile, bytes);

    try {
        profile.writeString(kSection, kKey, value);
    } catch (const platform::ProfileError&) {
        check(platform::readWholeFile(path) == bytes, "a refused value leaves the file as it was", value);
        return 0;
    }
    const platform::ProfileFile reread(path);
    check(reread.readString(kSection, kKey) == value, "a written value reads back unchanged", value);
    const std::map<std::string, Entries> after = readAll(reread, bytes);
    for (const auto& [section, entries] : before) {
        const auto found = std::find_if(after.begin(), after.end(), [&, &section = section](const auto& other) {
            return equalsIgnoringCase(other.first, section);
        });
        check(found != after.end(), "a write keeps every section", bytes);
        if (equalsIgnoringCase(section, kSection)) {
            check(withoutKey(found->second) == withoutKey(entries), "a write keeps the other keys of its section",
                  bytes);
        } else {
            check(found->second == entries, "a write keeps the other sections", bytes);
        }
    }
    return 0;
}
