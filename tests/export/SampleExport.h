#pragma once

// The export profile of the tests: the application profile of a standard installation
// and a complete sample body in place of the depreciation schedules.

#include "export/ComDataExport.h"
#include "export/XmlSaveDoc.h"

#include <string>

namespace zeruba::test {

// Writes DATA with the column names and orders of the six schedules and realistic
// values: two rows in each schedule, LEASE_OTHER and IKKATU_TOUKI included.
void writeSampleBody(exporting::TXmlSaveDoc& doc);

// Resets the process-wide application profile to the registry keys "SOFTWARE\\Vorne" and
// "RODUZEDUVE" and the given home folder.
void applyTestAppInfo(const std::string& homeDir);

class SampleProfile : public exporting::TComDataExport {
public:
    SampleProfile(const exporting::ExportVariant& variant, std::int32_t functionNo, std::string exportFile,
                  const std::string& commonAppData)
        : TComDataExport(variant, functionNo, std::move(exportFile), commonAppData) {}
    void SetDataNode(exporting::TXmlSaveDoc& doc) override { writeSampleBody(doc); }
};

} // namespace zeruba::test
