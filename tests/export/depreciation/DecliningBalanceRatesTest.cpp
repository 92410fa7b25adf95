// The declining-balance rate tables: the rows the published tables fix, every cell of
// the data file against the generated table, the range the tables cover, and the
// generator's refusal of a damaged data file.

#include "export/depreciation/DecliningBalanceRates.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zeruba::exporting::depreciation {
namespace {

// Paths are taken from this source file's location, three levels up to the source root, so the
// test reads the data file and generator script in the source tree.
const std::filesystem::path kSourceRoot = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "..";
const std::filesystem::path kRateCsv = kSourceRoot / "export" / "depreciation" / "data" / "declining_balance_rates.csv";
const std::filesystem::path kGenerator = kSourceRoot / "export" / "depreciation" / "GenerateRateTables.cmake";

// The expected rates of one useful life in both tables.
struct KnownRow {
    int life;
    TDecliningRates rates250;
    TDecliningRates rates200;
};

TEST(DecliningBalanceRates, PublishedRowsAndZeroRows) {
    // Revised and guarantee rates as the law publishes them (rates in thousandths,
    // guarantee rates in hundred-thousandths); rows 0 to 2 have none.
    const std::vector<KnownRow> rows{
        {0, {0, 0, 0}, {0, 0, 0}},
        {1, {0, 0, 0}, {0, 0, 0}},
        {2, {1000, 0, 0}, {1000, 0, 0}},            // 2 years: rate 1.000, no revised or guarantee rate
        {3, {833, 1000, 2789}, {667, 1000, 11089}}, // 0.833 1.000 0.02789 | 0.667 1.000 0.11089
        {4, {625, 1000, 5274}, {500, 1000, 12499}}, // 0.625 1.000 0.05274 | 0.500 1.000 0.12499
        {10, {250, 334, 4448}, {200, 250, 6552}},   // 0.250 0.334 0.04448 | 0.200 0.250 0.06552
        {50, {50, 53, 1072}, {40, 42, 1440}},       // 0.050 0.053 0.01072 | 0.040 0.042 0.01440
        {97, {26, 27, 563}, {21, 21, 757}},
        {98, {26, 27, 549}, {20, 20, 773}}, // the 200 % guarantee rate rises at 98
        {99, {25, 26, 549}, {20, 20, 757}},
        {100, {25, 26, 546}, {20, 20, 742}},
    };
    // decliningRates returns an optional. Lives 0 and 1 give a row of zeros, not an empty result,
    // unlike the lives outside the tables tested below.
    for (const KnownRow& row : rows) {
        EXPECT_EQ(decliningRates(RateTable::Declining250, row.life), row.rates250) << "250 %, life " << row.life;
        EXPECT_EQ(decliningRates(RateTable::Declining200, row.life), row.rates200) << "200 %, life " << row.life;
    }
}

// "0.04448" -> 4448, read here independently of the build's generator.
std::int32_t cellValue(const std::string& cell) {
    // Only the point is dropped, so the number of decimals sets the unit. "0.250" becomes "0250",
    // which is 250 thousandths; "0.04448" becomes "04448", which is 4448. Leading zeros do not
    // matter to stol, but "0.25" would give 25, so each column must keep its fixed number of
    // decimals.
    std::string digits;
    for (char c : cell) {
        if (c != '.') {
            digits += c;
        }
    }
    return static_cast<std::int32_t>(std::stol(digits));
}

TEST(DecliningBalanceRates, EveryCellOfTheDataFileIsInTheTable) {
    std::ifstream in(kRateCsv);
    ASSERT_TRUE(in) << kRateCsv;
    std::string line;
    // The header is skipped without checking; the generator test below checks it.
    std::getline(in, line); // header
    int rows = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream stream(line);
        for (std::string cell; std::getline(stream, cell, ',');) {
            cells.push_back(cell);
        }
        // ASSERT stops the test at the first malformed line, before any cell is indexed.
        ASSERT_EQ(cells.size(), 7u) << line;
        const int life = std::stoi(cells[0]);
        const TDecliningRates expected250{cellValue(cells[1]), cellValue(cells[2]), cellValue(cells[3])};
        const TDecliningRates expected200{cellValue(cells[4]), cellValue(cells[5]), cellValue(cells[6])};
        EXPECT_EQ(decliningRates(RateTable::Declining250, life), expected250) << line;
        EXPECT_EQ(decliningRates(RateTable::Declining200, life), expected200) << line;
        ++rows;
    }
    // Lives 0 and 1 are not in the file; they appear only in the generated table.
    EXPECT_EQ(rows, 99); // lives 2 to 100
}

TEST(DecliningBalanceRates, UsefulLivesOutsideTheTablesHaveNoRow) {
    // INT_MIN and INT_MAX check that extreme lives give no row rather than an out-of-range lookup.
    for (int life : {-1, 101, 1000, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(decliningRates(RateTable::Declining250, life).has_value()) << life;
        EXPECT_FALSE(decliningRates(RateTable::Declining200, life).has_value()) << life;
    }
}

std::string findOnPath(const std::string& program) {
    // An unset PATH gives an empty stream, and so an empty result and a skipped test. Empty PATH
    // entries are ignored below.
    std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string dir; std::getline(path, dir, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / program;
        if (!dir.empty() && std::filesystem::exists(candidate)) {
            return candidate.string();
        }
    }
    return {};
}

// CMake wraps its messages; compare with every run of white space as one blank.
std::string oneLine(const std::string& text) {
    // Leading blanks are dropped and every run of spaces, LF or tab becomes one space. Example: "a
    // \n  b" becomes "a b". CR is not treated as a blank, and a trailing space may remain.
    std::string result;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (!blank) {
            result += c;
        } else if (!result.empty() && result.back() != ' ') {
            result += ' ';
        }
    }
    return result;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    // Throws instead of returning the text unchanged, so if an anchor disappears from the data
    // file the test fails rather than feeding the generator an undamaged file.
    if (at == std::string::npos) {
        throw std::invalid_argument("not in the data file: " + from);
    }
    return text.replace(at, from.size(), to);
}

struct DamagedFile {
    const char* what;
    std::string content;
    const char* message; // part of the generator's message
};

TEST(DecliningBalanceRates, GeneratorRefusesADamagedDataFile) {
    const std::string cmake = findOnPath("cmake");
    if (cmake.empty()) {
        GTEST_SKIP() << "cmake is not on PATH";
    }
    const std::string good = zeruba::test::readFile(kRateCsv);
    // Each damage goes with a fragment of the message expected on stderr. "table ends early" cuts
    // the text just before the line that starts with "100,".
    const std::vector<DamagedFile> files{
        {"other header", replaced(good, "guarantee_200", "guarantee"), "unexpected header"},
        {"missing life", replaced(good, "57,0.044", "58,0.044"), "useful life \"58\", expected 57"},
        {"two decimals", replaced(good, "10,0.250,0.334", "10,0.25,0.334"), "\"0.25\" is not a value with 3 decimals"},
        {"four-decimal guarantee", replaced(good, "0.04448", "0.0445"), "\"0.0445\" is not a value with 5 decimals"},
        {"percent instead of fraction", replaced(good, "10,0.250", "10,25.0"), "is not a value with 3 decimals"},
        {"missing cell", replaced(good, ",0.06552", ""), "6 cells, expected 7"},
        {"table ends early", good.substr(0, good.find("\n100,") + 1), "the useful lives end at 99"},
    };
    for (const DamagedFile& file : files) {
        test::TempDir dir;
        test::writeFile(dir.file("rates.csv"), file.content);
        const test::ProcessResult result = test::runProcess(
            cmake, {"-DINPUT=" + dir.file("rates.csv"), "-DOUTPUT=" + dir.file("out.cpp"), "-P", kGenerator.string()});
        EXPECT_NE(result.exitCode, 0) << file.what;
        EXPECT_NE(oneLine(result.err).find(file.message), std::string::npos) << file.what << ":\n" << result.err;
        // A refused file must leave no output, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.cpp"))) << file.what;
    }

    // The undamaged file passes.
    test::TempDir dir;
    test::writeFile(dir.file("rates.csv"), good);
    const test::ProcessResult result = test::runProcess(
        cmake, {"-DINPUT=" + dir.file("rates.csv"), "-DOUTPUT=" + dir.file("out.cpp"), "-P", kGenerator.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The generated source holds the life-10 row in the same form as the expected rates in
    // PublishedRowsAndZeroRows.
    EXPECT_NE(zeruba::test::readFile(dir.file("out.cpp")).find("{10, {250, 334, 4448}, {200, 250, 6552}},"),
              std::string::npos);
}

} // namespace
} // namespace zeruba::exporting::depreciation
