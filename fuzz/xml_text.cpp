// The XML text escaping of the intermediate file: the input is an element text, a NUL
// byte and an attribute value. EscapeText's result holds no markup character and reads
// back as the text; a document holding both either refuses to be saved (a character
// CP932 or XML cannot hold) or reads back, with an XML parser, as the once-escaped
// texts.

#include "XmlCheck.h"
#include "export/XmlSaveDoc.h"
#include "fuzz/FuzzSupport.h"
#include "platform/AtomicFile.h"
#include "text/Cp932.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

using namespace zeruba;
using zeruba::exporting::TXmlSaveDoc;
using zeruba::fuzz::check;

namespace {

// The text EscapeText was given, read back as an XML parser reads the five entities.
std::string unescape(std::string_view escaped) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    std::size_t i = 0;
    while (i < escaped.size()) {
        bool matched = false;
        for (const auto& [entity, c] : kEntities) {
            if (escaped.substr(i, entity.size()) == entity) {
                out += c;
                i += entity.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            check(escaped[i] != '&', "EscapeText leaves no bare ampersand", escaped);
            out += escaped[i++];
        }
    }
    return out;
}

// Characters the writer may refuse: those CP932 cannot hold and the control characters
// XML cannot carry.
bool mayBeRefused(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F) {
            return true;
        }
    }
    return !text::isCp932Representable(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::string_view text = input.field();
    const std::string_view attribute = input.rest();

    for (const std::string_view s : {text, attribute}) {
        const std::string escaped = TXmlSaveDoc::EscapeText(s);
        check(escaped.find_first_of("<>\"'") == std::string::npos, "EscapeText leaves no markup character", s);
        check(unescape(escaped) == s, "EscapeText's result reads back as the text", s);
    }

    const std::string path = fuzz::scratchPath("document.xml");
    TXmlSaveDoc doc("1.0", "Shift_JIS", "");
    const exporting::XmlElement root = doc.CreateRootNode("r", "");
    doc.AddTextNode(root, "t", text, "a", attribute);
    doc.AddNode(root, "e", "b", text);
    try {
        doc.SaveToFile(path);
    } catch (const exporting::XmlSaveError&) {
        check(mayBeRefused(text) || mayBeRefused(attribute), "a document of writable texts is saved", text);
        return 0;
    }
    const std::string bytes = platform::readWholeFile(path);
    // The file's code page is checked by the conversion tests; here it is read with the
    // program's own decoder and parsed as the UTF-8 that gives.
    const test::ParsedXml parsed = test::ParsedXml::fromBytes(text::fromCp932(bytes), "UTF-8");
    check(parsed.text("/r/t") == TXmlSaveDoc::EscapeText(text), "an element text reads back once escaped", text);
    check(parsed.text("/r/t/@a") == TXmlSaveDoc::EscapeText(attribute), "an attribute reads back once escaped",
          attribute);
    check(parsed.text("/r/e/@b") == TXmlSaveDoc::EscapeText(text), "an attribute reads back once escaped", text);
    return 0;
}
