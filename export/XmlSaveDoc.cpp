/*
 * Builds a Shift_JIS XML document as a stream of bytes. Each add operation first lets
 * beginOperation close the open elements that are not ancestors of the new one. It then writes the
 * new start tag (and any text) into m_out and records each element still open, with its tag, in
 * m_open, so its end tag can be written after its bytes have left memory. m_out is the main buffer
 * or, between BeginAside and EndAside, a separate buffer whose bytes InsertAside splices in later.
 * After SpoolTo, endOperation hands each full megabyte to the spool file, and byteSize counts
 * spooled plus buffered bytes, which Mark and RollBackTo depend on. Encoding failures are recorded
 * rather than thrown, and SaveToFile refuses to save while one is recorded.
 */
#include "export/XmlSaveDoc.h"

#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "text/Cp932.h"

#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zeruba::exporting {

namespace {

// The id of the document element. CreateRootNode is the only call that can open an element while
// m_open is empty, so its ++m_lastId always yields 1; a null parent handle is mapped to this id.
constexpr std::uint32_t kRootId = 1;
// Starting size of every Buffer, main or aside; each growth at least doubles it from there.
constexpr std::size_t kInitialCapacity = 64 * 1024;
// A spooled document goes to its file in pieces of about this size.
constexpr std::size_t kSpoolPiece = 1024 * 1024;

// The classes of ASCII bytes in XML names: 1 may start a name, 2 may follow.
constexpr std::array<std::uint8_t, 256> kNameByteClass = [] {
    std::array<std::uint8_t, 256> classes{};
    // Letters, '_' and ':' get class 1; digits, '-' and '.' get class 2; every other byte,
    // including all bytes from 0x80, stays 0.
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':') {
            classes[static_cast<std::size_t>(c)] = 1;
        } else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            classes[static_cast<std::size_t>(c)] = 2;
        }
    }
    return classes;
}();

// Whether name is an XML name made of ASCII bytes only; the names of the
// intermediate file all are, and are checked with this alone.
bool isAsciiXmlName(std::string_view name) {
    // The first byte must be class 1, while later bytes may be class 1 or 2, so "1A" and "-x" fail
    // and "A-1" passes.
    if (name.empty() || kNameByteClass[static_cast<unsigned char>(name.front())] != 1) {
        return false;
    }
    for (const char c : name.substr(1)) {
        if (kNameByteClass[static_cast<unsigned char>(c)] == 0) {
            return false;
        }
    }
    return true;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// An XML name. The names of the intermediate file are ASCII and are checked here
// directly; anything else is left to libxml2's rules.
bool isXmlName(std::string_view name) {
    if (isAsciiXmlName(name)) {
        return true;
    }
    // An all-ASCII name that failed the table check is refused here without consulting libxml2;
    // only names holding a byte from 0x80 reach xmlValidateName.
    if (name.empty() || isAscii(name)) {
        return false;
    }
    // c_str() would end the name at an embedded NUL and hide the rest from the check, so such
    // names are refused first; xmlValidateName returns 0 for a valid name.
    const std::string terminated(name);
    return terminated.find('\0') == std::string::npos &&
           xmlValidateName(reinterpret_cast<const xmlChar*>(terminated.c_str()), 0) == 0;
}

// Every public adder calls this before beginOperation, so a bad name throws before any end tag or
// byte is written.
void requireName(std::string_view name, const char* what) {
    if (!isXmlName(name)) {
        throw std::invalid_argument(std::string("TXmlSaveDoc: the ") + what + " \"" + std::string(name) +
                                    "\" is not an XML name");
    }
}

// The entity of each of the five markup characters ("amp" for '&'); empty for any
// other character.
constexpr std::string_view entityName(char c) {
    switch (c) {
    case '&':
        return "amp";
    case '<':
        return "lt";
    case '>':
        return "gt";
    case '"':
        return "quot";
    case '\'':
        return "apos";
    default:
        return {};
    }
}

// Bytes that go to the file as they are: printable ASCII other than the five markup
// characters.
bool isPlainByte(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
}

// Accepts "1." followed by one or more digits: "1.0" and "1.10" pass, while "1." and "2.0" fail.
bool isVersionText(std::string_view v) {
    return v.size() > 2 && v.substr(0, 2) == "1." &&
           std::all_of(v.begin() + 2, v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// A growing byte array. realloc lets the C library move large blocks by remapping
// their pages instead of copying them, so the buffer of a large document never needs
// twice its size in memory while it grows.
class TXmlSaveDoc::Buffer {
public:
    // The constructor allocates 64 KiB at once, so m_data is never null afterwards. When realloc
    // fails, grow throws bad_alloc and leaves the old block and sizes as they were.
    Buffer() { grow(kInitialCapacity); }
    ~Buffer() { std::free(m_data); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    void append(std::string_view bytes) {
        reserveMore(bytes.size());
        std::memcpy(m_data + m_size, bytes.data(), bytes.size());
        m_size += bytes.size();
    }
    void append(char c) {
        reserveMore(1);
        m_data[m_size++] = c;
    }
    // Appends a copy of bytes already in the buffer.
    void appendOwn(std::size_t offset, std::size_t length) {
        // reserveMore may move m_data, so the source is read from the new block after it; offset
        // and length must lie within the current size.
        reserveMore(length);
        std::memcpy(m_data + m_size, m_data + offset, length);
        m_size += length;
    }
    // Only shrinks: a size beyond the current one changes nothing, and the capacity is kept for
    // reuse.
    void truncate(std::size_t size) { m_size = std::min(size, m_size); }
    std::size_t size() const { return m_size; }
    std::string_view view() const { return {m_data, m_size}; }
    std::string_view view(std::size_t offset, std::size_t length) const { return {m_data + offset, length}; }

private:
    void reserveMore(std::size_t n) {
        if (m_capacity - m_size < n) {
            // Example: a capacity of 64 KiB holding 60 KiB, given a 10 KiB append, grows to
            // max(128 KiB, 70 KiB) = 128 KiB; an append larger than that doubling gets exactly
            // what it needs.
            grow(std::max(m_capacity * 2, m_size + n));
        }
    }
    void grow(std::size_t capacity) {
        void* p = std::realloc(m_data, capacity);
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        m_data = static_cast<char*>(p);
        m_capacity = capacity;
    }

    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// The name is checked and encoded once. The XmlName overloads of AddNode and AddTextNode then only
// copy the encoded bytes and the ready-made tags, and the UTF-8 text is used for failure messages.
XmlName::XmlName(std::string_view name) : m_text(name) {
    requireName(name, "name");
    try {
        // Unlike text appended to a document, a name that cannot be encoded is an immediate
        // invalid_argument, not a noted failure.
        m_encoded = isAscii(name) ? std::string(name) : text::toCp932(name);
    } catch (const text::EncodingError& e) {
        throw std::invalid_argument("TXmlSaveDoc: the name \"" + std::string(name) +
                                    "\" cannot be written in Shift_JIS: " + e.what());
    }
    m_startTag = "<" + m_encoded + ">";
    m_endTag = "</" + m_encoded + ">";
}

// The declaration goes into the buffer before any element, so every mark taken from a document has
// a non-zero byte count, and RollBackTo can refuse a zero one such as a default XmlMark. The
// encoding is written as the caller spelled it.
TXmlSaveDoc::TXmlSaveDoc(std::string_view version, std::string_view encoding, std::string_view standalone)
    : m_buffer(std::make_unique<Buffer>()), m_out(m_buffer.get()) {
    if (!isVersionText(version)) {
        throw std::invalid_argument("TXmlSaveDoc: unsupported XML version \"" + std::string(version) + "\"");
    }
    if (!platform::equalsIgnoringCase(encoding, "Shift_JIS")) {
        throw std::invalid_argument("TXmlSaveDoc: unsupported encoding \"" + std::string(encoding) +
                                    "\" (the document is written in Shift_JIS)");
    }
    if (!standalone.empty() && standalone != "yes" && standalone != "no") {
        throw std::invalid_argument("TXmlSaveDoc: standalone must be empty, \"yes\" or \"no\"");
    }
    m_buffer->append("<?xml version=\"");
    m_buffer->append(version);
    m_buffer->append("\" encoding=\"");
    m_buffer->append(encoding);
    m_buffer->append('"');
    if (!standalone.empty()) {
        m_buffer->append(" standalone=\"");
        m_buffer->append(standalone);
        m_buffer->append('"');
    }
    m_buffer->append("?>\r\n");
}

TXmlSaveDoc::~TXmlSaveDoc() = default;

// Single pass: each character maps to at most one entity and output is never rescanned, so "a<b"
// becomes "a&lt;b" and "&lt;" becomes "&amp;lt;".
std::string TXmlSaveDoc::EscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (const std::string_view name = entityName(c); !name.empty()) {
            out += '&';
            out += name;
            out += ';';
        } else {
            out += c;
        }
    }
    return out;
}

// Does not go through beginOperation, which requires the root. Since m_open is empty, the root
// gets id 1 (kRootId), and endOperation may hand the declaration and start tag to a spool that was
// set up before.
XmlElement TXmlSaveDoc::CreateRootNode(std::string_view name, std::string_view nameSpace) {
    if (m_closed) {
        throw std::logic_error("TXmlSaveDoc: the document has been saved to its file and is closed");
    }
    if (m_hasRoot) {
        throw std::logic_error("TXmlSaveDoc: the document element exists already");
    }
    requireName(name, "element name");
    const XmlElement root = openElement(appendStartTag(name, {}, {}, nameSpace));
    m_hasRoot = true;
    endOperation();
    return root;
}

XmlElement TXmlSaveDoc::AddNode(XmlElement parent, std::string_view name, std::string_view attrName,
                                std::string_view attrValue) {
    requireName(name, "element name");
    if (!attrName.empty()) {
        requireName(attrName, "attribute name");
    }
    // Names are checked before beginOperation, so a bad name leaves the open elements and the
    // bytes untouched.
    beginOperation(parent.isNull() ? kRootId : parent.m_id);
    const XmlElement element = openElement(appendStartTag(name, attrName, attrValue, {}));
    endOperation();
    return element;
}

void TXmlSaveDoc::AddTextNode(XmlElement parent, std::string_view name, std::string_view text,
                              std::string_view attrName, std::string_view attrValue) {
    requireName(name, "element name");
    if (!attrName.empty()) {
        requireName(attrName, "attribute name");
    }
    beginOperation(parent.isNull() ? kRootId : parent.m_id);
    const StartTag start = appendStartTag(name, attrName, attrValue, {});
    // The end tag's name is copied from the start tag just written rather than encoded again. Its
    // offset stays valid because nothing between them hands the buffer to the spool.
    appendContent(text, false, name, {});
    m_out->append("</");
    m_out->appendOwn(start.begin + 1, start.nameLength);
    m_out->append('>');
    endOperation();
}

XmlElement TXmlSaveDoc::AddNode(XmlElement parent, const XmlName& name, const XmlName& attrName,
                                std::string_view attrValue) {
    // The attribute is always written. Both names are already encoded, so a failure can only be
    // noted for the value.
    beginOperation(parent);
    const std::size_t begin = m_out->size();
    m_out->append('<');
    m_out->append(name.m_encoded);
    m_out->append(' ');
    m_out->append(attrName.m_encoded);
    m_out->append("=\"");
    appendContent(attrValue, true, name.m_text, attrName.m_text);
    m_out->append("\">");
    // The StartTag spans the whole tag from '<', so openElement keeps the attribute as well for
    // failure paths.
    const XmlElement element = openElement(StartTag{begin, name.m_encoded.size()});
    endOperation();
    return element;
}

void TXmlSaveDoc::AddTextNode(XmlElement parent, const XmlName& name, std::string_view text) {
    beginOperation(parent);
    m_out->append(name.m_startTag);
    appendContent(text, false, name.m_text, {});
    m_out->append(name.m_endTag);
    endOperation();
}

// The open elements are copied by value, so a mark costs in proportion to the nesting depth. A
// failure noted before the mark stays noted after rolling back to it.
XmlMark TXmlSaveDoc::Mark() const {
    XmlMark mark;
    mark.m_bytes = byteSize();
    mark.m_open = m_open;
    mark.m_hasRoot = m_hasRoot;
    mark.m_firstFailure = m_firstFailure;
    return mark;
}

void TXmlSaveDoc::RollBackTo(const XmlMark& mark) {
    if (m_closed) {
        throw std::logic_error("TXmlSaveDoc: the document has been saved to its file and is closed");
    }
    if (mark.m_bytes == 0 || mark.m_bytes > byteSize()) {
        throw std::logic_error("TXmlSaveDoc: the mark lies beyond the end of the document");
    }
    // Elements completed since the mark had their end tags written after it: with those
    // bytes gone they are open again.
    m_open = mark.m_open;
    m_hasRoot = mark.m_hasRoot;
    m_firstFailure = mark.m_firstFailure;
    // Any part set aside, held or still being built, is dropped with its scratch file, and output
    // returns to the main buffer.
    m_aside = Aside::None;
    m_out = m_buffer.get();
    m_asideBuffer.reset();
    m_asideFile.reset();
    m_asideFailure.clear();
    // Example: with 3 MiB spooled and 200 bytes buffered, a mark at 3 MiB + 50 only cuts the
    // buffer to 50 bytes. A mark at 2 MiB empties the buffer and cuts the spool file to 2 MiB.
    const std::uint64_t spooled = m_spool ? m_spool->bytesWritten() : 0;
    if (mark.m_bytes >= spooled) {
        m_buffer->truncate(static_cast<std::size_t>(mark.m_bytes - spooled));
    } else {
        m_buffer->truncate(0);
        m_spool->truncate(mark.m_bytes);
    }
}

void TXmlSaveDoc::BeginAside(XmlElement parent) {
    if (m_aside != Aside::None) {
        throw std::logic_error("TXmlSaveDoc: a part is set aside already");
    }
    // beginOperation closes everything below parent, so the innermost open element is parent
    // itself. m_asideDepth therefore counts the open elements down to and including it.
    beginOperation(parent);
    m_asideParent = m_open.back().id;
    m_asideDepth = m_open.size();
    m_asideBuffer = std::make_unique<Buffer>();
    m_asideFailure.clear();
    m_out = m_asideBuffer.get();
    m_aside = Aside::Building;
}

void TXmlSaveDoc::EndAside() {
    if (m_aside != Aside::Building) {
        throw std::logic_error("TXmlSaveDoc: no part is being set aside");
    }
    // Elements opened inside the part are closed into the aside buffer so the part is complete on
    // its own; the elements down to its parent stay open.
    while (m_open.size() > m_asideDepth) {
        const OpenElement& e = m_open.back();
        appendEndTag(std::string_view(e.tag).substr(0, e.nameLength));
        m_open.pop_back();
    }
    m_out = m_buffer.get();
    m_aside = Aside::Held;
}

void TXmlSaveDoc::InsertAside() {
    if (m_aside != Aside::Held) {
        throw std::logic_error("TXmlSaveDoc: no part has been set aside");
    }
    // Closes any elements left open below the parent in the main flow, so the part lands right
    // after them as the parent's next children.
    beginOperation(m_asideParent);
    // The part spilled to its scratch file. Its last buffered bytes join that file, then the main
    // buffer is flushed to the spool, then the scratch bytes are copied after it, which keeps file
    // order.
    if (m_asideFile) {
        m_asideFile->write(m_asideBuffer->view());
        m_spool->write(m_buffer->view());
        m_buffer->truncate(0);
        m_spool->writeFrom(m_asideFile->fd(), m_asideFile->size());
    } else {
        m_buffer->append(m_asideBuffer->view());
    }
    // Failures in the main flow lie before the part in the file, so the part's own failure is
    // taken only when none was noted there.
    if (m_firstFailure.empty()) {
        m_firstFailure = std::move(m_asideFailure);
    }
    m_aside = Aside::None;
    m_asideBuffer.reset();
    m_asideFile.reset();
    m_asideFailure.clear();
    endOperation();
}

void TXmlSaveDoc::SaveToFile(const std::string& path) {
    if (m_closed) {
        throw std::logic_error("TXmlSaveDoc: the document has been saved to its file and is closed");
    }
    // A spooled document's bytes already sit in the temporary file beside its path, so it can be
    // completed there only.
    if (m_spool && path != m_spool->path()) {
        throw std::logic_error("TXmlSaveDoc: the document is spooled to " + m_spool->path() +
                               " and cannot be saved to " + path);
    }
    if (m_aside != Aside::None) {
        throw std::logic_error("TXmlSaveDoc: a part set aside has not been inserted");
    }
    if (!m_firstFailure.empty()) {
        throw XmlSaveError(m_firstFailure);
    }
    if (!m_hasRoot) {
        throw XmlSaveError("The document has no document element and cannot be saved.");
    }
    // The end tags of the open elements and the final line break go to the end of the
    // buffer for the write. An unspooled document takes them off again and stays open.
    const std::size_t mark = m_buffer->size();
    // Closed before writing, so a failed write or commit closes the document as well; by then part
    // of the buffer may already be in the spool.
    if (m_spool) {
        m_closed = true;
    }
    try {
        // m_open runs from the document element down, so it is walked in reverse to close the
        // innermost element first.
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
            appendEndTag(std::string_view(it->tag).substr(0, it->nameLength));
        }
        m_buffer->append("\r\n");
        if (m_spool) {
            m_spool->write(m_buffer->view());
            m_buffer->truncate(0);
            m_spool->commit();
            return;
        }
        platform::writeFileAtomically(path, m_buffer->view());
    } catch (...) {
        // For an unspooled document the end tags and line break are taken off again, on failure
        // here and after success below, so its elements stay open for more children.
        m_buffer->truncate(mark);
        throw;
    }
    m_buffer->truncate(mark);
}

void TXmlSaveDoc::SpoolTo(const std::string& path) {
    if (m_spool || m_closed) {
        throw std::logic_error("TXmlSaveDoc: the document is spooled already");
    }
    if (m_aside != Aside::None) {
        throw std::logic_error("TXmlSaveDoc: a document is spooled before a part is set aside");
    }
    m_spool =
        std::make_unique<platform::AtomicFileWriter>(path, std::nullopt, platform::AtomicFileWriter::Mode::Background);
    // What is built so far goes to the file first, leaving the buffer empty; from here byteSize
    // adds the spool's bytesWritten.
    m_spool->write(m_buffer->view());
    m_buffer->truncate(0);
}

std::size_t TXmlSaveDoc::byteSize() const {
    return static_cast<std::size_t>(m_spool ? m_spool->bytesWritten() : 0) + m_buffer->size();
}

// ASCII names are copied as they are. An unconvertible name is noted as a failure and left out of
// the tag, and building goes on.
void TXmlSaveDoc::appendName(std::string_view name, const char* what) {
    if (isAscii(name)) {
        m_out->append(name);
        return;
    }
    try {
        m_out->append(text::toCp932(name));
    } catch (const text::EncodingError& e) {
        noteFailure(name, {}, std::string("the ") + what + " cannot be written: " + e.what());
    }
}

// Appends a text as it reaches the file: escaped as EscapeText does and once more by
// the writer, converted to code page 932.
void TXmlSaveDoc::appendContent(std::string_view text, bool attribute, std::string_view elementName,
                                std::string_view attrName) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Example: "A&B" gives the plain run "A", then "&amp;amp;", then the run "B".
    while (i < n) {
        std::size_t j = i;
        while (j < n && isPlainByte(static_cast<unsigned char>(text[j]))) {
            ++j;
        }
        m_out->append(text.substr(i, j - i));
        if (j == n) {
            break;
        }
        const auto c = static_cast<unsigned char>(text[j]);
        if (c >= 0x80) {
            // A run of non-ASCII bytes: whole UTF-8 sequences, since ASCII bytes never
            // occur inside one.
            std::size_t k = j;
            while (k < n && static_cast<unsigned char>(text[k]) >= 0x80) {
                ++k;
            }
            try {
                m_out->append(text::toCp932(text.substr(j, k - j)));
            } catch (const text::EncodingError& e) {
                // The whole non-ASCII run is dropped when conversion fails, not only the character
                // that failed.
                noteFailure(elementName, attrName, e.what());
            }
            i = k;
            continue;
        }
        // EscapeText's entity, escaped once more by the writer.
        if (const std::string_view name = entityName(static_cast<char>(c)); !name.empty()) {
            m_out->append("&amp;");
            m_out->append(name);
            m_out->append(';');
            i = j + 1;
            continue;
        }
        switch (c) {
        // Tab and line feed stay literal in element text but become character references in
        // attribute values; a carriage return becomes a reference in both.
        case '\t':
            m_out->append(attribute ? "&#9;" : "\t");
            break;
        case '\n':
            m_out->append(attribute ? "&#10;" : "\n");
            break;
        case '\r':
            m_out->append("&#13;");
            break;
        // Any other control byte is noted and left out, and building continues; for example, byte
        // 0x01 is reported as U+0001.
        default: {
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", c);
            noteFailure(elementName, attrName,
                        std::string("the control character ") + code + " cannot be written in XML");
            break;
        }
        }
        i = j + 1;
    }
}

TXmlSaveDoc::StartTag TXmlSaveDoc::appendStartTag(std::string_view name, std::string_view attrName,
                                                  std::string_view attrValue, std::string_view nameSpace) {
    // nameLength counts the encoded name bytes after '<'. End tags and openPath cut the kept tag
    // at that length.
    const std::size_t begin = m_out->size();
    m_out->append('<');
    appendName(name, "element name");
    const std::size_t nameLength = m_out->size() - begin - 1;
    if (!nameSpace.empty()) {
        m_out->append(" xmlns=\"");
        appendContent(nameSpace, true, name, "xmlns");
        m_out->append('"');
    }
    if (!attrName.empty()) {
        m_out->append(' ');
        appendName(attrName, "attribute name");
        m_out->append("=\"");
        appendContent(attrValue, true, name, attrName);
        m_out->append('"');
    }
    m_out->append('>');
    return StartTag{begin, nameLength};
}

// Makes the element whose start tag was just written the innermost open one. Its tag
// is kept with it: the buffer may have gone to the file before the end tag is due.
XmlElement TXmlSaveDoc::openElement(const StartTag& start) {
    // Example: the 14-byte start tag <ROW line="3"> at offset 0 keeps ROW line="3" (12 bytes) with
    // nameLength 3. This must run before endOperation can empty m_out.
    const std::string_view tag = m_out->view(start.begin + 1, m_out->size() - start.begin - 2);
    m_open.push_back(OpenElement{++m_lastId, std::string(tag), start.nameLength});
    return XmlElement(m_lastId);
}

void TXmlSaveDoc::appendEndTag(std::string_view name) {
    m_out->append("</");
    m_out->append(name);
    m_out->append('>');
}

// Checks that the document takes elements under parentId and writes the end tags of
// the elements that are complete once one is added there.
void TXmlSaveDoc::beginOperation(std::uint32_t parentId) {
    if (m_closed) {
        throw std::logic_error("TXmlSaveDoc: the document has been saved to its file and is closed");
    }
    if (!m_hasRoot) {
        throw std::logic_error("TXmlSaveDoc: elements are added after the document element");
    }
    // Searched from the innermost element outward. Example: with REPORT, DATA and ROW open and
    // DATA as parent, keep is 2, so </ROW> is written and ROW leaves m_open.
    const auto it =
        std::find_if(m_open.rbegin(), m_open.rend(), [&](const OpenElement& e) { return e.id == parentId; });
    if (it == m_open.rend()) {
        throw std::logic_error("TXmlSaveDoc: the parent element is complete already (a later sibling of it or of "
                               "one of its ancestors has been added); children must be added in document order");
    }
    const auto keep = static_cast<std::size_t>(m_open.rend() - it);
    // A parent above the part's parent would close that parent inside the aside buffer, taking the
    // part out of its place.
    if (m_aside == Aside::Building && keep < m_asideDepth) {
        throw std::logic_error("TXmlSaveDoc: an element set aside goes under the part's parent element");
    }
    while (m_open.size() > keep) {
        const OpenElement& e = m_open.back();
        appendEndTag(std::string_view(e.tag).substr(0, e.nameLength));
        m_open.pop_back();
    }
}

void TXmlSaveDoc::beginOperation(XmlElement parent) {
    beginOperation(parent.isNull() ? kRootId : parent.m_id);
}

// Hands a spooled document's buffer to its file once a piece has piled up; a part set
// aside goes to its scratch file.
void TXmlSaveDoc::endOperation() {
    // Unspooled documents and small pieces stay in memory. The check is made on m_out, so an aside
    // buffer spills at the same threshold.
    if (!m_spool || m_out->size() < kSpoolPiece) {
        return;
    }
    if (m_out == m_buffer.get()) {
        m_spool->write(m_buffer->view());
    } else {
        if (!m_asideFile) {
            // Made at most once per part, in the spool's temporary folder; InsertAside and
            // RollBackTo release it.
            m_asideFile = std::make_unique<platform::ScratchFile>(platform::parentDir(m_spool->temporaryPath()));
        }
        m_asideFile->write(m_out->view());
    }
    m_out->truncate(0);
}

void TXmlSaveDoc::noteFailure(std::string_view elementName, std::string_view attrName, const std::string& reason) {
    // Only the first failure is kept. While a part is being built it goes to the part's own slot,
    // and InsertAside or RollBackTo decide whether it counts.
    std::string& firstFailure = m_aside == Aside::Building ? m_asideFailure : m_firstFailure;
    if (!firstFailure.empty()) {
        return;
    }
    std::string path = openPath();
    if (!path.empty()) {
        path += '/';
    }
    path += elementName;
    // Example: a text failure in AMT under open REPORT and ROW line="3" reads "The text of the
    // element REPORT/ROW[line="3"]/AMT cannot be saved in Shift_JIS: ...".
    firstFailure = (attrName.empty() ? "The text of the element "
                                     : "The attribute " + std::string(attrName) + " of the element ") +
                   path + " cannot be saved in Shift_JIS: " + reason + ".";
}

// The open elements from the document element down, each with its attributes, for
// messages ("REPORT/DATA/HJK160119/TEIGAKU_MEISAI_19[line="3"]").
std::string TXmlSaveDoc::openPath() const {
    std::string path;
    for (const OpenElement& e : m_open) {
        if (!path.empty()) {
            path += '/';
        }
        const std::string_view tag(e.tag);
        // Tags are kept in code page 932 and converted back to UTF-8 for the message. Anything
        // after the name and its space is the attribute text, shown in brackets.
        path += text::fromCp932(tag.substr(0, e.nameLength));
        if (tag.size() > e.nameLength + 1) {
            path += '[' + text::fromCp932(tag.substr(e.nameLength + 1)) + ']';
        }
    }
    return path;
}

} // namespace zeruba::exporting
