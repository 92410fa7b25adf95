/*
 * Reads the launch parameter lines into DataSentakuParams and builds the parameter text with which
 * the wizard launches the selection screen. applyDataSentakuParams only overwrites the fields
 * whose keys are present. The condition and restore keys depend on JyokenSet and on the processing
 * type settled first.
 */
#include "selection/DataSentakuParams.h"

#include <optional>
#include <utility>

namespace zeruba::selection {

void applyDataSentakuParams(const ParamList& params, DataSentakuParams& p) {
    // A negative or non-numeric type leaves syoriType as it was. The range check runs before any
    // field is written, so a throw leaves p untouched.
    if (const std::optional<std::int32_t> type = params.intValue("SyoriType"); type && *type >= 0) {
        if (*type > kSyoriTypeMax) {
            throw ESyoriTypeRange();
        }
        p.syoriType = static_cast<std::uint8_t>(*type);
    }
    p.formStyle = readFormStyle(params);

    if (params.hasName("JyokenSet")) {
        p.jyokenSet = true;
        p.dataType = params.intValue("DataType").value_or(0);
        p.codeType = params.intValue("CodeType").value_or(0);
        p.version.clear();
        p.versionMatch = VersionMatch::Equal;
        const std::pair<const char*, VersionMatch> versionKeys[] = {
            {"DataVer", VersionMatch::Equal},
            {"DataVerMajor", VersionMatch::SameMajor},
            {"DataVerMore", VersionMatch::AtLeast},
        };
        // Every key is visited, so a later present key overwrites an earlier one: with DataVer=3.1
        // and DataVerMore=3.0 both given, version is "3.0" with AtLeast.
        for (const auto& [key, match] : versionKeys) {
            if (std::optional<std::string> text = params.value(key)) {
                p.version = std::move(*text);
                p.versionMatch = match;
            }
        }
        p.manualFree = params.value("ManualFree") == "1";
    }

    // The type tested here is the one just read, so SyoriType=5 in the same params turns on the
    // restore keys.
    if (p.syoriType == kSyoriTypeRestore) {
        p.restore = params.value("OnlySA_Syori") == "Restore";
        p.backupPath = params.value("OnlySA_BackupPath").value_or(std::string());
    }
}

std::string dataSentakuParamText(int selectKind, std::string_view dataVerMajor) {
    // For example, kind 2 with "4" gives
    // "SyoriType=3\rJyokenSet=1\rDataType=2\rCodeType=0\rDataVerMajor=4", with no trailing
    // separator.
    std::string text = "SyoriType=" + std::to_string(kSyoriTypeLinkedSelect) + "\rJyokenSet=1\r";
    switch (selectKind) {
    case 0:
        break;
    case 1:
        // The corporate depreciation variant: corporate data (data types 1 and 3).
        text += "DataType=-13\rCodeType=0\r";
        break;
    case 2:
        text += "DataType=2\rCodeType=0\r";
        break;
    default:
        throw std::invalid_argument("unknown data-selection kind " + std::to_string(selectKind));
    }
    text += "DataVerMajor=";
    text += dataVerMajor;
    return text;
}

} // namespace zeruba::selection
