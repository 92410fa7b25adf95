#pragma once

// The one error type of the export: every step that stops writing the intermediate
// file raises it with a message, a second line for the user and a code. The
// generation run shows message and detail; the code decides whether the stop is an
// information (the wizard stays) or an error (the window closes).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace zeruba::exporting {

class EDataExportError : public std::runtime_error {
public:
    EDataExportError(const std::string& message, std::string detail, std::int32_t code)
        : std::runtime_error(message), m_detail(std::move(detail)), m_code(code) {}

    const std::string& Detail() const { return m_detail; }
    std::int32_t ErrorCode() const { return m_code; }

private:
    std::string m_detail;
    std::int32_t m_code;
};

// Codes raised by the export.
constexpr std::int32_t kErrorAcquisitionDateMissing = 4;
constexpr std::int32_t kErrorAssetReadFailed = 7;
constexpr std::int32_t kErrorNoAsset = 16;
constexpr std::int32_t kErrorUnknownFilePrefix = 256;

// Codes that end a run with an information message instead of an error.
constexpr bool isInformationCode(std::int32_t code) {
    return code == kErrorNoAsset || code == 6;
}

constexpr const char* kUnknownFilePrefixMessage = "業務Prefixが条件に加えられていません。";
constexpr const char* kUnknownFilePrefixDetail = "SetBasicNode(BASICﾉｰﾄﾞを作成)";
constexpr const char* kAcquisitionDateMissingMessage = "取得年月が設定されていません。";
// Detail of the missing acquisition date: this text followed by the asset name.
constexpr const char* kAcquisitionDateMissingDetail = "資産名:";
constexpr const char* kNoAssetMessage = "対象の減価償却資産が登録されていません。";
constexpr const char* kAssetReadFailedMessage = "減価償却資産の取得に失敗しました。";

} // namespace zeruba::exporting
