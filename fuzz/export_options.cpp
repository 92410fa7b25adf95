// The command line of zeruba-export: the input is its arguments, separated by NUL bytes.
// Whatever is typed, the result is an export with its three required values, help, or
// a usage error, and never two of them.

#include "fuzz/FuzzSupport.h"
#include "tools/export/ExportOptions.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace zeruba;
using zeruba::fuzz::check;
using namespace zeruba::tools::exporttool;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    QStringList arguments{"zeruba-export"};
    while (!input.empty()) {
        const std::string_view field = input.field();
        arguments << QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
    }
    const std::string_view whole(reinterpret_cast<const char*>(data), size);

    const ParsedCommandLine parsed = parseCommandLine(arguments);
    check(!parsed.helpText.empty(), "the usage text is always there", whole);
    if (parsed.options) {
        check(parsed.error.empty(), "an export has no usage error", whole);
        check(!parsed.options->operatorCode.empty() && !parsed.options->data.empty() &&
                  !parsed.options->outFile.empty(),
              "an export has its operator, data and file", whole);
    }
    return 0;
}
