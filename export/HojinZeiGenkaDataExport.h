#pragma once

// This program's member of the linkage family: corporate tax, depreciation (business
// prefix "HJ_G", file prefix "HJ19"). Its body is the six depreciation schedules.

#include "export/ComDataExport.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace zeruba::db {
struct TACCINF;
}

namespace zeruba::exporting {

inline constexpr ExportVariant kHojinZeiGenkaVariant{
    "HJ_G",
    "HJ19",
    1,
    "法人税のゼルバ（減価償却）",
    "法人税のゼルバ（平成21年度版 以降） from ",
    "（減価償却）",
    "15.0.1",
    15,
    0,
    0,
};

// The values copied from the opened data into a profile when the data is chosen (the
// wizard's data page; the batch export): the data folder and the TACCINF fields.
// Defined with the depreciation driver (export/depreciation/), which has the database
// layers.
void CopyOpenedData(TComDataExport& profile, const db::TACCINF& info, const std::string& dataPath);

class THojinZeiGenkaDataExport : public TComDataExport {
public:
    THojinZeiGenkaDataExport(std::int32_t functionNo, std::string exportFile, const std::string& commonAppData = {})
        : TComDataExport(kHojinZeiGenkaVariant, functionNo, std::move(exportFile), commonAppData) {}

    // Writes DATA with the depreciation schedules of the opened data; raises
    // EDataExportError 16 when no asset is registered and 7 when reading the assets
    // failed. Defined with the depreciation driver (export/depreciation/).
    void SetDataNode(TXmlSaveDoc& doc) override;

    // Called after each asset row SetDataNode reads (progress for a watching caller).
    std::function<void()> OnAssetRead;

    // The rows the last SetDataNode wrote per schedule (HJK160119 … HJK160819).
    const std::array<std::size_t, 6>& WrittenRows() const { return m_writtenRows; }

private:
    std::array<std::size_t, 6> m_writtenRows{};
};

} // namespace zeruba::exporting
