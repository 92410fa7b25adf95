/*
 * Splits a parameter text into lines and looks up "name=value" lines by name, ignoring letter
 * case. Integer and form-style readings are built on that lookup.
 */
#include "selection/ParamList.h"

#include "platform/AsciiText.h"

namespace zeruba::selection {

// "\r", "\n" and "\r\n" each end one line. "A=1\r\nB=2\r\r" gives "A=1", "B=2" and "", while a
// single trailing break adds no empty line.
ParamList ParamList::fromText(std::string_view text) {
    ParamList list;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') {
            ++end;
        }
        list.add(std::string(text.substr(start, end - start)));
        if (end < text.size() && text[end] == '\r') {
            ++end;
        }
        if (end < text.size() && text[end] == '\n') {
            ++end;
        }
        start = end;
    }
    return list;
}

// Lines without '=' are skipped, and only the text before the first '=' is compared. With
// duplicate names the first line wins.
int ParamList::indexOfName(std::string_view name) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const std::string& line = m_lines[i];
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos &&
            platform::equalsIgnoringCase(std::string_view(line).substr(0, equals), name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::optional<std::string> ParamList::value(std::string_view name) const {
    const int index = indexOfName(name);
    if (index < 0) {
        return std::nullopt;
    }
    const std::string& line = m_lines[static_cast<std::size_t>(index)];
    // The value is everything after the first '=', so "A=b=c" yields "b=c".
    return line.substr(line.find('=') + 1);
}

std::optional<std::int32_t> ParamList::intValue(std::string_view name) const {
    const std::optional<std::string> text = value(name);
    return text ? platform::parseInt32(*text) : std::nullopt;
}

FormStyle readFormStyle(const ParamList& params) {
    // An absent FormStyle reads as 0 (MdiChild). Any number outside 0 to 2, negatives included,
    // gives StayOnTop.
    switch (params.intValue("FormStyle").value_or(0)) {
    case 0:
        return FormStyle::MdiChild;
    case 1:
        return FormStyle::MdiForm;
    case 2:
        return FormStyle::Normal;
    default:
        return FormStyle::StayOnTop;
    }
}

} // namespace zeruba::selection
