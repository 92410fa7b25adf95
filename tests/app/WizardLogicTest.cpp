// The wizard's texts and checks without a screen: era dates, the period text, the run
// summary with the values it stores into the export profile, the pages each business
// prefix keeps, the data page's value list and the file page's check.

#include "app/RunSummary.h"
#include "app/WizardPages.h"
#include "db/AccInfo.h"
#include "db/EraDates.h"
#include "export/HojinZeiGenkaDataExport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using zeruba::fb::Date;
using namespace zeruba::app;
namespace db = zeruba::db;

Date ymd(int y, int m, int d) {
    return Date::fromYmd(y, m, d);
}

// Numbers are padded to two columns with a blank, and with era on the year becomes the era name or
// sign plus a three-column era year, so 2019-05-01 reads 令和  1年 while 2019-04-30 stays in 平成 31;
// EraStyle::None keeps the era year without its name, and yy gives the two-digit calendar year 05.
TEST(EraDates, ThreePatternsWithAndWithoutEraDates) {
    const db::TGengoArray eras = db::BuiltInEraTable();
    struct Case {
        const char* pattern;
        db::EraStyle style;
        Date date;
        bool era;
        const char* expected;
    };
    const Case cases[] = {
        {"yyyy年m月d日", db::EraStyle::Name, ymd(2019, 5, 1), false, "2019年 5月 1日"},
        {"yyyy年m月d日", db::EraStyle::Name, ymd(2019, 5, 1), true, "令和  1年 5月 1日"},
        {"yyyy年m月d日", db::EraStyle::Name, ymd(2019, 4, 30), true, "平成 31年 4月30日"},
        {"yyyy年m月d日", db::EraStyle::Sign, ymd(2020, 3, 31), true, "R  2年 3月31日"},
        {"yyyy年m月d日", db::EraStyle::None, ymd(2020, 3, 31), true, "2年 3月31日"},
        {"yyyy年m月", db::EraStyle::Name, ymd(2019, 10, 1), false, "2019年10月"},
        {"yyyy年m月", db::EraStyle::Name, ymd(1989, 1, 7), true, "昭和 64年 1月"},
        {"yy年m月", db::EraStyle::Name, ymd(2005, 9, 30), false, "05年 9月"},
        {"yy年m月", db::EraStyle::Name, ymd(2005, 9, 30), true, "平成 17年 9月"},
        // Any other pattern: the standard form.
        {"yyyy/m/d", db::EraStyle::Name, ymd(2005, 9, 3), false, "2005年09月03日"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db::FormatEraDate(c.pattern, c.style, c.date, c.era, eras), c.expected) << c.pattern;
    }
}

// The walk takes the first entry, newest first, whose start is on or before the date, and counts
// the era year from 1 in that era's first year, so 1989-01-08 is 平成 1 and 1926-12-25 is 昭和 1.
TEST(EraDates, ConversionWalksTheTableFromTheNewestEra) {
    const db::TGengoArray eras = db::BuiltInEraTable();
    EXPECT_EQ(db::ToWareki(ymd(1989, 1, 8), eras), (db::TWarekiRec{"平成", "H", 1, 1, 8}));
    EXPECT_EQ(db::ToWareki(ymd(1926, 12, 25), eras), (db::TWarekiRec{"昭和", "S", 1, 12, 25}));
    EXPECT_EQ(db::ToWareki(ymd(1900, 1, 1), eras), (db::TWarekiRec{"明治", "M", 33, 1, 1}));
    // Serial 0 (1899-12-30) and earlier have no era: the calendar year.
    EXPECT_EQ(db::ToWareki(ymd(1868, 10, 1), eras), (db::TWarekiRec{"", "", 1868, 10, 1}));
    // No era for the null date; the calendar year for an empty table.
    EXPECT_EQ(db::ToWareki(Date(), eras), (db::TWarekiRec{"", "", 1899, 12, 30}));
    EXPECT_EQ(db::ToWareki(ymd(2020, 2, 3), {}), (db::TWarekiRec{"", "", 2020, 2, 3}));
    // An entry without a name ends the walk.
    db::TGengoArray cut = eras;
    // Clearing the name of the entry after 令和 stops the walk there, so 2000 keeps 令和 and its year
    // is counted from 2019: 2000 - 2019 + 1 = -18.
    cut[1].Name.clear();
    EXPECT_EQ(db::ToWareki(ymd(2000, 1, 1), cut), (db::TWarekiRec{"令和", "R", -18, 1, 1}));
}

TEST(EraDates, PeriodText) {
    const db::TGengoArray eras = db::BuiltInEraTable();
    // Without eras both ends read yyyy/mm/dd; with eras each end takes its own era sign and a
    // zero-padded two-digit year, so the start shows H 31 and the end R 02.
    EXPECT_EQ(db::FormatPeriodText(ymd(2019, 4, 1), ymd(2020, 3, 31), false, eras), "2019/04/01 ～ 2020/03/31");
    EXPECT_EQ(db::FormatPeriodText(ymd(2019, 4, 1), ymd(2020, 3, 31), true, eras), "H 31/04/01 ～ R 02/03/31");
}

// This program's profile with an empty body, made in a folder of its own, for a fiscal
// year from 1 April 2019 to 31 March 2020.
struct TestProfile : zeruba::exporting::TComDataExport {
    explicit TestProfile(const std::string& commonAppData)
        : TComDataExport(zeruba::exporting::kHojinZeiGenkaVariant, 0, "", commonAppData) {
        // The fields take date serials, and the summary's 会計期間 line and the period texts are built
        // from them.
        JigyouNendoFrom = ymd(2019, 4, 1).serial();
        JigyouNendoTo = ymd(2020, 3, 31).serial();
    }
    // The body is left empty because these tests only use the profile fields that the summary
    // reads and writes.
    void SetDataNode(zeruba::exporting::TXmlSaveDoc&) override {}
};

// Without a caller, BuildRunSummary adds the file block and stores the file field in ExportFile.
// It also copies the data's first and last month numbers, 1 and 12, into the period indexes, with
// the year end taken from the last.
TEST(RunSummary, LinesAndStoredValuesOfTheDepreciationVariant) {
    zeruba::test::TempDir dir;
    TestProfile p(dir.path());
    p.KomonsakiName = "株式会社みなと";
    p.FiscalTerm = 12;
    db::TACCINF info;
    info.firstMonthNumber = 1;
    info.lastMonthNumber = 12;
    SummaryContext context;
    context.fileField = "/home/u/out/a.xml";
    context.documentsDir = "/home/u/Documents";
    using V = std::vector<std::string>;
    EXPECT_EQ(BuildRunSummary(p, info, context),
              (V{"【連動元情報】", " 会社名        : 株式会社みなと", " 会計年度      : 12 期",
                 " 会計期間      : 2019年 4月 1日 ～ 2020年 3月31日", "", "【中間ファイル】", " /home/u/out/a.xml"}));
    EXPECT_EQ(p.ExportFile, "/home/u/out/a.xml");
    EXPECT_EQ(p.PeriodFirstIndex, 1);
    EXPECT_EQ(p.PeriodLastIndex, 12);
    EXPECT_EQ(p.PeriodYearEndIndex, 12);

    // A bare name: shown in the documents folder, kept as entered.
    context.fileField = "a.xml";
    // The shown path joins the documents folder and the bare name, while ExportFile keeps the
    // field exactly as typed.
    EXPECT_EQ(BuildRunSummary(p, info, context).back(), " /home/u/Documents/a.xml");
    EXPECT_EQ(p.ExportFile, "a.xml");

    // With a caller: the four lines only, the file untouched; term 0 shows "-"; era dates.
    p.FiscalTerm = 0;
    p.ExportFile = "/caller/b.xml";
    context.hasCaller = true;
    context.useEraDates = true;
    // Era dates apply to each end on its own, so the start falls in 平成 31 and the end in 令和 2.
    EXPECT_EQ(BuildRunSummary(p, info, context),
              (V{"【連動元情報】", " 会社名        : 株式会社みなと", " 会計年度      : - 期",
                 " 会計期間      : 平成 31年 4月 1日 ～ 令和  2年 3月31日"}));
    EXPECT_EQ(p.ExportFile, "/caller/b.xml");
}

// With prefix HJ and a caller, the four base lines are followed by a 計算条件 block built from the
// period choice and a 制約事項 block, which is why the tail is taken from index 4.
TEST(RunSummary, PrefixWithAPeriodPageAddsItsConditionsAndNotes) {
    zeruba::test::TempDir dir;
    TestProfile p(dir.path());
    p.BusinessPrefix = "HJ";
    p.FiscalTerm = 3;
    p.ClosingDay = 99;
    SummaryContext context;
    context.hasCaller = true;
    // Slots 0 and 15 hold months 1 and 12, which here are April 2019 and March 2020. The fourth
    // value becomes PeriodTaxChoice, with 1 shown as 税抜き, and the second becomes PeriodLastIndex.
    context.period = {0, 15, 15, 1};
    const std::vector<std::string> lines = BuildRunSummary(p, db::TACCINF{}, context);
    const std::vector<std::string> tail(lines.begin() + 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "", "【計算条件】", " 計算対象期間  : 2019年 4月 ～ 20年 3月", " 消費税計算区分: 税抜き", "",
                        "【制約事項】", " １）法人決算書＞個別注記表タブ＞テンプレートで「ゼルバ連動」選択時に限り、",
                        " 　　個別注記表の連動を行います。"}));
    EXPECT_EQ(p.PeriodTaxChoice, 1);
    EXPECT_EQ(p.PeriodLastIndex, 15);
}

// The label plus spaces fill fourteen columns, counting a full-width character as two: 会社名 takes
// six columns and eight spaces, 会計年度 eight and six, ABC three and eleven.
TEST(RunSummary, LabelsArePaddedToFourteenHalfWidthColumns) {
    EXPECT_EQ(SummaryLine("会社名", "x"), " 会社名        : x");
    EXPECT_EQ(SummaryLine("会計年度", "12 期"), " 会計年度      : 12 期");
    EXPECT_EQ(SummaryLine("ABC", ""), " ABC           : ");
}

TEST(RunSummary, PeriodBoundDates) {
    const Date start = ymd(2019, 4, 1);
    // Slots 0..15 hold the months 1,2,3,3,4,5,6,6,7,8,9,9,10,11,12,12.
    EXPECT_EQ(SlotMonth(0), 1);
    EXPECT_EQ(SlotMonth(3), 3);
    EXPECT_EQ(SlotMonth(15), 12);
    // A slot past 15 has no month and gives 0.
    EXPECT_EQ(SlotMonth(16), 0);
    PeriodChoice whole{0, 15, 15, 0};
    // A closing day of 99 gives each month's last day, so START on slot 0 gives 30 April 2019. A
    // closing day of 20 gives the 20th instead, as the 2019-09-20 case shows for month 6.
    EXPECT_EQ(PeriodBoundDate("START", whole, 99, start), ymd(2019, 4, 30));
    EXPECT_EQ(PeriodBoundDate("END", whole, 99, start), ymd(2020, 3, 31));
    // A panel that ends before the year end on the chosen last slot: the slot before it.
    PeriodChoice half{0, 7, 7, 0};
    EXPECT_EQ(PeriodBoundDate("END", half, 99, start), ymd(2019, 9, 30));
    PeriodChoice firstHalf{0, 6, 15, 0};
    EXPECT_EQ(PeriodBoundDate("END", firstHalf, 20, start), ymd(2019, 9, 20));
    // A bound name other than START or END, such as MIDDLE, gives the null date.
    EXPECT_TRUE(PeriodBoundDate("MIDDLE", whole, 99, start).isNull());
}

// The notes depend on the prefix, on the second code and on the flag. HJ_G with HJ19 has none,
// SY31 with the flag set gets two lines, and SY26 gets eight, with its third note last.
TEST(RunSummary, RestrictionNotesByPrefix) {
    EXPECT_TRUE(RestrictionLines("HJ_G", "HJ19", false).empty());
    EXPECT_EQ(RestrictionLines("RC", "RC19", false).size(), 3u);
    EXPECT_EQ(RestrictionLines("SY", "SY31", true).size(), 2u);
    EXPECT_EQ(RestrictionLines("SY", "SY13", false).back(), " ２）付表２の項目⑩、⑪の金額については連動を行いません。");
    const std::vector<std::string> sy26 = RestrictionLines("SY", "SY26", false);
    ASSERT_EQ(sy26.size(), 8u);
    EXPECT_EQ(sy26[3], "       521～523　課税輸入");
    EXPECT_EQ(sy26.back(), " ３）付表２の項目⑬の金額については連動を行いません。");
}

TEST(WizardPages, PagesEachPrefixKeeps) {
    // The lambda starts from the full page order and erases each page that PagesRemovedAtStartup
    // names. With a caller, HJ_G loses page4 as well, and HJ keeps page9 where UG_G keeps page10.
    auto kept = [](std::string_view prefix, bool caller) {
        std::vector<std::string> pages(std::begin(kWizardPageOrder), std::end(kWizardPageOrder));
        for (const std::string& removed : PagesRemovedAtStartup(prefix, caller)) {
            std::erase(pages, removed);
        }
        return pages;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(kept("HJ_G", false), (V{"page1", "page2", "page4", "page5"}));
    EXPECT_EQ(kept("HJ_G", true), (V{"page1", "page2", "page5"}));
    EXPECT_EQ(kept("HJ", false), (V{"page1", "page2", "page3", "page9", "page4", "page5"}));
    EXPECT_EQ(kept("UG_G", true), (V{"page1", "page2", "page3", "page10", "page5"}));
    EXPECT_EQ(kept("SY", false), (V{"page1", "page2", "page3", "page4", "page5"}));
    EXPECT_EQ(kept("GC_G", false), (V{"page1", "page2", "page4", "page5"}));
    EXPECT_TRUE(PagesOf("HJ_G").summaryAfterDataPage);
    EXPECT_FALSE(PagesOf("HJ").summaryAfterDataPage);
}

// Without a caller, memo1a speaks of making an intermediate file and label4a describes the file
// page; with a caller, memo1a speaks of linking directly and label4a stays empty.
TEST(WizardPages, StartupTexts) {
    const PageTexts alone = StartupTexts("PALVEX財務", "法人税のゼルバ（減価償却）", false);
    EXPECT_EQ(alone.memo1a,
              "『PALVEX財務』から『法人税のゼルバ（減価償却）』へデータを連動させるための中間ファイルを作成します。");
    EXPECT_EQ(alone.label4a, "連動先となる『法人税のゼルバ（減価償却）』で使用する中間ファイルを指定します。");
    EXPECT_EQ(alone.memo1b, "『PALVEX財務』が起動している場合は終了してください。\r\r\r\r\r\r作成を始めるには[次へ]"
                            "をクリックしてください。");
    const PageTexts called = StartupTexts("PALVEX財務", "法人税のゼルバ（減価償却）", true);
    EXPECT_EQ(called.memo1a, "『PALVEX財務』から『法人税のゼルバ（減価償却）』へデータの連動を行います。");
    EXPECT_TRUE(called.label4a.empty());
    EXPECT_EQ(called.label2a, "連動元となる対象データを「データ選択を開く」ボタンを押して指定します。");
    // A name that holds "%s" stays as it is.
    EXPECT_EQ(StartupTexts("a%sb", "t", true).memo1a, "『a%sb』から『t』へデータの連動を行います。");
}

// The first row joins the data type and code type names with ／, the year reads as NENDO plus 期,
// and the period goes through the era-aware period text. For individual data the second label
// becomes データ名, and an empty code type leaves the type name alone.
TEST(WizardPages, DataInfoLines) {
    db::TACCINF info;
    info.DATATYPE = db::kDataTypeCorporation;
    info.dataTypeName = "法人";
    info.codeTypeName = "一般";
    info.SHOUGOU = "株式会社みなと";
    info.NENDO = 12;
    info.KISHU = ymd(2019, 4, 1);
    info.KIMATU = ymd(2020, 3, 31);
    using L = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(DataInfoLines(info, false, db::BuiltInEraTable()), (L{{"データ区分", "法人／一般"},
                                                                    {"会社名", "株式会社みなと"},
                                                                    {"会計年度", "12期"},
                                                                    {"会計期間", "2019/04/01 ～ 2020/03/31"}}));
    info.DATATYPE = db::kDataTypeIndividual;
    info.codeTypeName.clear();
    const L individual = DataInfoLines(info, true, db::BuiltInEraTable());
    EXPECT_EQ(individual[0].second, "法人");
    EXPECT_EQ(individual[1].first, "データ名");
    EXPECT_EQ(individual[3].second, "H 31/04/01 ～ R 02/03/31");
}

// FileFieldProblem returns an empty text for an accepted field and the message otherwise. Here "/"
// is the system root and work is the documents folder. A trailing slash counts as no file, and a
// folder, a file directly under the root, or a file inside a listed installation folder is
// refused.
TEST(WizardPages, FileFieldCheck) {
    zeruba::test::TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("work").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.file("install").c_str(), 0700), 0);
    const std::vector<std::string> installation = {dir.file("install")};
    const std::string systemDriveMessage =
        "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(/)直下にﾌｧｲﾙは指定できません。\r別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
    struct Case {
        std::string field;
        bool refused;
        std::string message; // empty: any message
    };
    const Case cases[] = {
        {"", true, kNoFileGiven},
        {dir.file("work") + "/", true, kNoFileGiven},
        {"/a.xml", true, systemDriveMessage},
        {dir.file("work/a.xml"), false, ""},
        // A bare name lies in the documents folder (here: work).
        {"a.xml", false, ""},
        {dir.file("install/a.xml"), true, ""},
        {dir.file("work"), true, ""},
        {dir.file("missing/a.xml"), true, "中間ファイルのフォルダが見つかりません。\r" + dir.file("missing")},
    };
    for (const Case& c : cases) {
        const std::string problem = FileFieldProblem(c.field, "/", dir.file("work"), installation);
        EXPECT_EQ(!problem.empty(), c.refused) << c.field << ": " << problem;
        if (!c.message.empty()) {
            EXPECT_EQ(problem, c.message) << c.field;
        }
    }
    // A relative name is joined to the documents folder, and an absolute path is returned
    // unchanged.
    EXPECT_EQ(OutputPath("a.xml", "/home/u/Documents"), "/home/u/Documents/a.xml");
    EXPECT_EQ(OutputPath("/tmp/a.xml", "/home/u/Documents"), "/tmp/a.xml");
}

// The file name is code_prefix.xml in the documents folder, without the underscore when the code
// is empty. Each '.', '/', '\' and blank in the code becomes '_', so ../x gives ___x, while
// letters, digits, '-' and '_' stay.
TEST(WizardPages, SuggestedFileStaysInTheDocumentsFolder) {
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"AOBA", "/home/u/Documents/AOBA_HJ_G.xml"},
        {"a-1_b", "/home/u/Documents/a-1_b_HJ_G.xml"},
        {"", "/home/u/Documents/HJ_G.xml"},
        // A code is the data's, not the user's: no separator or parent step leaves the folder.
        {"../x", "/home/u/Documents/___x_HJ_G.xml"},
        {"A\\B C", "/home/u/Documents/A_B_C_HJ_G.xml"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SuggestedOutputFile("/home/u/Documents", c.code, "HJ_G"), c.expected) << c.code;
    }
}

} // namespace
