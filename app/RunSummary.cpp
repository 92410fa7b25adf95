/*
 * Builds the plain-text summary of the wizard's last page and, while doing so, writes the final
 * choices back into the export profile. BuildRunSummary emits its blocks in a fixed order: the
 * source data, a data-kind block for ST and SY, the calculation period for prefixes with a period
 * page, the intermediate file when started without a caller, then the notes from RestrictionLines.
 * Period dates come from PeriodBoundDate over the slot table and are formatted by eraDate.
 */
#include "app/RunSummary.h"

#include "app/WizardPages.h"
#include "db/AccDates.h"
#include "db/AccInfo.h"
#include "db/EraDates.h"
#include "export/ComDataExport.h"
#include "text/Cp932.h"

#include <array>
#include <string>

namespace zeruba::app {

namespace {

// Month of each period panel slot: the slot after every third month repeats that month (indexes 3,
// 7, 11 and 15), so slots 2 and 3 both give 3.
constexpr std::array<int, 16> kSlotMonths = {1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12};

// Exact, case-sensitive comparison against each listed prefix, so "HJ_G" does not match "HJ".
bool isOneOf(std::string_view prefix, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view p : prefixes) {
        if (prefix == p) {
            return true;
        }
    }
    return false;
}

// The prefixes whose period is the opened data's whole year (no period page).
bool takesDataPeriod(std::string_view prefix) {
    return isOneOf(prefix, {"HJ_G", "ST_G", "RC_G", "GC_G"});
}

// The built-in table is built once, on the first call, and is used whenever the context carries no
// era table.
std::string eraDate(std::string_view pattern, fb::Date date, const SummaryContext& context) {
    static const db::TGengoArray builtIn = db::BuiltInEraTable();
    return db::FormatEraDate(pattern, db::EraStyle::Name, date, context.useEraDates,
                             context.eras ? *context.eras : builtIn);
}

// Any kind other than 1 to 4 gives an empty value on the summary line.
const char* incomeKindName(int kind) {
    switch (kind) {
    case 1:
        return "営業所得用";
    case 2:
        return "その他所得用";
    case 3:
        return "不動産所得用";
    case 4:
        return "農業所得用";
    default:
        return "";
    }
}

const char* calculationName(int tumiageFlag) {
    return tumiageFlag != 0 ? "積上方式" : "原則方式";
}

} // namespace

std::string SummaryLine(std::string_view label, std::string_view value) {
    return " " + text::padToColumns(label, kSummaryLabelColumns) + ": " + std::string(value);
}

int SlotMonth(int index) {
    return index >= 0 && index < static_cast<int>(kSlotMonths.size()) ? kSlotMonths[static_cast<std::size_t>(index)]
                                                                      : 0;
}

fb::Date PeriodBoundDate(std::string_view kind, const PeriodChoice& period, int closingDay, fb::Date fiscalStart) {
    if (kind == "START") {
        // MonthClosingDate receives the slot's month minus one: firstIndex 3 gives SlotMonth 3, so
        // 2 is passed.
        return db::MonthClosingDate(SlotMonth(period.firstIndex) - 1, closingDay, fiscalStart);
    }
    if (kind == "END") {
        int month = SlotMonth(period.lastIndex) - 1;
        // When the panel ends before slot 15 and the period ends on its last slot, the previous
        // slot's month is used: lastIndex and panelLastIndex 8 give SlotMonth(7) = 6, so 5 is
        // passed instead of 6.
        if (period.panelLastIndex != 15 && period.panelLastIndex == period.lastIndex) {
            month = SlotMonth(period.lastIndex - 1) - 1;
        }
        return db::MonthClosingDate(month, closingDay, fiscalStart);
    }
    return {};
}

std::vector<std::string> RestrictionLines(std::string_view prefix, std::string_view filePrefix, bool simpleTax) {
    if (isOneOf(prefix, {"HJ", "RC", "GC"})) {
        return {"【制約事項】", " １）法人決算書＞個別注記表タブ＞テンプレートで「ゼルバ連動」選択時に限り、",
                " 　　個別注記表の連動を行います。"};
    }
    // Only SY has further notes; the "_G" prefixes and every other prefix get none.
    if (prefix != "SY") {
        return {};
    }
    std::vector<std::string> lines = {"【制約事項】",
                                      " １）「課税標準額に対する消費税額の計算の特例の適用」には対応しておりません。"};
    // Simple taxation keeps only the first note. Otherwise the file prefix decides the rest: SY13
    // gets its own second note, every other file prefix gets the import tax note, and SY26 gets a
    // third note after it.
    if (simpleTax) {
        return lines;
    }
    if (filePrefix == "SY13") {
        lines.emplace_back(" ２）付表２の項目⑩、⑪の金額については連動を行いません。");
        return lines;
    }
    for (const char* line :
         {" ２）以下の輸入消費税区分は連動を行いません。", "       521～523　課税輸入", "       571～573　課税輸入返還",
          "       721～723　課税輸入", "       771～773　課税輸入返還"}) {
        lines.emplace_back(line);
    }
    if (filePrefix == "SY26") {
        lines.emplace_back(" ３）付表２の項目⑬の金額については連動を行いません。");
    }
    return lines;
}

std::vector<std::string> BuildRunSummary(exporting::TComDataExport& p, const db::TACCINF& info,
                                         const SummaryContext& context) {
    const std::string_view prefix = p.BusinessPrefix;
    std::vector<std::string> lines;
    // Opens a block: a blank line separates it from the block before, but the first heading gets
    // none.
    auto heading = [&lines](const char* text) {
        if (!lines.empty()) {
            lines.emplace_back();
        }
        lines.emplace_back(text);
    };

    heading("【連動元情報】");
    lines.push_back(SummaryLine("会社名", p.KomonsakiName));
    lines.push_back(
        SummaryLine("会計年度", (p.FiscalTerm <= 0 ? std::string("-") : std::to_string(p.FiscalTerm)) + " 期"));
    lines.push_back(
        SummaryLine("会計期間", eraDate("yyyy年m月d日", fb::Date::fromSerial(p.JigyouNendoFrom), context) + " ～ " +
                                    eraDate("yyyy年m月d日", fb::Date::fromSerial(p.JigyouNendoTo), context)));

    if (prefix == "ST") {
        // Only the radio choices 1 and 2 override the profile's income kind; 0 (group not shown)
        // keeps it. The summary line reads the value after this step.
        if (context.stIncomeKindChoice == 1 || context.stIncomeKindChoice == 2) {
            p.IncomeKind = context.stIncomeKindChoice;
        }
        p.InnerDetailFlag = context.stSinkokuUtiwake;
        heading("【データ区分】");
        lines.push_back(SummaryLine("所得種類", incomeKindName(p.IncomeKind)));
    } else if (prefix == "SY") {
        heading("【データ区分】");
        lines.push_back(SummaryLine("法人個人区分", p.DataKind == db::kDataTypeIndividual ? "個人" : "法人"));
        const bool simple = p.SimpleTaxFlag != 0;
        lines.push_back(SummaryLine("課税区分", simple ? "簡易" : "原則"));
        lines.push_back(SummaryLine("売上税額計算", calculationName(p.TumiageFlag)));
        if (!simple) {
            lines.push_back(SummaryLine("仕入税額計算", calculationName(p.TumiageFlag)));
        }
    }

    // The "_G" prefixes without a period page take the opened data's first and last month numbers,
    // and the last also serves as the year-end index.
    if (takesDataPeriod(prefix)) {
        p.PeriodFirstIndex = info.firstMonthNumber;
        p.PeriodLastIndex = info.lastMonthNumber;
        p.PeriodYearEndIndex = info.lastMonthNumber;
    } else {
        const PeriodChoice& period = context.period;
        p.PeriodFirstIndex = period.firstIndex;
        p.PeriodLastIndex = period.lastIndex;
        p.PeriodYearEndIndex = period.panelLastIndex;
        p.PeriodTaxChoice = period.taxChoice;
        const fb::Date start = fb::Date::fromSerial(p.JigyouNendoFrom);
        std::string text = eraDate("yyyy年m月", PeriodBoundDate("START", period, p.ClosingDay, start), context);
        if (period.firstIndex != period.lastIndex) {
            text += " ～ " + eraDate("yy年m月", PeriodBoundDate("END", period, p.ClosingDay, start), context);
        }
        heading("【計算条件】");
        lines.push_back(SummaryLine("計算対象期間", text));
        if (prefix != "SY") {
            lines.push_back(std::string(" 消費税計算区分: ") + (period.taxChoice == 0 ? "税込み" : "税抜き"));
        }
    }

    if (!context.hasCaller) {
        // ExportFile is stored before the path line is built, so the summary shows the file the
        // profile will write.
        p.ExportFile = context.fileField;
        heading("【中間ファイル】");
        lines.push_back(" " + OutputPath(p.ExportFile, context.documentsDir));
    }

    const std::vector<std::string> notes = RestrictionLines(prefix, p.FilePrefix, p.SimpleTaxFlag != 0);
    if (!notes.empty()) {
        lines.emplace_back();
        lines.insert(lines.end(), notes.begin(), notes.end());
    }
    return lines;
}

} // namespace zeruba::app
