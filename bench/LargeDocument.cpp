/*
 * Builds the report document row by row under REPORT/DATA/HJK160119, each row holding every column
 * as a text element, and saves it at the end. When spooled, SpoolTo is called before any node is
 * created, so the document goes to its file while it is built.
 */
#include "bench/LargeDocument.h"

#include "export/XmlSaveDoc.h"

#include <cstdio>
#include <vector>

namespace zeruba::bench {

void writeLargeDocument(const std::string& path, bool spooled, int assets, int columns) {
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i) {
        char name[40];
        // Column names step by 100, for example column 2 gets TEIGAKU_MEISAI_19_0200.
        std::snprintf(name, sizeof name, "TEIGAKU_MEISAI_19_%04d", i * 100);
        names.emplace_back(name);
    }
    exporting::TXmlSaveDoc doc("1.0", "Shift_JIS", "");
    if (spooled) {
        doc.SpoolTo(path);
    }
    const exporting::XmlElement form = doc.AddNode(doc.AddNode(doc.CreateRootNode("REPORT", ""), "DATA"), "HJK160119");
    for (int a = 1; a <= assets; ++a) {
        const exporting::XmlElement row = doc.AddNode(form, "TEIGAKU_MEISAI_19", "line", std::to_string(a));
        for (int i = 0; i < columns; ++i) {
            // Column 3 gets the asset-name text, and every other column gets the same digits.
            doc.AddTextNode(row, names[static_cast<std::size_t>(i)], i == 3 ? "本社ビル空調設備" : "1234567");
        }
    }
    doc.SaveToFile(path);
}

} // namespace zeruba::bench
