/*
 * Builds the sample DATA body used by the export tests and resets the process-wide application
 * profile for them. writeSampleBody adds the six schedule elements in a fixed order, each through
 * addSchedule with two rows whose line attributes are 1 and 2. addColumns turns a "|"-separated
 * list of SUFFIX=value items into one child element per item. Two schedules get an element after
 * their rows, which is why addSchedule returns the schedule element. The column lists fix both the
 * names and the order of the children, so the counts the schema test expects follow directly from
 * them.
 */
#include "SampleExport.h"

#include "config/SystemDef.h"

#include <string>
#include <string_view>

namespace zeruba::test {

namespace {

using exporting::TXmlSaveDoc;
using exporting::XmlElement;

// One element per "SUFFIX=value" item of a "|"-separated list, named prefix_SUFFIX;
// a SUFFIX without "=" is an empty element.
void addColumns(TXmlSaveDoc& doc, XmlElement parent, std::string_view prefix, std::string_view columns) {
    // Each pass takes the text up to the next "|". When none is left, find gives npos, substr
    // keeps the whole remainder, and the loop ends on an empty view. For "0200|0300=x" this adds
    // an empty prefix_0200, then prefix_0300 holding x.
    while (!columns.empty()) {
        const std::size_t bar = columns.find('|');
        const std::string_view item = columns.substr(0, bar);
        const std::size_t eq = item.find('=');
        const std::string_view suffix = item.substr(0, eq);
        // An item without "=" gives npos, so the suffix is the whole item and the value is empty.
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1);
        doc.AddTextNode(parent, std::string(prefix) + "_" + std::string(suffix), value);
        columns = bar == std::string_view::npos ? std::string_view() : columns.substr(bar + 1);
    }
}

XmlElement addSchedule(TXmlSaveDoc& doc, XmlElement data, const char* form, const char* row, std::string_view columns) {
    const XmlElement f = doc.AddNode(data, form);
    // Both rows get the same column list, so they differ only in their line attribute.
    for (const char* line : {"1", "2"}) {
        addColumns(doc, doc.AddNode(f, row, "line", line), row, columns);
    }
    return f;
}

// A straight-line asset bought 2006-10-15 for 1,000,000, old ordinary case.
constexpr std::string_view kTeigaku =
    "ZOKUSEI=2|0100=建物            |0200|0300=本社ビル        |0410=平成|0420=18|0430=10|0440=15|0510=平成|0520=18|"
    "0530=10|0540=12|0550=12|0600=10|0700=1000000|0800|0900=1000000|1000=60000|1100|1200|1300=60000|1400=40000|1500|"
    "1600=100000|1700=100000|1800=50000|1900=900000|2000=0.100|2100=40000|2210|2220|2310=(21)+(22)|2320=40000|2400|"
    "2500|2600|2700|2810|2820|2900|3000=40000|3110|3120|3130|3210|3220|3300|3400=40000|3500=40000|3600|3700|3800|"
    "3900|4000|4100|4200|4300|4400|4500|4600|4700";
// A declining-balance asset bought 2012-05-01, 200 % table, useful life 10.
constexpr std::string_view kTeiritu =
    "ZOKUSEI=2|0100=機械装置        |0200|0300=旋盤            |0410=平成|0420=24|0430=5|0440=1|0450=0|0510=平成|"
    "0520=24|0530=5|0540=12|0550=12|0600=10|0700=2000000|0800|0900=2000000|0910|1000=800000|1100|1200|1300=800000|"
    "1400=200000|1500|1600=1000000|1700|1800=1000000|1900|2000|2100|2210|2220|2310|2320|2400|2510|2500=0.200|2610|"
    "2600=200000|2700=0.06552|2800=131040|2900|3000|3100|3210|3220|3300=200000|3400=200000|3510|3520|3530|3610|3620|"
    "3700|3800=200000|3900=200000|4000|4100|4200|4300|4400|4500|4600|4700|4800|4900|5000|5100";
constexpr std::string_view kLease =
    "ZOKUSEI=1|0100=リース資産      |0200|0300=複合機          |0410=令和|0420=2|0430=7|0440=1|0510=令和|0520=2|"
    "0530=7|0600|0700|0800|0900|1000|1110|1120|1130|1140|1150|1160|1170|1180|1200|1300|1400|1500|1600|1700=3000000|"
    "1800|1900=3000000|2000|2100|2200|2300|2410|2420=5|2500=12|2600=600000|2710|2720|2730|2810|2820|2900|3000|3100|"
    "3200|3300|3400|3500|3600|3700|3800|3900|4000|4100|4200|4300";
constexpr std::string_view kKintou =
    "ZOKUSEI=1|0110=繰延資産        |0120|0130=権利金          |0210=令和|0220=3|"
    "0230=4|0300=600000|0400=60|0500=12|0600=120000|0700=120000|0800|0900|1000|1100|1200";
constexpr std::string_view kShougaku =
    "0110=器具備品|0120|0130|0210|0220|0230|0310=ノートパソコン（|0320=開発用）|0330|0410=令和|0420=6|0430=6|"
    "0500=250000|0600|0700=250000";
constexpr std::string_view kIkkatu =
    "0110|0120|0130|0140|0150|0160|0200=100000|0300=12|0400=33333|0500=33333|0600|0700|0800|0900|1000";
constexpr std::string_view kIkkatuTouki = "0200=200000|0300=12|0400=66667|0500=66667|0600|0700|0800|0900|1000";

} // namespace

void writeSampleBody(TXmlSaveDoc& doc) {
    // The schedules are added in the order the schema requires; the schema test treats HJK160119
    // placed after HJK160219 as invalid.
    const XmlElement data = doc.AddNode(XmlElement(), "DATA");
    addSchedule(doc, data, "HJK160119", "TEIGAKU_MEISAI_19", kTeigaku);
    addSchedule(doc, data, "HJK160219", "TEIRITU_MEISAI_19", kTeiritu);
    const XmlElement lease = addSchedule(doc, data, "HJK160419", "LEASE_MEISAI", kLease);
    // "UP|DW" has no values, so LEASE_OTHER holds an empty LEASE_BIKOU_UP and an empty
    // LEASE_BIKOU_DW.
    addColumns(doc, doc.AddNode(lease, "LEASE_OTHER"), "LEASE_BIKOU", "UP|DW");
    addSchedule(doc, data, "HJK160619", "KINTOUSHOUKYAKU_MEISAI", kKintou);
    addSchedule(doc, data, "HJK160719", "SHOUGAKU_MEISAI", kShougaku);
    const XmlElement ikkatu = addSchedule(doc, data, "HJK160819", "IKKATU_MEISAI", kIkkatu);
    addColumns(doc, doc.AddNode(ikkatu, "IKKATU_TOUKI"), "IKKATU_TOUKI", kIkkatuTouki);
}

void applyTestAppInfo(const std::string& homeDir) {
    // The whole record is replaced first, so no field set by an earlier test carries over into
    // this one.
    config::AppInfo = config::TAppInfoRec{};
    config::AppInfo.RegKey = "SOFTWARE\\Vorne";
    config::AppInfo.ZaimuRegKey = "RODUZEDUVE";
    config::AppInfo.ZaimuHomeDir = homeDir;
}

} // namespace zeruba::test
