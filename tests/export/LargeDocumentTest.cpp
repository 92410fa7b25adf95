#include "export/XmlSaveDoc.h"

#include "XmlCheck.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/resource.h>

using namespace zeruba::exporting;
using namespace zeruba::test;

namespace {

long peakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A register of many assets. Buffered, the document goes straight into one buffer, so
// building and saving it needs about its own size in memory, not a multiple of it;
// spooled to its file, it needs a few MiB whatever its size. Measured in a child
// process, whose peak starts at the size of this small test process. The address
// sanitizer keeps freed memory in quarantine and pads every block, so its figures say
// nothing about the program's own.
TEST(LargeDocument, NeedsLittleMoreMemoryThanItsBytesAndLittleWhenSpooled) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "memory figures are the sanitizer's under AddressSanitizer";
#endif
#endif
    for (const bool spooled : {false, true}) {
        SCOPED_TRACE(spooled ? "spooled" : "buffered");
        TempDir dir;
        const std::string file = dir.file("large.xml");
        constexpr int kAssets = 12000;
        constexpr int kColumns = 61;
        const int code = runInChild([&] {
            std::vector<std::string> names;
            for (int i = 0; i < kColumns; ++i) {
                char name[40];
                std::snprintf(name, sizeof name, "TEIGAKU_MEISAI_19_%04d", i * 100);
                names.emplace_back(name);
            }
            const long before = peakResidentKb();
            TXmlSaveDoc doc("1.0", "Shift_JIS", "");
            if (spooled) {
                doc.SpoolTo(file);
            }
            const XmlElement form = doc.AddNode(doc.AddNode(doc.CreateRootNode("REPORT", ""), "DATA"), "HJK160119");
            for (int a = 1; a <= kAssets; ++a) {
                const XmlElement row = doc.AddNode(form, "TEIGAKU_MEISAI_19", "line", std::to_string(a));
                for (int i = 0; i < kColumns; ++i) {
                    doc.AddTextNode(row, names[static_cast<std::size_t>(i)], i == 3 ? "本社ビル空調設備" : "1234567");
                }
            }
            doc.SaveToFile(file);
            const long grownKb = peakResidentKb() - before;
            const long sizeKb = static_cast<long>(doc.byteSize() / 1024);
            std::fprintf(stderr, "document %ld KB, peak grew by %ld KB\n", sizeKb, grownKb);
            const long boundKb = spooled ? 16 * 1024 : sizeKb * 115 / 100 + 8 * 1024;
            return sizeKb > 32 * 1024 && grownKb <= boundKb ? 0 : 1;
        });
        EXPECT_EQ(code, 0) << "the peak memory grew by more than the bound (or the document is too small to tell)";
        const ParsedXml xml = ParsedXml::fromFile(file);
        EXPECT_EQ(xml.count("/REPORT/DATA/HJK160119/TEIGAKU_MEISAI_19"), kAssets);
        EXPECT_EQ(xml.text("/REPORT/DATA/HJK160119/TEIGAKU_MEISAI_19[last()]/@line"), std::to_string(kAssets));
    }
}

} // namespace
