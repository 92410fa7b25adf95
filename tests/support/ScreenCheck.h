#pragma once

// Checks of what a window shows, for the tests that run on the real display (the xcb
// platform under Xvfb, with the program's fonts): every text has the room it needs,
// and wrapped texts break where a Japanese reader expects. Each fault is one line
// naming the widget and the text.

#include <string>
#include <vector>

class QWidget;

namespace zeruba::test {

// Whether the tests run on the real display platform (xcb); the measuring tests skip
// elsewhere, as the offscreen platform measures text differently.
bool OnRealDisplay();

// The texts of a shown window that do not fit their place: labels (each line, or the
// wrapped text's height), buttons and check boxes, group box titles, combo boxes,
// read-only line edits, and the cells and header sections of item views (every row of
// the model, scrolled into view or not). Each is measured with the widget's own font
// metrics against the room its style leaves for the text.
std::vector<std::string> ClippedTexts(const QWidget& root);

// The line breaks of the shown word-wrapped labels (laid out at their width with their
// font) that split a number from what follows it, start a line with a closing bracket
// or punctuation such as "。", or end one with an opening bracket.
std::vector<std::string> BadLineBreaks(const QWidget& root);

// Saves a picture of the window as <name>.png in $ZERUBA_SCREENSHOT_DIR when it is set.
void SaveScreenshot(QWidget& window, const std::string& name);

} // namespace zeruba::test
