/*
 * Switches the C library's character type to UTF-8, keeping the environment's locale when its code
 * set already is UTF-8.
 */
#include "platform/Locale.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace zeruba::platform {

void ensureUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

} // namespace zeruba::platform
