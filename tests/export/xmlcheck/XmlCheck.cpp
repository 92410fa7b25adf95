/*
 * Wraps libxml2 so tests can parse an exported intermediate file, query it by XPath, validate it
 * against a schema and edit it to build invalid variants. ParsedXml owns the parsed document
 * through a unique_ptr whose deleter calls xmlFreeDoc. Each query or edit builds a short-lived
 * XPathResult that owns its XPath context and result and frees both when it leaves scope, so only
 * the document and the cached schemas outlive a call. Parsed schemas are cached per path behind a
 * mutex for the whole process. Failures surface as std::runtime_error, while validation problems
 * come back as line-prefixed messages.
 */
#include "XmlCheck.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace zeruba::test {

namespace {

// Reinterprets the string's own bytes as libxml2's unsigned character type without copying; the
// pointer stays valid only while s lives and is unchanged.
const xmlChar* x(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

// A null pointer from libxml2, such as an absent string value, becomes an empty string so callers
// need no null check.
std::string str(const xmlChar* s) {
    return s ? reinterpret_cast<const char*>(s) : "";
}

// libxml2 reports to stderr unless told otherwise; the tests read the messages from the
// error records instead.
void quiet(void*, xmlErrorPtr) {}

// Owns one evaluated XPath expression; copying is deleted so the context and result are freed
// exactly once, by the destructor.
struct XPathResult {
    explicit XPathResult(xmlDocPtr doc, const std::string& expr) {
        context = xmlXPathNewContext(doc);
        result = xmlXPathEvalExpression(x(expr), context);
        // A null result means evaluation failed; the context is freed here because the destructor
        // does not run when the constructor throws.
        if (result == nullptr) {
            xmlXPathFreeContext(context);
            throw std::runtime_error("bad XPath expression: " + expr);
        }
    }
    ~XPathResult() {
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(context);
    }
    XPathResult(const XPathResult&) = delete;
    XPathResult& operator=(const XPathResult&) = delete;
    // expr serves only the error message. Throws when the result is not a node set (for example
    // the number from count()) or is empty, so callers may dereference the returned node.
    xmlNodePtr first(const std::string& expr) const {
        if (result->type != XPATH_NODESET || result->nodesetval == nullptr || result->nodesetval->nodeNr == 0) {
            throw std::runtime_error("nothing selected by " + expr);
        }
        return result->nodesetval->nodeTab[0];
    }
    xmlXPathContextPtr context = nullptr;
    xmlXPathObjectPtr result = nullptr;
};

// Walks depth-first and returns at the first element whose children mix elements with text or
// CDATA. Example: <a><b/>\n</a> is true because the newline is a text node beside b;
// <a><b>x</b></a> is false, since b has text but no element child and a has an element but no
// text.
bool textBetweenElements(xmlNodePtr node) {
    bool hasElement = false;
    bool hasText = false;
    for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
        hasElement = hasElement || c->type == XML_ELEMENT_NODE;
        hasText = hasText || c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE;
        if (c->type == XML_ELEMENT_NODE && textBetweenElements(c)) {
            return true;
        }
    }
    return hasElement && hasText;
}

struct SchemaFree {
    void operator()(xmlSchemaPtr schema) const { xmlSchemaFree(schema); }
};

// Parsed schemas, kept for the life of the test process and freed at its end.
xmlSchemaPtr schemaFor(const std::string& path) {
    // Function-local statics are initialised once; the lock is held across both lookup and parse,
    // so two threads asking for the same path cannot both parse and insert it.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<xmlSchema, SchemaFree>> schemas;
    const std::lock_guard lock(mutex);
    if (auto it = schemas.find(path); it != schemas.end()) {
        return it->second.get();
    }
    // The parser context is needed only for parsing and is freed before the null check, so it is
    // released on failure too.
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.c_str());
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (schema == nullptr) {
        throw std::runtime_error("cannot read the XML schema " + path);
    }
    // The map takes ownership; the raw pointer handed out stays valid because no entry is ever
    // erased.
    schemas.emplace(path, std::unique_ptr<xmlSchema, SchemaFree>(schema));
    return schema;
}

// Validation error callback; data is the vector passed in validate. Trailing newlines on libxml2
// messages are stripped so each entry reads "line " plus the line number, a colon and the message
// on one line.
void collectError(void* data, xmlErrorPtr error) {
    auto* errors = static_cast<std::vector<std::string>*>(data);
    std::string message = str(reinterpret_cast<const xmlChar*>(error->message));
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    errors->push_back("line " + std::to_string(error->line) + ": " + message);
}

} // namespace

std::string hj19SchemaPath() {
    return ZERUBA_HJ19_XSD;
}

void ParsedXml::Free::operator()(_xmlDoc* doc) const {
    xmlFreeDoc(doc);
}

// Takes ownership of doc; only fromBytes calls it, after checking doc is non-null.
ParsedXml::ParsedXml(_xmlDoc* doc) : m_doc(doc) {}
ParsedXml::ParsedXml(ParsedXml&&) noexcept = default;
ParsedXml& ParsedXml::operator=(ParsedXml&&) noexcept = default;
ParsedXml::~ParsedXml() = default;

// Installs a no-op global error handler so nothing reaches stderr, and parses with XML_PARSE_NONET
// so no network fetch happens. "intermediate.xml" is just the document's base name; an empty
// encoding passes null so the file's declaration decides.
ParsedXml ParsedXml::fromBytes(const std::string& bytes, const std::string& encoding) {
    xmlSetStructuredErrorFunc(nullptr, quiet);
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), "intermediate.xml",
                                      encoding.empty() ? nullptr : encoding.c_str(), XML_PARSE_NONET);
    std::string message;
    // A document can come back even when the parser recovered from errors; checking wellFormed
    // rejects those too, and the partial document is freed here.
    if (doc == nullptr || !ctxt->wellFormed) {
        const xmlError* error = xmlCtxtGetLastError(ctxt);
        // The message is copied before xmlFreeParserCtxt because the last error belongs to the
        // context.
        message = error && error->message ? error->message : "not well-formed";
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    if (doc == nullptr) {
        throw std::runtime_error("the file is not readable XML: " + message);
    }
    return ParsedXml(doc);
}

ParsedXml ParsedXml::fromFile(const std::string& path, const std::string& encoding) {
    // Binary mode hands the bytes to the parser unchanged, including CP932 bytes and CRLF line
    // ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return fromBytes(bytes.str(), encoding);
}

std::string ParsedXml::text(const std::string& xpath) const {
    // Wrapping the expression in string() yields the string value of the first selected node, or
    // "" when none match; for example text("/a/b") evaluates string(/a/b).
    XPathResult r(m_doc.get(), "string(" + xpath + ")");
    return str(r.result->stringval);
}

int ParsedXml::count(const std::string& xpath) const {
    XPathResult r(m_doc.get(), "count(" + xpath + ")");
    // count() returns a double; a node count converts to int without loss.
    return static_cast<int>(r.result->floatval);
}

std::vector<std::string> ParsedXml::childNames(const std::string& xpath) const {
    XPathResult r(m_doc.get(), xpath);
    std::vector<std::string> names;
    // Only element children are listed; text, comments and processing instructions between them
    // are skipped.
    for (xmlNodePtr c = r.first(xpath)->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) {
            names.push_back(str(c->name));
        }
    }
    return names;
}

std::vector<std::string> ParsedXml::attributeNames(const std::string& xpath) const {
    XPathResult r(m_doc.get(), xpath);
    std::vector<std::string> names;
    for (xmlAttrPtr a = r.first(xpath)->properties; a != nullptr; a = a->next) {
        names.push_back(str(a->name));
    }
    return names;
}

bool ParsedXml::hasTextBetweenElements() const {
    // Only the root element's subtree is examined.
    return textBetweenElements(xmlDocGetRootElement(m_doc.get()));
}

std::vector<std::string> ParsedXml::validate(const std::string& xsdPath) const {
    std::vector<std::string> errors;
    // schemaFor may throw before any validation context exists, so nothing is left allocated when
    // the schema cannot be read.
    xmlSchemaValidCtxtPtr ctxt = xmlSchemaNewValidCtxt(schemaFor(xsdPath));
    xmlSchemaSetValidStructuredErrors(ctxt, collectError, &errors);
    const int rc = xmlSchemaValidateDoc(ctxt, m_doc.get());
    xmlSchemaFreeValidCtxt(ctxt);
    // A nonzero code with no callback messages still produces one entry, so an empty vector means
    // only that the document is valid.
    if (rc != 0 && errors.empty()) {
        errors.push_back("not valid (code " + std::to_string(rc) + ")");
    }
    return errors;
}

void ParsedXml::removeNode(const std::string& xpath) {
    XPathResult r(m_doc.get(), xpath);
    xmlNodePtr node = r.first(xpath);
    // Unlinking first removes the node from its parent's child list so the freed subtree is no
    // longer referenced by the tree.
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// Both expressions are evaluated before the tree changes, so after is resolved against the
// unmodified document.
void ParsedXml::moveAfter(const std::string& what, const std::string& after) {
    XPathResult a(m_doc.get(), what);
    XPathResult b(m_doc.get(), after);
    xmlNodePtr node = a.first(what);
    xmlNodePtr target = b.first(after);
    xmlUnlinkNode(node);
    // node becomes the next sibling of target, under target's parent.
    xmlAddNextSibling(target, node);
}

void ParsedXml::setText(const std::string& xpath, const std::string& value) {
    XPathResult r(m_doc.get(), xpath);
    xmlNodePtr node = r.first(xpath);
    // xmlNodeSetContent interprets entity references in its argument, so & and < are escaped first
    // and the value arrives as literal text replacing the element's children; the escaped buffer
    // is freed with xmlFree.
    xmlChar* escaped = xmlEncodeSpecialChars(m_doc.get(), x(value));
    xmlNodeSetContent(node, escaped);
    xmlFree(escaped);
}

} // namespace zeruba::test
