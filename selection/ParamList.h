#pragma once

// The parameter lines handed to a launched screen: "key=value" lines. A caller
// writes them as one text with a carriage return between the lines; a line feed or
// a carriage return plus line feed is accepted as well. Keys are looked up as names
// of name and value pairs: the text before the first "=" of a line, letter case
// ignored, the first such line wins.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::selection {

class ParamList {
public:
    ParamList() = default;

    // Splits a text into lines at CR, LF or CR LF. A break at the very end adds no
    // empty line; empty lines inside the text are kept.
    static ParamList fromText(std::string_view text);

    void add(std::string line) { m_lines.push_back(std::move(line)); }
    const std::vector<std::string>& lines() const { return m_lines; }

    // Index of the first line whose name equals name (letter case ignored); -1 when
    // there is none. A line without "=" has no name.
    int indexOfName(std::string_view name) const;
    bool hasName(std::string_view name) const { return indexOfName(name) >= 0; }
    // The text after the first "=" of that line; nullopt when the key is absent.
    std::optional<std::string> value(std::string_view name) const;
    // The value as a decimal 32-bit integer; nullopt when absent or not a number.
    std::optional<std::int32_t> intValue(std::string_view name) const;

private:
    std::vector<std::string> m_lines;
};

// How a launched screen is shown, from the key "FormStyle" that the launcher appends:
// 0 (and an absent key) a child of the host's main window, 1 a main window of its
// own, 2 a normal window, any other value a window that stays on top. This program
// has no multiple-document main window, so the first three all show as normal
// windows; only the stay-on-top style changes how the window behaves.
enum class FormStyle { MdiChild = 0, MdiForm = 1, Normal = 2, StayOnTop = 3 };

// The style of the "FormStyle" key; a value that is not a number counts as absent.
FormStyle readFormStyle(const ParamList& params);

} // namespace zeruba::selection
