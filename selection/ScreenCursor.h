#pragma once

// The screen cursor: one value for the whole application, as the framework's screens
// see it. Setting it replaces whatever override cursor is showing; setting the
// default removes every override, so that "back to the default" always holds, also
// after nested settings. The hourglass tells the launcher that a launch is under way.

#include <Qt>

namespace zeruba::selection {

// The current screen cursor; Qt::ArrowCursor is the default (no override).
Qt::CursorShape screenCursor();
void setScreenCursor(Qt::CursorShape shape);

// Sets the screen cursor back to the default when it goes out of scope, also when an
// exception passes.
class ScreenCursorReset {
public:
    ScreenCursorReset() = default;
    ~ScreenCursorReset() { setScreenCursor(Qt::ArrowCursor); }
    ScreenCursorReset(const ScreenCursorReset&) = delete;
    ScreenCursorReset& operator=(const ScreenCursorReset&) = delete;
};

} // namespace zeruba::selection
