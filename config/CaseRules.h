#pragma once

// Case rules of the settings texts: ASCII letters only, as the settings files hold
// ASCII user names, host names and passwords; other characters stay as they are.

#include <string>

namespace zeruba::config {

inline std::string upperAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

inline std::string lowerAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

} // namespace zeruba::config
