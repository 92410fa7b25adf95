/*
 * Turns the wizard's per-prefix page table and fixed texts into values the main window applies:
 * which pages to remove, the start-up texts with the product names filled in, the data page's
 * key-value list, and the file page's suggestion and check. OutputPath resolves a field without a
 * folder against the documents folder before exporting::OutputFileProblem checks it.
 */
#include "app/WizardPages.h"

#include "db/AccInfo.h"
#include "db/EraDates.h"
#include "export/OutputFile.h"
#include "platform/Folders.h"

#include <filesystem>

namespace zeruba::app {

namespace {

// Fills each "%s" in order with the next argument. Searching resumes after the inserted text, so a
// "%s" inside an argument is not replaced. Extra arguments are ignored, and unfilled placeholders
// stay.
std::string replaceArgs(std::string pattern, std::initializer_list<std::string_view> args) {
    std::size_t from = 0;
    for (std::string_view a : args) {
        const std::size_t pos = pattern.find("%s", from);
        if (pos == std::string::npos) {
            break;
        }
        pattern.replace(pos, 2, a);
        from = pos + a.size();
    }
    return pattern;
}

} // namespace

PrefixPages PagesOf(std::string_view prefix) {
    for (const PrefixPages& row : kPrefixPages) {
        if (row.prefix == prefix) {
            return row;
        }
    }
    // A prefix outside the table gets every optional page switched off, so page9, page3 and page10
    // are all removed for it.
    return {prefix, false, false, false, false};
}

std::vector<std::string> PagesRemovedAtStartup(std::string_view prefix, bool hasCaller) {
    const PrefixPages pages = PagesOf(prefix);
    std::vector<std::string> removed;
    if (hasCaller) {
        removed.emplace_back("page4");
    }
    // Pages 6 to 8 are removed for every prefix.
    for (const char* always : {"page6", "page7", "page8"}) {
        removed.emplace_back(always);
    }
    if (!pages.statementPage) {
        removed.emplace_back("page9");
    }
    if (!pages.periodPage) {
        removed.emplace_back("page3");
    }
    if (!pages.overviewPage) {
        removed.emplace_back("page10");
    }
    return removed;
}

PageTexts StartupTexts(std::string_view source, std::string_view target, bool hasCaller) {
    PageTexts t;
    if (hasCaller) {
        t.memo1a = replaceArgs("『%s』から『%s』へデータの連動を行います。", {source, target});
    } else {
        t.memo1a =
            replaceArgs("『%s』から『%s』へデータを連動させるための中間ファイルを作成します。", {source, target});
        t.label4a = replaceArgs("連動先となる『%s』で使用する中間ファイルを指定します。", {target});
    }
    t.memo1b = replaceArgs("『%s』が起動している場合は終了してください。", {source}) + "\r\r\r\r\r\r" +
               "作成を始めるには[次へ]をクリックしてください。";
    t.label2a = "連動元となる対象データを「データ選択を開く」ボタンを押して指定します。";
    return t;
}

std::vector<std::pair<std::string, std::string>> DataInfoLines(const db::TACCINF& info, bool useEraDates,
                                                               const db::TGengoArray& eras) {
    std::vector<std::pair<std::string, std::string>> lines;
    // The code type name is appended after "／" only when it is non-empty.
    lines.emplace_back("データ区分",
                       info.codeTypeName.empty() ? info.dataTypeName : info.dataTypeName + "／" + info.codeTypeName);
    // Corporations and medical corporations label the name line as the company name; other data
    // types use the data name label.
    const bool company = info.DATATYPE == db::kDataTypeCorporation || info.DATATYPE == db::kDataTypeMedical;
    lines.emplace_back(company ? "会社名" : "データ名", info.SHOUGOU);
    lines.emplace_back("会計年度", std::to_string(info.NENDO) + "期");
    lines.emplace_back("会計期間", db::FormatPeriodText(info.KISHU, info.KIMATU, useEraDates, eras));
    return lines;
}

std::string OutputPath(const std::string& field, const std::string& documentsDir) {
    return HasFolderPart(field) ? field : platform::joinPath(documentsDir, field);
}

std::string SuggestedOutputFile(const std::string& documentsDir, std::string_view dataCode,
                                std::string_view businessPrefix) {
    std::string name;
    // Works byte by byte, so each byte of a multibyte character becomes its own "_".
    for (const char c : dataCode) {
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    // With an empty code no separator is added, and the file is "<prefix>.xml".
    if (!name.empty()) {
        name += '_';
    }
    name += businessPrefix;
    return platform::joinPath(documentsDir, name + ".xml");
}

bool HasFolderPart(std::string_view field) {
    return field.find_first_of("/\\") != std::string_view::npos;
}

std::string FileFieldProblem(const std::string& field, const std::string& systemDrive, const std::string& documentsDir,
                             const std::vector<std::string>& installationFolders) {
    const std::filesystem::path path(field);
    // A field ending in a separator, such as "out/", has an empty file name and counts as no file
    // given.
    if (field.empty() || path.filename().empty()) {
        return kNoFileGiven;
    }
    // The folder part with its trailing separator, compared exactly (case counts). A
    // name without a folder goes to the documents folder.
    std::string folder = path.parent_path().string();
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    std::string drive = systemDrive;
    // The drive also gets a trailing "/": systemDrive "C:" becomes "C:/", and a field "C:/out.xml"
    // has folder "C:" plus "/", so it is refused. A field "out.xml" has no folder and skips this
    // check.
    if (drive.empty() || drive.back() != '/') {
        drive += '/';
    }
    if (!folder.empty() && folder == drive) {
        return "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(" + systemDrive + ")直下にﾌｧｲﾙは指定できません。\r" +
               "別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
    }
    return exporting::OutputFileProblem(OutputPath(field, documentsDir), installationFolders);
}

} // namespace zeruba::app
