#pragma once

// The processes this program registers by name, registered once at start-up before
// the main window exists.

namespace zeruba::selection {

// Registers every screen of this program under its process name. Registering again
// changes nothing.
void registerProcesses();

} // namespace zeruba::selection
