// Build step: joins the Japanese explanations of the Firebird status codes with the
// server's English standard messages and writes the C++ table the error reporter
// compiles in (one row per code, sorted, the English text as a comment).
//
//     GenerateFbErrorTable <fb_status_messages.tsv> <fb_error_texts_ja.tsv> <output.inc>
//
// Fails (exit 1, message on stderr) when a Japanese row names a code without an
// English message, names a code twice, has a malformed SQL code, or is not written in
// full-width parentheses, so a slip in the wording file stops the build.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    std::int64_t code = 0;
    bool anySqlCode = true;
    long sqlCode = 0;
    std::string text;
};

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "GenerateFbErrorTable: " << message << '\n';
    std::exit(1);
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) {
            return parts;
        }
        start = tab + 1;
    }
}

std::int64_t parseCode(const std::string& text, const std::string& where) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value <= 0) {
        fail(where + ": not a status code: \"" + text + "\"");
    }
    return value;
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("cannot read " + path);
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::string cLiteral(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// A comment must not end in a backslash (it would continue onto the next line).
std::string commentText(std::string text) {
    while (!text.empty() && (text.back() == '\\' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fail("usage: GenerateFbErrorTable <english.tsv> <japanese.tsv> <output.inc>");
    }
    const std::string englishFile = argv[1];
    const std::string japaneseFile = argv[2];
    const std::string outputFile = argv[3];

    std::map<std::int64_t, std::string> english;
    int lineNumber = 0;
    for (const std::string& line : readLines(englishFile)) {
        ++lineNumber;
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string> parts = splitTabs(line);
        const std::string where = englishFile + ":" + std::to_string(lineNumber);
        if (parts.size() != 2) {
            fail(where + ": expected <code> TAB <message>");
        }
        english[parseCode(parts[0], where)] = parts[1];
    }

    const std::string open = "（";
    const std::string close = "）";
    std::map<std::int64_t, Row> rows;
    lineNumber = 0;
    for (const std::string& line : readLines(japaneseFile)) {
        ++lineNumber;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::string where = japaneseFile + ":" + std::to_string(lineNumber);
        const std::vector<std::string> parts = splitTabs(line);
        if (parts.size() != 3) {
            fail(where + ": expected <code> TAB <SQL code or *> TAB <text>");
        }
        Row row;
        row.code = parseCode(parts[0], where);
        if (parts[1] != "*") {
            char* end = nullptr;
            row.sqlCode = std::strtol(parts[1].c_str(), &end, 10);
            if (parts[1].empty() || *end != '\0') {
                fail(where + ": not an SQL code: \"" + parts[1] + "\"");
            }
            row.anySqlCode = false;
        }
        row.text = parts[2];
        if (row.text.size() <= open.size() + close.size() || row.text.rfind(open, 0) != 0 ||
            row.text.compare(row.text.size() - close.size(), close.size(), close) != 0) {
            fail(where + ": the text must be enclosed in full-width parentheses");
        }
        if (english.count(row.code) == 0) {
            fail(where + ": code " + std::to_string(row.code) + " has no English message in " + englishFile);
        }
        if (!rows.emplace(row.code, row).second) {
            fail(where + ": code " + std::to_string(row.code) + " appears twice");
        }
    }

    std::ostringstream out;
    out << "// Generated at build time from db/errortext/fb_error_texts_ja.tsv and\n"
           "// db/errortext/fb_status_messages.tsv. Do not edit.\n";
    for (const auto& [code, row] : rows) {
        out << "{" << code << ", " << (row.anySqlCode ? "true" : "false") << ", " << row.sqlCode << ", "
            << cLiteral(row.text) << "}, // " << commentText(english[code]) << '\n';
    }
    // Written only when changed, so that the reporter is not recompiled for nothing.
    std::ifstream previous(outputFile, std::ios::binary);
    std::ostringstream old;
    old << previous.rdbuf();
    if (previous && old.str() == out.str()) {
        return 0;
    }
    previous.close();
    std::ofstream file(outputFile, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) {
        fail("cannot write " + outputFile);
    }
    return 0;
}
