// The caller handshake argument "handle,message,function,path": its fields and the
// 32-bit integers read from them, and the message for a field that is not one.

#include "app/CommandLine.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zeruba;
using zeruba::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view argument(reinterpret_cast<const char*>(data), size);
    std::string joined;
    for (int index = 0; index <= 6; ++index) {
        const std::string field = app::argumentField(argument, index);
        check(index != 0 || field.empty(), "there is no field 0", argument);
        check(field.find_first_of(",\r\n") == std::string::npos, "a field holds no separator", argument);
        check(argument.find(field) != std::string_view::npos, "a field is text of the argument", argument);
        if (index >= 1) {
            joined += (index > 1 ? "," : "") + field;
        }

        const auto value = app::parseInt32(field);
        if (value) {
            check(app::parseInt32(std::to_string(*value)) == value, "an integer read back reads the same", field);
            check(field.find_first_not_of("+-0123456789") == std::string::npos, "an integer has digits only", field);
        }
        const std::string message = app::notAnIntegerText(field);
        if (fuzz::isValidUtf8(field)) {
            check(fuzz::isValidUtf8(message), "the message of a UTF-8 field is UTF-8", field);
            check(message.find(field.substr(0, 16)) != std::string::npos, "the message shows the field", field);
        }
    }
    // Without line breaks, the fields joined again are the argument's start; fields that are
    // not there add only their separators.
    if (argument.find_first_of("\r\n") == std::string_view::npos) {
        const bool joinsBack = joined.size() <= argument.size()
                                   ? argument.substr(0, joined.size()) == joined
                                   : joined.substr(0, argument.size()) == argument &&
                                         joined.find_first_not_of(',', argument.size()) == std::string::npos;
        check(joinsBack, "the fields joined give the argument", argument);
    }
    return 0;
}
