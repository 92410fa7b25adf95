#pragma once

// The launch parameters of the data selection screen: the keys it understands, how
// they are read from the parameter lines, and the parameter text with which the
// wizard launches it.

#include "selection/ParamList.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zeruba::selection {

// The process name of the data selection screen.
constexpr const char* kDataSentakuProcess = "DoVizaZezever";
// The processing type with which a linked program (the wizard) selects its data.
constexpr int kSyoriTypeLinkedSelect = 3;
// The processing type that only restores a backup into a chosen row.
constexpr int kSyoriTypeRestore = 5;
constexpr int kSyoriTypeMax = 5;

constexpr const char* kSyoriTypeRangeMessage = "処理タイプに範囲外の値が設定されました。";

// A "SyoriType" above the known processing types. It passes out of the launch to the
// caller of the launcher.
class ESyoriTypeRange : public std::runtime_error {
public:
    ESyoriTypeRange() : std::runtime_error(kSyoriTypeRangeMessage) {}
};

// How the version condition compares a row's version with the given text.
enum class VersionMatch {
    Equal = 0,     // "DataVer": major and minor must equal
    SameMajor = 1, // "DataVerMajor": the major number must equal
    AtLeast = 2,   // "DataVerMore": the version must be at least the given one
};

struct DataSentakuParams {
    // Processing type 0..5.
    std::uint8_t syoriType = 0;
    FormStyle formStyle = FormStyle::MdiChild;
    // "JyokenSet" was present: the conditions below replace the operator's saved
    // list conditions.
    bool jyokenSet = false;
    std::int32_t dataType = 0;
    std::int32_t codeType = 0;
    // Empty: no version condition.
    std::string version;
    VersionMatch versionMatch = VersionMatch::Equal;
    // The screen does not free itself when it closes; the caller frees it.
    bool manualFree = false;
    // Processing type 5: restore ("OnlySA_Syori=Restore") and the backup to work on.
    bool restore = false;
    std::string backupPath;
};

// Reads the keys present in params into p; an absent key leaves p's value. A
// "SyoriType" above 5 throws ESyoriTypeRange before anything is changed; one that is
// not a number, or is negative, leaves the type. The condition keys are read only
// when "JyokenSet" is present (the conditions then start empty); of "DataVer",
// "DataVerMajor" and "DataVerMore" the last one present in that order wins. The
// restore keys are read only for processing type 5.
void applyDataSentakuParams(const ParamList& params, DataSentakuParams& p);

// The parameter text of the wizard's data selection for the export profile's
// data-selection kind (0, 1 or 2) and its data major version text: lines joined by a
// single carriage return. Any other kind is a programming error (std::invalid_argument).
std::string dataSentakuParamText(int selectKind, std::string_view dataVerMajor);

} // namespace zeruba::selection
