#pragma once

// The caller handshake argument: "handle,message,function,path".

#include "platform/AsciiText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::app {

// Fields of the argument counted from 1; a CR or LF also ends a field. A field
// that is not there reads as empty text.
std::string argumentField(std::string_view argument, int index);

// A decimal integer of 32 bits with an optional sign, nothing else; nullopt otherwise.
using platform::parseInt32;

// The conversion error of a field: "'%s' は整数ではありません" with the field's text
// (a very long field is shortened in the message).
std::string notAnIntegerText(std::string_view field);

} // namespace zeruba::app
