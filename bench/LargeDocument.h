#pragma once

// A large intermediate-file document for the document memory benchmark (and the test
// that reads such a document back): the straight-line schedule of a register with many
// assets, each row as wide as the schedule's widest, written by TXmlSaveDoc into a file
// either buffered (built in memory, then saved) or spooled to its file while it is
// built.
//
// Shape: /REPORT/DATA/HJK160119 with `assets` rows TEIGAKU_MEISAI_19, whose attribute
// line counts from 1; each row holds `columns` text elements TEIGAKU_MEISAI_19_0000,
// _0100, ... of seven digits, the fourth a double-byte asset name instead.

#include <string>

namespace zeruba::bench {

constexpr int kLargeDocumentAssets = 12000;
constexpr int kLargeDocumentColumns = 61;

// Builds the document and saves it to path (replacing it atomically); spooled: sent to
// its file from the start (TXmlSaveDoc::SpoolTo). Throws what TXmlSaveDoc throws
// (platform::FileWriteError when the file cannot be written).
void writeLargeDocument(const std::string& path, bool spooled, int assets = kLargeDocumentAssets,
                        int columns = kLargeDocumentColumns);

} // namespace zeruba::bench
