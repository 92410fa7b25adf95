#pragma once

namespace zeruba::platform {

// Makes the character type (LC_CTYPE) of the C library UTF-8: the environment's locale when it
// is a UTF-8 one, else C.UTF-8. The Firebird client reads file names in the locale's
// character set, so a data folder with a Japanese name only attaches under UTF-8.
// Call at every program entry (after QCoreApplication, which sets the locale itself).
void ensureUtf8Locale();

} // namespace zeruba::platform
