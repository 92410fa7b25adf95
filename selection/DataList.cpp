/*
 * Works out what the data list shows for a row and where that row's files are used: path splitting
 * on both slash kinds, the work folder of a network row, the period text and the status name.
 */
#include "selection/DataList.h"

#include "db/EraDates.h"
#include "platform/Folders.h"

#include <cstdio>

namespace zeruba::selection {

namespace {

bool isDelimiter(char c) {
    return c == '\\' || c == '/';
}

std::string fourDigits(std::int32_t rec) {
    char buffer[16];
    // "%.4d" pads to four digits: 12 gives "0012", while 12345 stays whole.
    std::snprintf(buffer, sizeof buffer, "%.4d", rec);
    return buffer;
}

} // namespace

std::vector<std::string> FolderElements(std::string_view path) {
    std::vector<std::string> elements;
    std::size_t start = 0;
    // Running up to size() flushes the last element; empty elements are dropped, so "/a//b/" gives
    // "a" and "b".
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isDelimiter(path[i])) {
            if (i > start) {
                elements.emplace_back(path.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return elements;
}

std::string WithoutTrailingDelimiter(std::string_view path) {
    while (!path.empty() && isDelimiter(path.back())) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

std::string FirstCharacter(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(text.front());
    std::size_t length = 1;
    // The lead byte decides the UTF-8 length. A continuation byte counts as 1, and substr shortens
    // a character that is cut off.
    if (lead >= 0xF0) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    return std::string(text.substr(0, length));
}

std::string WorkFolderOf(const TDataListRec& row, const std::string& dataDir) {
    if (row.NETDRIVE != 1 || row.PASNAME.empty()) {
        return WithoutTrailingDelimiter(row.PASNAME);
    }
    // A network row works in a folder named after REC under the local data folder. For ROWNO above
    // 0 the last element of PASNAME is added, so REC 12 with "/srv/A" gives the data folder, then
    // "0012", then "A".
    std::string folder = platform::joinPath(platform::toLocalPath(dataDir), fourDigits(row.REC));
    if (row.ROWNO > 0) {
        const std::vector<std::string> elements = FolderElements(row.PASNAME);
        if (!elements.empty()) {
            folder = platform::joinPath(folder, elements.back());
        }
    }
    return folder;
}

void SetWorkFolder(TDataListRec& row, const std::string& dataDir) {
    row.WorkFolder = WorkFolderOf(row, dataDir);
    // NETDRIVE is cleared when the work folder is the path itself, for example when PASNAME is
    // empty.
    if (row.PASNAME == row.WorkFolder) {
        row.NETDRIVE = 0;
    }
}

std::string DataListPeriodText(fb::Date start, fb::Date end, const TPeriodStyle& style) {
    // A null date, or one whose text is empty, gives an empty period.
    if (start.isNull() || end.isNull() || start.toText().empty() || end.toText().empty()) {
        return {};
    }
    return db::FormatPeriodText(start, end, style.useEraDates, style.eras);
}

std::string GetDataStatusName(int state) {
    switch (state) {
    // 0 and 1 share the dash; any number outside 0 to 10 gives the unknown text.
    case 0:
    case 1:
        return "－";
    case 2:
        return "使用中";
    case 3:
        return "データロック中";
    case 4:
        return "保存中";
    case 5:
        return "復元中";
    case 6:
        return "コピー中";
    case 7:
        return "貼り付け中";
    case 8:
        return "削除中";
    case 9:
        return "新規作成中";
    case 10:
        return "破損";
    default:
        return "状態不明";
    }
}

} // namespace zeruba::selection
