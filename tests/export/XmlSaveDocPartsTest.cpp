// Large documents built out of file order and taken back: names encoded once, a part set
// aside and inserted later, a document rolled back to a mark; buffered and spooled.

#include "export/XmlSaveDoc.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zeruba::exporting;
using namespace zeruba::test;

namespace {

// Rows of one form element; with names prepared (XmlName) or given as texts.
void addForm(TXmlSaveDoc& doc, XmlElement data, const std::string& form, int rows, bool prepared,
             const std::string& mark = "") {
    const XmlElement element = doc.AddNode(data, form);
    const XmlName rowName("ROW");
    const XmlName line("line");
    const XmlName name("NAME");
    const XmlName amount("AMOUNT");
    for (int r = 1; r <= rows; ++r) {
        const std::string number = std::to_string(r);
        const std::string text = "本社ビル空調設備 \"" + form + number + "\"" + (r == rows ? mark : "");
        if (prepared) {
            const XmlElement row = doc.AddNode(element, rowName, line, number);
            doc.AddTextNode(row, name, text);
            doc.AddTextNode(row, amount, number + "000");
            doc.AddTextNode(row, amount, "");
        } else {
            const XmlElement row = doc.AddNode(element, "ROW", "line", number);
            doc.AddTextNode(row, "NAME", text);
            doc.AddTextNode(row, "AMOUNT", number + "000");
            doc.AddTextNode(row, "AMOUNT", "");
        }
    }
}

// Forms A, B, C, D in file order, with plain names.
std::string inFileOrder(const std::string& file, int rows, const std::string& markB = "",
                        const std::string& markC = "") {
    TXmlSaveDoc doc("1.0", "Shift_JIS", "");
    const XmlElement root = doc.CreateRootNode("REPORT", "");
    const XmlElement data = doc.AddNode(root, "DATA");
    addForm(doc, data, "A", rows, false);
    addForm(doc, data, "B", rows, false, markB);
    addForm(doc, data, "C", rows, false, markC);
    addForm(doc, data, "D", 3, false);
    doc.AddNode(root, "END");
    doc.SaveToFile(file);
    return readFile(file);
}

// The same document built A, then C and D set aside, then B, with prepared names.
void outOfOrder(TXmlSaveDoc& doc, int rows, const std::string& markB = "", const std::string& markC = "") {
    const XmlElement root = doc.CreateRootNode("REPORT", "");
    const XmlElement data = doc.AddNode(root, "DATA");
    addForm(doc, data, "A", rows, true);
    doc.BeginAside(data);
    addForm(doc, data, "C", rows, true, markC);
    addForm(doc, data, "D", 3, true);
    doc.EndAside();
    addForm(doc, data, "B", rows, true, markB);
    doc.InsertAside();
    doc.AddNode(root, "END");
}

TEST(XmlSaveDocParts, APartSetAsideIsWrittenInItsPlace) {
    // 12,000 rows make each form some 1.3 MiB: a spooled document's part goes to its
    // scratch file.
    for (const int rows : {2, 12000}) {
        for (const bool spooled : {false, true}) {
            SCOPED_TRACE("rows " + std::to_string(rows) + (spooled ? ", spooled" : ", buffered"));
            TempDir dir;
            const std::string expected = inFileOrder(dir.file("expected.xml"), rows);
            const std::string file = dir.file("out.xml");
            TXmlSaveDoc doc("1.0", "Shift_JIS", "");
            if (spooled) {
                doc.SpoolTo(file);
            }
            outOfOrder(doc, rows);
            if (spooled) {
                // The scratch file has no name: besides expected.xml only the spool's
                // temporary file is seen.
                EXPECT_EQ(listDir(dir.path()).size(), 2u);
            }
            doc.SaveToFile(file);
            EXPECT_TRUE(readFile(file) == expected) << "the file differs from the one built in file order";
            EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"expected.xml", "out.xml"}));
        }
    }
}

TEST(XmlSaveDocParts, AnUnsavableTextCountsFromThePlaceItsPartIsInsertedAt) {
    struct Case {
        const char* markB;
        const char* markC;
        const char* named; // the element the save names
    };
    const Case cases[] = {
        {"𠮷", "𠀋", "REPORT/DATA/B/ROW[line=\"4\"]/NAME"}, // B is before C in the file
        {"", "𠀋", "REPORT/DATA/C/ROW[line=\"4\"]/NAME"},
        {"𠮷", "", "REPORT/DATA/B/ROW[line=\"4\"]/NAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        TempDir dir;
        TXmlSaveDoc doc("1.0", "Shift_JIS", "");
        outOfOrder(doc, 4, c.markB, c.markC);
        try {
            doc.SaveToFile(dir.file("out.xml"));
            ADD_FAILURE() << "the save must fail";
        } catch (const XmlSaveError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
        EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{});
    }
}

TEST(XmlSaveDocParts, RollingBackTakesBackEverythingSinceTheMark) {
    for (const bool spooled : {false, true}) {
        SCOPED_TRACE(spooled ? "spooled" : "buffered");
        TempDir dir;
        const std::string file = dir.file("out.xml");
        TXmlSaveDoc expected("1.0", "Shift_JIS", "");
        const XmlElement expectedRoot = expected.CreateRootNode("REPORT", "");
        expected.AddTextNode(expected.AddNode(expectedRoot, "BASIC"), "NAME", "株式会社ゼルバ");
        expected.AddNode(expectedRoot, "END");
        expected.SaveToFile(dir.file("expected.xml"));

        TXmlSaveDoc doc("1.0", "Shift_JIS", "");
        if (spooled) {
            doc.SpoolTo(file);
        }
        const XmlElement root = doc.CreateRootNode("REPORT", "");
        const XmlElement basic = doc.AddNode(root, "BASIC");
        doc.AddTextNode(basic, "NAME", "株式会社ゼルバ");
        const std::size_t bytes = doc.byteSize();
        const XmlMark mark = doc.Mark();
        // Several pieces of the spool, a part set aside and an unsavable text, all taken back.
        const XmlElement data = doc.AddNode(root, "DATA");
        addForm(doc, data, "A", 12000, true, "𠮷");
        doc.BeginAside(data);
        addForm(doc, data, "C", 12000, true);
        doc.EndAside();
        ASSERT_GT(doc.byteSize(), 1024u * 1024);
        doc.RollBackTo(mark);
        EXPECT_EQ(doc.byteSize(), bytes);
        doc.AddNode(root, "END");
        doc.SaveToFile(file);
        EXPECT_EQ(readFile(file), readFile(dir.file("expected.xml")));
        EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"expected.xml", "out.xml"}));
    }
}

TEST(XmlSaveDocParts, MisuseIsRefused) {
    EXPECT_THROW(XmlName("1ROW"), std::invalid_argument);
    EXPECT_THROW(XmlName(""), std::invalid_argument);
    EXPECT_THROW(XmlName("名前𠮷"), std::invalid_argument);

    TXmlSaveDoc doc("1.0", "Shift_JIS", "");
    const XmlElement root = doc.CreateRootNode("REPORT", "");
    const XmlElement data = doc.AddNode(root, "DATA");
    EXPECT_THROW(doc.EndAside(), std::logic_error);
    EXPECT_THROW(doc.InsertAside(), std::logic_error);
    doc.BeginAside(data);
    EXPECT_THROW(doc.BeginAside(data), std::logic_error);
    EXPECT_THROW(doc.AddNode(root, "OUTSIDE"), std::logic_error) << "a part set aside stays under its parent";
    doc.AddNode(data, "C");
    EXPECT_THROW(doc.SaveToFile(TempDir().file("out.xml")), std::logic_error);
    doc.EndAside();
    EXPECT_THROW(doc.SaveToFile(TempDir().file("out.xml")), std::logic_error);
    doc.AddNode(root, "END"); // completes DATA: the part has no place any more
    EXPECT_THROW(doc.InsertAside(), std::logic_error);

    TXmlSaveDoc other("1.0", "Shift_JIS", "");
    EXPECT_THROW(other.RollBackTo(XmlMark()), std::logic_error);
}

} // namespace
