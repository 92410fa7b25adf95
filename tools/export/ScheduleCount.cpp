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
    // A row element is the only element of its name that carries an attribute ("line"),
    // so "<NAME " marks a row; texts never hold a raw "<".
    std::array<std::string, 6> marks;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        marks[i] = "<" + std::string(scheduleInfos()[i].rowElement) + " ";
        longest = std::max(longest, marks[i].size());
    }

    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error(file + ": " + std::strerror(errno));
    }
    std::array<std::size_t, 6> counts{};
    std::vector<char> buffer(1 << 20);
    std::size_t kept = 0; // bytes carried over from the previous piece (a mark cut in two)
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
        const bool last = n == 0;
        // Marks are looked for where they fit completely; the tail is kept for the next piece.
        const std::size_t limit = last ? size : (size > longest ? size - longest + 1 : 0);
        std::size_t pos = 0;
        while (pos < limit) {
            const void* found = std::memchr(buffer.data() + pos, '<', limit - pos);
            if (found == nullptr) {
                break;
            }
            pos = static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data());
            const std::string_view rest(buffer.data() + pos, size - pos);
            for (std::size_t i = 0; i < marks.size(); ++i) {
                if (rest.starts_with(marks[i])) {
                    ++counts[i];
                    break;
                }
            }
            ++pos;
        }
        if (last) {
            break;
        }
        kept = size - std::max(pos, limit);
        std::memmove(buffer.data(), buffer.data() + (size - kept), kept);
    }
    close(fd);
    return counts;
}

} // namespace zeruba::tools::exporttool
