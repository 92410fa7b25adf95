#include "tools/export/ScheduleCount.h"

#include "export/depreciation/ScheduleColumns.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace zeruba::tools::exporttool {

namespace dep = exporting::depreciation;

const std::array<ScheduleInfo, 6>& scheduleInfos() {
    static const std::array<ScheduleInfo, 6> infos{{
        {"HJK160119", dep::teigaku::kRowElement, "定額法"},
        {"HJK160219", dep::teiritu::kRowElement, "定率法"},
        {"HJK160419", dep::lease::kRowElement, "リース資産"},
        {"HJK160619", dep::kintou::kRowElement, "均等償却資産"},
        {"HJK160719", dep::shougaku::kRowElement, "少額減価償却資産"},
        {"HJK160819", dep::ikkatu::kRowElement, "一括償却資産"},
    }};
    return infos;
}

std::array<std::size_t, 6> countScheduleRows(const std::string& file) {
    // A row element is the only element that carries an attribute (" line=\"") and texts
    // never hold a raw quote, so each attribute marks one row; the element name in front
    // of it tells the schedule. Looking for the rare attribute instead of every "<" keeps
    // the pass over a file of some hundred megabytes short.
    constexpr std::string_view kAttribute = " line=\"";
    std::array<std::string, 6> names;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = "<" + std::string(scheduleInfos()[i].rowElement);
        longest = std::max(longest, names[i].size());
    }
    // Bytes that must be at hand around a hit: the element name before it.
    const std::size_t window = longest + kAttribute.size();

    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error(file + ": " + std::strerror(errno));
    }
    std::array<std::size_t, 6> counts{};
    std::vector<char> buffer(1 << 20);
    std::size_t kept = 0; // bytes carried over from the previous piece
    for (;;) {
        const ssize_t n = read(fd, buffer.data() + kept, buffer.size() - kept);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            close(fd);
            throw std::runtime_error(file + ": " + std::strerror(error));
        }
        const std::size_t size = kept + static_cast<std::size_t>(n);
        const std::string_view piece(buffer.data(), size);
        // Attributes that lay wholly in the carried bytes were counted with the last piece.
        std::size_t pos = kept >= kAttribute.size() ? kept - kAttribute.size() + 1 : 0;
        while (pos < size) {
            const void* hit = memmem(piece.data() + pos, size - pos, kAttribute.data(), kAttribute.size());
            if (hit == nullptr) {
                break;
            }
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - piece.data());
            const std::string_view before = piece.substr(0, at);
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (before.ends_with(names[i])) {
                    ++counts[i];
                    break;
                }
            }
            pos = at + 1;
        }
        if (n == 0) {
            break;
        }
        // Enough to see the element name in front of an attribute the next piece completes.
        kept = std::min(size, window);
        std::memmove(buffer.data(), buffer.data() + (size - kept), kept);
    }
    close(fd);
    return counts;
}

} // namespace zeruba::tools::exporttool
