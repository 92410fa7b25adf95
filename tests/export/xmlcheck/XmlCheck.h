#pragma once

// Reading intermediate files back in tests with an XML parser of its own (libxml2), as
// the importing product reads them: Shift_JIS as Windows code page 932. Texts come out
// as UTF-8, exactly as the parser delivers them (once-escaped where the file holds
// doubly escaped text). Any test folder that writes an intermediate file may link
// zeruba_export_xmlcheck.

#include <memory>
#include <string>
#include <vector>

struct _xmlDoc;

namespace zeruba::test {

// The XML schema of the intermediate file in the source tree (export/schema/HJ19.xsd).
std::string hj19SchemaPath();

class ParsedXml {
public:
    // Parses bytes; encoding overrides the declared one ("CP932" by default; empty: as
    // declared). Throws std::runtime_error with the parser's message when the bytes are
    // not well-formed XML or cannot be decoded.
    static ParsedXml fromBytes(const std::string& bytes, const std::string& encoding = "CP932");
    static ParsedXml fromFile(const std::string& path, const std::string& encoding = "CP932");

    ParsedXml(ParsedXml&&) noexcept;
    ParsedXml& operator=(ParsedXml&&) noexcept;
    ~ParsedXml();

    // XPath queries against the document.
    // The string value of the expression (XPath string()): "" when nothing matches.
    std::string text(const std::string& xpath) const;
    // Number of nodes the expression selects.
    int count(const std::string& xpath) const;
    // Names of the child elements of the first element selected, in document order.
    std::vector<std::string> childNames(const std::string& xpath) const;
    // Names of the attributes of the first element selected.
    std::vector<std::string> attributeNames(const std::string& xpath) const;

    // True when some element has both element children and text (whitespace included).
    bool hasTextBetweenElements() const;

    // Problems found by validating against an XML schema file; empty when valid.
    std::vector<std::string> validate(const std::string& xsdPath) const;

    // Removes the first node the expression selects; for tests that break a valid file.
    void removeNode(const std::string& xpath);
    // Moves the first node selected by what to just after the first node selected by after.
    void moveAfter(const std::string& what, const std::string& after);
    // Sets the text of the first element selected.
    void setText(const std::string& xpath, const std::string& value);

private:
    explicit ParsedXml(_xmlDoc* doc);
    struct Free {
        void operator()(_xmlDoc* doc) const;
    };
    std::unique_ptr<_xmlDoc, Free> m_doc;
};

} // namespace zeruba::test
