/*
 * Tests the XML writer TXmlSaveDoc: its escaping rule, the exact bytes it puts on disk in code
 * page 932, the arguments it refuses, where elements may still be added, and how a save fails.
 * Most tests build a tree with CreateRootNode, AddNode and AddTextNode, call SaveToFile, and then
 * read the file both as raw bytes and through ParsedXml. Order matters: the document element must
 * exist before any other add, an element can no longer take children once a later sibling exists,
 * and a spooled document (SpoolTo) writes to a temporary file beside the target and replaces the
 * target only at the save. The failure tests check that the old file is unchanged and that no
 * temporary file is left.
 */
#include "export/XmlSaveDoc.h"

#include "XmlCheck.h"
#include "platform/AtomicFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace zeruba::exporting;
using namespace zeruba::test;
using zeruba::platform::FileWriteError;

namespace {

// Every save of the fixture's document starts with this line: version, encoding and no standalone,
// ended by CR LF like the closing tag of the document element.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";

// Each test gets a new fixture, and so a fresh temporary folder, target path "out.xml" and a
// document (version 1.0, Shift_JIS, empty standalone) without a document element.
class XmlSaveDoc : public ::testing::Test {
protected:
    // Saves the document and returns the bytes on disk.
    std::string saved(TXmlSaveDoc& doc) {
        // An unspooled document stays open after SaveToFile, so a test can call this helper more
        // than once on the same document.
        doc.SaveToFile(m_file);
        return readFile(m_file);
    }

    TempDir m_dir;
    // Depends on declaration order: m_dir is declared first, so it is built before file() is
    // called here.
    std::string m_file = m_dir.file("out.xml");
    TXmlSaveDoc m_doc{"1.0", "Shift_JIS", ""};
};

// The "&amp;" and "&lt;" cases show that an existing entity is escaped again and is not kept. The
// ampersand must be replaced before the other four characters, or the '&' in a new "&lt;" would
// itself become "&amp;lt;". Empty text, kana and kanji, and plain ASCII pass through unchanged.
TEST(XmlSaveDocEscape, EscapesTheFiveMarkupCharactersAmpersandFirst) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"A&B", "A&amp;B"},
        {"<tag>", "&lt;tag&gt;"},
        {"\"q\" 'a'", "&quot;q&quot; &apos;a&apos;"},
        {"&amp;", "&amp;amp;"},
        {"&lt;", "&amp;lt;"},
        {"", ""},
        {"株式会社&商店", "株式会社&amp;商店"},
        {"plain 123", "plain 123"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TXmlSaveDoc::EscapeText(c.in), c.out) << c.in;
    }
}

// What reaches the file and what a reader of the file gets: every markup character is
// escaped twice in the file, so the reader sees the once-escaped text.
TEST_F(XmlSaveDoc, MarkupCharactersAreWrittenTwiceEscapedAndReadBackOnceEscaped) {
    struct Case {
        const char* element;
        const char* value;
        const char* inFile;
        const char* readBack;
    };
    const Case cases[] = {
        {"AMP", "A&B", "<AMP>A&amp;amp;B</AMP>", "A&amp;B"},
        {"LT", "a<b", "<LT>a&amp;lt;b</LT>", "a&lt;b"},
        {"GT", "a>b", "<GT>a&amp;gt;b</GT>", "a&gt;b"},
        {"QUOT", "say \"x\"", "<QUOT>say &amp;quot;x&amp;quot;</QUOT>", "say &quot;x&quot;"},
        {"APOS", "it's", "<APOS>it&amp;apos;s</APOS>", "it&apos;s"},
        {"ENTITY", "&amp;", "<ENTITY>&amp;amp;amp;</ENTITY>", "&amp;amp;"},
        {"MIXED", "<&>", "<MIXED>&amp;lt;&amp;amp;&amp;gt;</MIXED>", "&lt;&amp;&gt;"},
    };
    // Empty namespace, so no xmlns is written and the plain XPath "/R/<element>" finds each case.
    const XmlElement root = m_doc.CreateRootNode("R", "");
    for (const Case& c : cases) {
        m_doc.AddTextNode(root, c.element, c.value);
    }
    // The four-argument AddNode takes an attribute name and value. Here the value holds all five
    // markup characters, and each of them must appear twice escaped in the tag.
    const XmlElement withAttribute = m_doc.AddNode(root, "ATTR", "v", "a&b\"c'd<e>");
    // The five-argument AddTextNode takes the text, then an attribute name and value. Trace:
    // "&amp;" is escaped once to "&amp;amp;", the file holds "&amp;amp;amp;", and the parser
    // undoes one level.
    m_doc.AddTextNode(withAttribute, "T", "x", "w", "&amp;");

    const std::string bytes = saved(m_doc);
    const ParsedXml xml = ParsedXml::fromBytes(bytes);
    // Example "A&B": escaping gives "A&amp;B" and writing escapes again to "A&amp;amp;B". The
    // reader removes one level and gets back "A&amp;B".
    for (const Case& c : cases) {
        EXPECT_NE(bytes.find(c.inFile), std::string::npos) << c.inFile;
        EXPECT_EQ(xml.text(std::string("/R/") + c.element), c.readBack) << c.element;
    }
    EXPECT_NE(bytes.find("<ATTR v=\"a&amp;amp;b&amp;quot;c&amp;apos;d&amp;lt;e&amp;gt;\">"), std::string::npos);
    EXPECT_EQ(xml.text("/R/ATTR/@v"), "a&amp;b&quot;c&apos;d&lt;e&gt;");
    EXPECT_EQ(xml.text("/R/ATTR/T/@w"), "&amp;amp;");
}

TEST_F(XmlSaveDoc, TheFileHasTheDeclarationAndNoWhitespaceBetweenElements) {
    const XmlElement root = m_doc.CreateRootNode("REPORT", "");
    const XmlElement system = m_doc.AddNode(root, "SYSTEM");
    m_doc.AddTextNode(system, "A", "1");
    m_doc.AddTextNode(system, "B", "");
    // A default XmlElement() parent means the document element, so DATA follows SYSTEM inside
    // REPORT.
    m_doc.AddNode(XmlElement(), "DATA");

    const std::string bytes = saved(m_doc);
    // Nothing is written between elements: no indentation and no line breaks. The only CR LF pairs
    // end the declaration and the document element. Empty text gives a start and an end tag, not a
    // self-closing tag.
    EXPECT_EQ(bytes, std::string(kDeclaration) + "<REPORT><SYSTEM><A>1</A><B></B></SYSTEM><DATA></DATA></REPORT>\r\n");
    const ParsedXml xml = ParsedXml::fromBytes(bytes, "");
    EXPECT_FALSE(xml.hasTextBetweenElements());
}

TEST_F(XmlSaveDoc, TheDeclarationCarriesStandaloneOnlyWhenGiven) {
    // A non-empty standalone is written after the encoding, in the same quotes.
    TXmlSaveDoc doc("1.0", "Shift_JIS", "yes");
    doc.CreateRootNode("R", "");
    EXPECT_EQ(saved(doc), "<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?>\r\n<R></R>\r\n");
}

TEST(XmlSaveDocCreate, RefusesWhatItCannotWrite) {
    // Only Shift_JIS is accepted as the encoding and only 1.0 as the version. Standalone is
    // accepted as "yes", "no" or empty. The last call shows that the encoding name is compared
    // without regard to case.
    EXPECT_THROW(TXmlSaveDoc("1.0", "UTF-8", ""), std::invalid_argument);
    EXPECT_THROW(TXmlSaveDoc("2.0", "Shift_JIS", ""), std::invalid_argument);
    EXPECT_THROW(TXmlSaveDoc("1.0", "Shift_JIS", "maybe"), std::invalid_argument);
    EXPECT_NO_THROW(TXmlSaveDoc("1.0", "shift_jis", "no"));
}

TEST_F(XmlSaveDoc, AnEmptyTextElementHasNoContentAndReadsAsEmpty) {
    const XmlElement root = m_doc.CreateRootNode("R", "");
    m_doc.AddTextNode(root, "EMPTY", "");
    const std::string bytes = saved(m_doc);
    EXPECT_NE(bytes.find("<EMPTY></EMPTY>"), std::string::npos);
    const ParsedXml xml = ParsedXml::fromBytes(bytes);
    EXPECT_EQ(xml.count("/R/EMPTY"), 1);
    // No child node of any kind, not even an empty text node.
    EXPECT_EQ(xml.count("/R/EMPTY/node()"), 0);
    EXPECT_EQ(xml.text("/R/EMPTY"), "");
}

TEST_F(XmlSaveDoc, AddNodeWithoutParentAppendsToTheDocumentElementAfterItsChildren) {
    const XmlElement root = m_doc.CreateRootNode("R", "");
    const XmlElement a = m_doc.AddNode(root, "A");
    m_doc.AddNode(a, "A1");
    // A parentless add goes to the end of the document element, after A and its whole subtree. A1
    // stays inside A, and B and C become siblings of A.
    m_doc.AddNode(XmlElement(), "B");
    m_doc.AddTextNode(XmlElement(), "C", "c");
    const ParsedXml xml = ParsedXml::fromBytes(saved(m_doc));
    EXPECT_EQ(xml.childNames("/R"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(xml.childNames("/R/A"), std::vector<std::string>{"A1"});
}

TEST_F(XmlSaveDoc, AnEmptyAttributeNameWritesNoAttribute) {
    const XmlElement root = m_doc.CreateRootNode("R", "");
    // An empty attribute name drops the value without an error. The search for "ignored" in the
    // raw bytes proves the value was not written anywhere.
    m_doc.AddNode(root, "NONE", "", "ignored");
    m_doc.AddTextNode(root, "TNONE", "t", "", "ignored");
    m_doc.AddNode(root, "ROW", "line", "1");
    const std::string bytes = saved(m_doc);
    EXPECT_EQ(bytes.find("ignored"), std::string::npos);
    const ParsedXml xml = ParsedXml::fromBytes(bytes);
    EXPECT_TRUE(xml.attributeNames("/R/NONE").empty());
    EXPECT_TRUE(xml.attributeNames("/R/TNONE").empty());
    EXPECT_EQ(xml.attributeNames("/R/ROW"), std::vector<std::string>{"line"});
    EXPECT_EQ(xml.text("/R/ROW/@line"), "1");
}

TEST_F(XmlSaveDoc, ChildrenOfOpenElementsMayBeAddedAtAnyDepth) {
    const XmlElement root = m_doc.CreateRootNode("P", "");
    const XmlElement bs = m_doc.AddNode(root, "BS");
    // The AddNode result can go straight into AddTextNode. CA is complete once its sibling IOA is
    // added, so the order here adds each child before any later sibling of its parent.
    m_doc.AddTextNode(m_doc.AddNode(bs, "CA"), "Doubtful", "A2");
    const XmlElement ioa = m_doc.AddNode(bs, "IOA");
    m_doc.AddTextNode(ioa, "Doubtful", "C2");
    m_doc.AddTextNode(ioa, "DepImp", "D6");
    m_doc.AddTextNode(m_doc.AddNode(root, "PL"), "Sales", "E3");
    EXPECT_EQ(saved(m_doc), std::string(kDeclaration) +
                                "<P><BS><CA><Doubtful>A2</Doubtful></CA><IOA><Doubtful>C2</Doubtful><DepImp>D6</DepImp>"
                                "</IOA></BS><PL><Sales>E3</Sales></PL></P>\r\n");
}

TEST_F(XmlSaveDoc, CodePage932BytesOnDisk) {
    const XmlElement root = m_doc.CreateRootNode("R", "");
    // 亜 88 9F, ソ 83 5C (trail byte is the backslash), ① 87 40 (NEC row 13),
    // ～ 81 60 (FULLWIDTH TILDE, the Windows reading of 0x8160), ｱ B1 (half-width).
    m_doc.AddTextNode(root, "T", "亜ソ①～ｱ", "a", "亜");
    // Both the text and the attribute go out as code page 932 bytes. The trail byte 0x5C stays a
    // plain byte and is not escaped.
    const std::string bytes = saved(m_doc);
    EXPECT_EQ(bytes,
              std::string(kDeclaration) + "<R><T a=\"\x88\x9F\">\x88\x9F\x83\x5C\x87\x40\x81\x60\xB1</T></R>\r\n");
    const ParsedXml xml = ParsedXml::fromBytes(bytes);
    // The round trip back to UTF-8 gives the original characters, including the two whose readings
    // differ between Shift_JIS tables.
    EXPECT_EQ(xml.text("/R/T"), "亜ソ①～ｱ");
    EXPECT_EQ(xml.text("/R/T/@a"), "亜");
}

TEST_F(XmlSaveDoc, ReadsAsDeclaredWhereShiftJisAndCodePage932Agree) {
    const XmlElement root = m_doc.CreateRootNode("REPORT", "");
    // This text uses only characters that both tables map alike, so reading by the declared
    // encoding name gives the same string.
    m_doc.AddTextNode(root, "KOMONSAKINAME", "株式会社ゼルバ商事");
    const ParsedXml xml = ParsedXml::fromBytes(saved(m_doc), "");
    EXPECT_EQ(xml.text("/REPORT/KOMONSAKINAME"), "株式会社ゼルバ商事");
}

TEST_F(XmlSaveDoc, LineBreaksAndTabsReadBackUnchanged) {
    const XmlElement root = m_doc.CreateRootNode("R", "");
    // The expected bytes follow the XML rules on normalisation. In text, tab and LF stay literal
    // and only CR becomes &#13;, because a parser would turn CR LF into LF. In attribute values
    // tab, LF and CR all become references, because attribute normalisation would turn them into
    // spaces. Example: "c\r\nd" is written as "c&#13;\nd" and reads back as CR LF.
    m_doc.AddTextNode(root, "T", "a\tb\nc\r\nd", "v", "x\ty\nz\r");
    const std::string bytes = saved(m_doc);
    EXPECT_NE(bytes.find("<T v=\"x&#9;y&#10;z&#13;\">a\tb\nc&#13;\nd</T>"), std::string::npos);
    const ParsedXml xml = ParsedXml::fromBytes(bytes);
    EXPECT_EQ(xml.text("/R/T"), "a\tb\nc\r\nd");
    EXPECT_EQ(xml.text("/R/T/@v"), "x\ty\nz\r");
}

// A character the file cannot hold stops the save with the element named; nothing is
// replaced by '?', and neither a new nor an existing file is touched.
TEST_F(XmlSaveDoc, AnUnwritableCharacterStopsTheSaveNamingTheElement) {
    struct Case {
        const char* text;
        const char* attribute;
        const char* mentions;
    };
    // Each case gives the text, an optional value for the attribute "kana", and a fragment the
    // error message must contain.
    const Case cases[] = {
        {"𠮷野家", "", "U+20BB7"},        // outside code page 932
        {"ok", "\xC2\xA5", "U+00A5"},     // YEN SIGN: CP932 has only the backslash byte
        {"bell\x07", "", "U+0007"},       // a control character XML 1.0 cannot carry
        {"broken \xE3\x81", "", "UTF-8"}, // a cut UTF-8 sequence
    };
    for (const Case& c : cases) {
        // Recreated for each case so the check below can prove that a failed save left the old
        // file.
        writeFile(m_file, "old");
        TXmlSaveDoc doc("1.0", "Shift_JIS", "");
        const XmlElement root = doc.CreateRootNode("REPORT", "");
        const XmlElement data = doc.AddNode(root, "DATA");
        // ROW carries line="7" so the message's path must show the attribute as a predicate:
        // ROW[line="7"].
        const XmlElement row = doc.AddNode(data, "ROW", "line", "7");
        if (*c.attribute != '\0') {
            doc.AddTextNode(row, "NAME", c.text, "kana", c.attribute);
        } else {
            doc.AddTextNode(row, "NAME", c.text);
        }
        // The bad character does not stop the building calls. It is reported only when SaveToFile
        // writes the document.
        doc.AddTextNode(row, "AFTER", "later elements still build");
        try {
            doc.SaveToFile(m_file);
            ADD_FAILURE() << c.mentions << ": the save must fail";
        } catch (const XmlSaveError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("REPORT/DATA/ROW[line=\"7\"]/NAME"), std::string::npos) << what;
            EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
            if (*c.attribute != '\0') {
                EXPECT_NE(what.find("attribute kana"), std::string::npos) << what;
            }
        }
        // Together with the listing below, this shows the save wrote neither the target nor a
        // temporary file beside it.
        EXPECT_EQ(readFile(m_file), "old") << c.mentions;
        EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"out.xml"}) << c.mentions;
    }
}

TEST_F(XmlSaveDoc, SavingReplacesAnExistingFileEntirely) {
    // 100,000 bytes is longer than the new document, so leftover bytes would show if the file were
    // overwritten in place instead of replaced.
    writeFile(m_file, std::string(100000, 'x'));
    m_doc.CreateRootNode("R", "");
    EXPECT_EQ(saved(m_doc), std::string(kDeclaration) + "<R></R>\r\n");
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"out.xml"});
}

TEST_F(XmlSaveDoc, TheDocumentStaysOpenAfterASave) {
    const XmlElement root = m_doc.CreateRootNode("R", "");
    const XmlElement a = m_doc.AddNode(root, "A");
    EXPECT_EQ(saved(m_doc), std::string(kDeclaration) + "<R><A></A></R>\r\n");
    // A still has no later sibling, so it remains open after the first save. The second save
    // writes the whole tree again.
    m_doc.AddTextNode(a, "B", "b");
    EXPECT_EQ(saved(m_doc), std::string(kDeclaration) + "<R><A><B>b</B></A></R>\r\n");
}

TEST_F(XmlSaveDoc, AFolderThatIsMissingFailsAndCreatesNothing) {
    m_doc.CreateRootNode("R", "");
    const std::string path = m_dir.file("missing/out.xml");
    EXPECT_THROW(m_doc.SaveToFile(path), FileWriteError);
    // Neither the missing folder nor any file was created.
    EXPECT_TRUE(listDir(m_dir.path()).empty());
}

// The writer runs as an unprivileged user in a folder it may read but not write (the file
// itself is writable): the old file stays and no temporary file is left behind.
TEST_F(XmlSaveDoc, AnUnwritableFolderLeavesTheOldFileAndNoTemporaryFile) {
    writeFile(m_file, "old content");
    // The file must be writable by the child, so the failure can come only from the folder.
    ASSERT_EQ(chmod(m_file.c_str(), 0666), 0);
    // Mode 0555: the folder can be listed and entered but no entry can be created in it, so a
    // temporary file cannot be made beside the target.
    const ScopedMode readOnly(m_dir.path(), 0555);
    const int code = runUnprivileged([&] {
        if (zeruba::platform::readWholeFile(m_file) != "old content") {
            return 4; // the folder is not even reachable: the test would prove nothing
        }
        TXmlSaveDoc doc("1.0", "Shift_JIS", "");
        doc.AddTextNode(doc.CreateRootNode("R", ""), "T", "new");
        try {
            doc.SaveToFile(m_file);
        } catch (const FileWriteError& e) {
            // 0 only if the FileWriteError message contains the target path.
            return std::string(e.what()).find(m_file) != std::string::npos ? 0 : 3;
        }
        // 1 means the save returned without an exception.
        return 1;
    });
    EXPECT_EQ(code, 0) << "1: the save did not fail, 3: the message does not name the file, 4: cannot read the folder";
    EXPECT_EQ(readFile(m_file), "old content");
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"out.xml"});
}

TEST_F(XmlSaveDoc, MisuseIsRefusedBeforeAnythingIsWritten) {
    // Before a document element exists, a parentless add has no place to go. Once one exists, a
    // second one is refused.
    EXPECT_THROW(m_doc.AddNode(XmlElement(), "A"), std::logic_error);
    const XmlElement root = m_doc.CreateRootNode("R", "");
    EXPECT_THROW(m_doc.CreateRootNode("R2", ""), std::logic_error);
    // Each bad name is refused both as an element name and as an attribute name: a leading digit,
    // a space, markup characters, a quote, or a leading hyphen.
    for (const char* bad : {"1A", "A B", "A&B", "<A>", "A\"", "-A"}) {
        EXPECT_THROW(m_doc.AddNode(root, bad), std::invalid_argument) << bad;
        EXPECT_THROW(m_doc.AddTextNode(root, "T", "t", bad, "v"), std::invalid_argument) << bad;
    }
    // An empty element name is an error, unlike an empty attribute name, which only means no
    // attribute.
    EXPECT_THROW(m_doc.AddNode(root, ""), std::invalid_argument);
    const XmlElement a = m_doc.AddNode(root, "A");
    m_doc.AddNode(root, "B");
    // A is complete once its later sibling B exists.
    EXPECT_THROW(m_doc.AddNode(a, "LATE"), std::logic_error);
    EXPECT_THROW(m_doc.AddTextNode(a, "LATE", "x"), std::logic_error);
    // Names outside ASCII are XML names too.
    m_doc.AddTextNode(root, "名前", "x");
    // The non-ASCII name is written in code page 932 in both the start tag and the end tag.
    EXPECT_EQ(saved(m_doc),
              std::string(kDeclaration) + "<R><A></A><B></B><\x96\xBC\x91\x4F>x</\x96\xBC\x91\x4F></R>\r\n");
}

TEST_F(XmlSaveDoc, ADocumentWithoutDocumentElementIsNotSaved) {
    // Without a document element the save throws before anything reaches the disk.
    EXPECT_THROW(m_doc.SaveToFile(m_file), XmlSaveError);
    EXPECT_TRUE(listDir(m_dir.path()).empty());
}

TEST_F(XmlSaveDoc, ANamespaceBecomesTheDefaultNamespaceOfTheDocumentElement) {
    m_doc.CreateRootNode("R", "urn:zeruba:test");
    const ParsedXml xml = ParsedXml::fromBytes(saved(m_doc));
    EXPECT_EQ(xml.text("namespace-uri(/*)"), "urn:zeruba:test");
}

// A document of several MiB whose open elements (REPORT, DATA, the form) span every
// piece that goes to the file, with a name and markup in its texts; the same calls on a
// spooled and an unspooled document.
void buildManyRows(TXmlSaveDoc& doc, int rows) {
    const XmlElement root = doc.CreateRootNode("REPORT", "");
    doc.AddTextNode(root, "SYSTEM", "A&B <C>");
    const XmlElement form = doc.AddNode(doc.AddNode(root, "DATA"), "HJK160119");
    for (int r = 1; r <= rows; ++r) {
        const XmlElement row = doc.AddNode(form, "TEIGAKU_MEISAI_19", "line", std::to_string(r));
        doc.AddTextNode(row, "SISANMEI", "本社ビル空調設備 \"" + std::to_string(r) + "\"");
        for (int c = 0; c < 20; ++c) {
            doc.AddTextNode(row, "KINGAKU" + std::to_string(c), std::to_string(r * 1000 + c));
        }
    }
    doc.AddNode(root, "END");
}

TEST_F(XmlSaveDoc, ASpooledDocumentIsTheSameFileAndReplacesTheOldOneOnlyAtTheSave) {
    constexpr int kRows = 9000;
    TXmlSaveDoc buffered("1.0", "Shift_JIS", "");
    buildManyRows(buffered, kRows);
    // The unspooled document gives the reference bytes for the spooled one.
    const std::string expected = saved(buffered);
    ASSERT_GT(expected.size(), 4u * 1024 * 1024);

    writeFile(m_file, "old content");
    TXmlSaveDoc spooled("1.0", "Shift_JIS", "");
    // Spooling is switched on before any element exists, so every piece of the build goes to the
    // temporary file.
    spooled.SpoolTo(m_file);
    buildManyRows(spooled, kRows);
    // byteSize counts the same whether the bytes are in memory or spooled.
    EXPECT_EQ(spooled.byteSize(), buffered.byteSize());
    EXPECT_EQ(readFile(m_file), "old content") << "the file is replaced by the save, not before";
    EXPECT_EQ(listDir(m_dir.path()).size(), 2u) << "the file and the temporary file beside it";
    spooled.SaveToFile(m_file);
    EXPECT_TRUE(readFile(m_file) == expected) << "the spooled file differs from the buffered one";
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"out.xml"});
    const ParsedXml xml = ParsedXml::fromFile(m_file);
    EXPECT_EQ(xml.count("/REPORT/DATA/HJK160119/TEIGAKU_MEISAI_19"), kRows);
    // The last row before END holds r = 9000. Its quotes read back escaped once, "&quot;".
    EXPECT_EQ(xml.text("/REPORT/END/preceding-sibling::DATA/HJK160119/TEIGAKU_MEISAI_19[last()]/SISANMEI"),
              "本社ビル空調設備 &quot;9000&quot;");
}

TEST_F(XmlSaveDoc, ASpooledDocumentThatIsNotSavedLeavesTheOldFileAndNothingElse) {
    writeFile(m_file, "old content");
    {
        TXmlSaveDoc doc("1.0", "Shift_JIS", "");
        doc.SpoolTo(m_file);
        buildManyRows(doc, 5000);
    }
    EXPECT_EQ(readFile(m_file), "old content");
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"out.xml"});

    // An unwritable character noticed after pieces went to the file: the message still
    // names the element's place, with the attributes of elements written long before.
    {
        TXmlSaveDoc doc("1.0", "Shift_JIS", "");
        doc.SpoolTo(m_file);
        buildManyRows(doc, 5000);
        // TAIL is parentless, so it follows END in REPORT. The expected path carries the
        // attributes of TAIL and ROW.
        const XmlElement late = doc.AddNode(doc.AddNode(XmlElement(), "TAIL", "no", "2"), "ROW", "line", "5001");
        // This add does not throw. The character outside code page 932 is reported only by the
        // SaveToFile call below.
        doc.AddTextNode(late, "NAME", "𠮷野家");
        try {
            doc.SaveToFile(m_file);
            ADD_FAILURE() << "the save must fail";
        } catch (const XmlSaveError& e) {
            EXPECT_NE(std::string(e.what()).find("REPORT/TAIL[no=\"2\"]/ROW[line=\"5001\"]/NAME"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(readFile(m_file), "old content");
    }
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"out.xml"});
}

TEST_F(XmlSaveDoc, ASpooledDocumentIsSavedOnceAndOnlyToItsOwnPath) {
    // A failed SpoolTo leaves the document able to spool: the next call succeeds.
    EXPECT_THROW(m_doc.SpoolTo(m_dir.file("missing/out.xml")), FileWriteError);
    m_doc.SpoolTo(m_file);
    // A document can be spooled only once.
    EXPECT_THROW(m_doc.SpoolTo(m_file), std::logic_error);
    const XmlElement root = m_doc.CreateRootNode("R", "");
    m_doc.AddTextNode(root, "T", "t");
    // A spooled document can be saved only to the path it spools to.
    EXPECT_THROW(m_doc.SaveToFile(m_dir.file("other.xml")), std::logic_error);
    EXPECT_EQ(saved(m_doc), std::string(kDeclaration) + "<R><T>t</T></R>\r\n");
    // After its save a spooled document is closed: adds and another save are refused, unlike the
    // unspooled document in TheDocumentStaysOpenAfterASave.
    EXPECT_THROW(m_doc.AddTextNode(root, "U", "u"), std::logic_error);
    EXPECT_THROW(m_doc.SaveToFile(m_file), std::logic_error);
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"out.xml"});
}

// A full disk while the document is built, played by the file size limit: a building
// call or the save reports it, and the old file stays.
TEST_F(XmlSaveDoc, ASpooledDocumentOnAFullDiskFailsAndLeavesTheOldFile) {
    writeFile(m_file, "old content");
    const int code = runInChild([&] {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // child. strerror of EFBIG gives "File too large".
        std::signal(SIGXFSZ, SIG_IGN);
        // 2 MiB is well below the more than 4 MiB of 9000 rows, so a write fails while the
        // document is built or at the save.
        rlimit limit{2 * 1024 * 1024, 2 * 1024 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 2;
        }
        try {
            TXmlSaveDoc doc("1.0", "Shift_JIS", "");
            doc.SpoolTo(m_file);
            buildManyRows(doc, 9000);
            doc.SaveToFile(m_file);
        } catch (const FileWriteError& e) {
            return std::string(e.what()).find("File too large") != std::string::npos ? 0 : 3;
        }
        return 1;
    });
    EXPECT_EQ(code, 0) << "1: no failure reported, 2: setrlimit failed, 3: wrong message";
    EXPECT_EQ(readFile(m_file), "old content");
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"out.xml"});
}

} // namespace
