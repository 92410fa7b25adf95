#include "bench/LargeDocument.h"

#include "XmlCheck.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace zeruba::test;

namespace {

// A register of a few thousand wide rows: a document of several MiB, which the buffer
// reaches through many doublings and the spool file through many pieces. Built either
// way, it is read back whole, every row and the last one last, and both ways give the
// same bytes. (What it costs in memory is measured by bench-document-memory.)
TEST(LargeDocument, BuiltBufferedOrSpooledIsCompleteAndWellFormed) {
    constexpr int kAssets = 3000;
    TempDir dir;
    for (const bool spooled : {false, true}) {
        SCOPED_TRACE(spooled ? "spooled" : "buffered");
        const std::string file = dir.file(spooled ? "spooled.xml" : "buffered.xml");
        zeruba::bench::writeLargeDocument(file, spooled, kAssets);
        const ParsedXml xml = ParsedXml::fromFile(file);
        EXPECT_EQ(xml.count("/REPORT/DATA/HJK160119/TEIGAKU_MEISAI_19"), kAssets);
        EXPECT_EQ(xml.text("/REPORT/DATA/HJK160119/TEIGAKU_MEISAI_19[last()]/@line"), std::to_string(kAssets));
    }
    EXPECT_TRUE(readFile(dir.file("spooled.xml")) == readFile(dir.file("buffered.xml")))
        << "the spooled document differs from the buffered one";
}

} // namespace
