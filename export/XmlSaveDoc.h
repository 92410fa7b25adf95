#pragma once

// The document builder of the intermediate file. Callers build the element tree with
// four operations and save it once; every element name comes from the callers.
//
// The document is written as text in Shift_JIS (code page 932) as the elements arrive:
// into one byte buffer, so a register of a hundred thousand assets costs little more
// memory than the file itself; or, after SpoolTo(path), straight into the temporary
// file that SaveToFile(path) puts in place, so that its cost is bounded whatever its
// size (the spool's write queue of 4 MiB, the piece being handed over and the piece
// being written: some 10 to 16 MiB, bench-document-memory) and it is written to disk
// while it is built. Consequences for callers:
// - Children are appended to an element while it is still open. An element is complete
//   as soon as something is appended to an element that is not inside it (a later
//   sibling, or an ancestor's later child); appending to a complete element is a
//   programming error (std::logic_error), checked before anything is written.
// - Texts arrive as UTF-8 and are converted to code page 932 as they are appended. A
//   character that code page 932 cannot hold, or that XML 1.0 cannot carry (control
//   characters other than tab, line feed and carriage return), does not stop the
//   building; the first one is remembered and SaveToFile refuses to write the file,
//   naming the element and the character (XmlSaveError). Nothing is ever replaced by '?'.
//
// Escaping: every text and attribute value is escaped as EscapeText does and once more
// as any XML writer escapes markup, both in the one pass that appends it. Each of
// & < > " ' therefore reaches the file escaped twice ("A&B" is written "A&amp;amp;B")
// and a reader of the file obtains the once-escaped text ("A&amp;B"). Names must be XML
// names, which hold none of the five characters, so escaping leaves them as they are. A carriage return in a text, and
// a tab, line feed or carriage return in an attribute value, is written as a character reference so that a reader
// obtains it as it was (XML readers would otherwise normalise it).
//
// Large documents: an element name written many times (the columns of a schedule) is
// checked and encoded once as an XmlName; Mark and RollBackTo take back what a failed
// step added; a part built before the part that precedes it in the file is set aside
// (BeginAside ... EndAside, put in its place by InsertAside), in a scratch file beside
// the spooled file.
//
// Layout: the declaration, a CR LF, the elements without any whitespace between them,
// and a CR LF after the document element. An element without content is written as a
// start and end tag pair.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::platform {
class AtomicFileWriter;
class ScratchFile;
} // namespace zeruba::platform

namespace zeruba::exporting {

// An element handed out by TXmlSaveDoc. The null handle ("no parent") stands for the
// document element where an operation allows it.
class XmlElement {
public:
    constexpr XmlElement() = default;
    constexpr bool isNull() const { return m_id == 0; }
    constexpr bool operator==(const XmlElement&) const = default;

private:
    friend class TXmlSaveDoc;
    constexpr explicit XmlElement(std::uint32_t id) : m_id(id) {}
    std::uint32_t m_id = 0;
};

// An element or attribute name checked and encoded once, for a name written many
// times: writing it is a copy of its bytes. std::invalid_argument when the name is not
// an XML name or code page 932 cannot hold it.
class XmlName {
public:
    explicit XmlName(std::string_view name);
    const std::string& text() const { return m_text; }

private:
    friend class TXmlSaveDoc;
    std::string m_text;     // as given (UTF-8)
    std::string m_encoded;  // code page 932
    std::string m_startTag; // "<NAME>"
    std::string m_endTag;   // "</NAME>"
};

namespace detail {
// An element whose end tag has not been written yet.
struct XmlOpenElement {
    std::uint32_t id;
    std::string tag; // the start tag as written, without '<' and '>'
    std::size_t nameLength;
};
} // namespace detail

// A point of a document that it can be taken back to (TXmlSaveDoc::Mark).
class XmlMark {
private:
    friend class TXmlSaveDoc;
    std::uint64_t m_bytes = 0;
    std::vector<detail::XmlOpenElement> m_open;
    bool m_hasRoot = false;
    std::string m_firstFailure;
};

// The document cannot be saved: a text it cannot hold, or no document element.
// Failures of the file itself are platform::FileWriteError.
class XmlSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TXmlSaveDoc {
public:
    // version: "1.0" (or another "1.x"); encoding: "Shift_JIS" (the only encoding this
    // writer produces; compared without case); standalone: empty for none, else "yes" or
    // "no". Anything else throws std::invalid_argument.
    TXmlSaveDoc(std::string_view version, std::string_view encoding, std::string_view standalone);
    ~TXmlSaveDoc();
    TXmlSaveDoc(const TXmlSaveDoc&) = delete;
    TXmlSaveDoc& operator=(const TXmlSaveDoc&) = delete;

    // Replaces, in this order, & by &amp;, < by &lt;, > by &gt;, " by &quot; and ' by
    // &apos;. The ampersand goes first, so the entities made later are not touched again.
    static std::string EscapeText(std::string_view text);

    // Creates the document element (once per document). A non-empty namespace is written
    // as its default namespace declaration. Names must be XML names
    // (std::invalid_argument otherwise).
    XmlElement CreateRootNode(std::string_view name, std::string_view nameSpace);
    // Appends an element to parent (the document element when parent is null); when
    // attrName is not empty, the element gets that attribute with attrValue.
    XmlElement AddNode(XmlElement parent, std::string_view name, std::string_view attrName = {},
                       std::string_view attrValue = {});
    // Appends an element with the text as its content (an empty text gives an element
    // without content) and the attribute as AddNode does. Text elements get no children.
    void AddTextNode(XmlElement parent, std::string_view name, std::string_view text, std::string_view attrName = {},
                     std::string_view attrValue = {});

    // As AddNode and AddTextNode, with names checked and encoded before (the element of
    // AddTextNode gets no attribute).
    XmlElement AddNode(XmlElement parent, const XmlName& name, const XmlName& attrName, std::string_view attrValue);
    void AddTextNode(XmlElement parent, const XmlName& name, std::string_view text);

    // The document as it stands. RollBackTo(mark) takes back everything added since
    // (bytes, elements, a part set aside, a text noted as unsavable): the elements open
    // at the mark are open again. A spooled document's file is cut back as well
    // (platform::FileWriteError when that fails). The mark must be of this document
    // (std::logic_error when it lies beyond its end).
    XmlMark Mark() const;
    void RollBackTo(const XmlMark& mark);

    // A part that belongs further on in the file than what is built next: the elements
    // added between BeginAside(parent) and EndAside() (children of parent and their
    // descendants only) are set aside, and InsertAside() writes them as parent's next
    // children. Meanwhile parent's other children are added as usual. One part at a
    // time; an unspooled document keeps it in memory, a spooled one in a scratch file
    // beside its file. A text noted as unsavable in the part counts from the place it
    // is inserted at. Misuse is std::logic_error.
    void BeginAside(XmlElement parent);
    void EndAside();
    void InsertAside();

    // Writes the document to path, replacing an existing file atomically (temporary file
    // in the same folder, flushed, renamed): on any failure the old file stays as it was
    // and no partial file is left. Throws XmlSaveError (see above) before writing
    // anything, platform::FileWriteError when the file cannot be written. The document
    // stays open; it may be extended and saved again.
    // A spooled document (see SpoolTo) can be saved to its own path only
    // (std::logic_error otherwise) and once: past the XmlSaveError checks it is closed,
    // whether the save succeeds or not, and further calls throw std::logic_error.
    void SaveToFile(const std::string& path);

    // Sends the document, from now on, to the temporary file beside path as it is
    // built (what is built already goes there first), so that SaveToFile(path) only
    // completes it, flushes it and renames it over path. Until then path is untouched;
    // a document destroyed without saving removes its temporary file. A failure of the
    // temporary file (a full disk) is platform::FileWriteError from the building call
    // that notices it, and again from SaveToFile. Once per document.
    void SpoolTo(const std::string& path);

    // Bytes of the document written so far (without the end tags of open elements and
    // without a part set aside).
    std::size_t byteSize() const;

private:
    using OpenElement = detail::XmlOpenElement;
    struct StartTag {
        std::size_t begin; // offset of the '<' in the buffer
        std::size_t nameLength;
    };
    class Buffer;
    enum class Aside { None, Building, Held };

    void appendName(std::string_view name, const char* what);
    void appendContent(std::string_view text, bool attribute, std::string_view elementName, std::string_view attrName);
    StartTag appendStartTag(std::string_view name, std::string_view attrName, std::string_view attrValue,
                            std::string_view nameSpace);
    XmlElement openElement(const StartTag& start);
    void appendEndTag(std::string_view name);
    void beginOperation(std::uint32_t parentId);
    void beginOperation(XmlElement parent);
    void endOperation();
    void noteFailure(std::string_view elementName, std::string_view attrName, const std::string& reason);
    std::string openPath() const;

    std::unique_ptr<Buffer> m_buffer; // the document in file order
    Buffer* m_out;                    // where elements go: m_buffer, or m_asideBuffer
    std::unique_ptr<platform::AtomicFileWriter> m_spool;
    bool m_closed = false; // a spooled document after its save
    std::vector<OpenElement> m_open;
    std::uint32_t m_lastId = 0;
    bool m_hasRoot = false;
    std::string m_firstFailure;
    // The part set aside.
    Aside m_aside = Aside::None;
    std::uint32_t m_asideParent = 0;
    std::size_t m_asideDepth = 0; // open elements down to the parent
    std::unique_ptr<Buffer> m_asideBuffer;
    std::unique_ptr<platform::ScratchFile> m_asideFile;
    std::string m_asideFailure;
};

} // namespace zeruba::exporting
