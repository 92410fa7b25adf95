#include "tools/demo/DemoData.h"

#include <cstdio>
#include <iterator>

namespace zeruba::tools::demo {

namespace {

// ---------------------------------------------------------------------------------------
// Application profile and registry
// ---------------------------------------------------------------------------------------

constexpr ProfileEntry kAppInfo[] = {
    {"Application", "OEM", "VORNE"}, // any value but "Merivald": the standard edition
    {"Application", "Since", "2009"},
    {"Application", "RegKey", install::kMakerKey},
    {"Application", "VerMajorDiff", "0"},
    {"Application", "VerMinorDiff", "0"},
    {"Application", "VerRevDiff", "0"},
    {"Application", "VerTest", ""},
    {"Application", "YojitsuServer", "https://yojitsu.example.invalid/"},
    {"Company", "Name", "株式会社ヴォルネ"},
    {"Company", "ZipCode", "000-0000"},
    {"Company", "Addr", "（デモ用の架空の住所）"},
    {"Company", "TEL", "00-0000-0000"},
    {"Company", "FAX", "00-0000-0001"},
    {"Company", "Mail", "support@example.invalid"},
    {"Company", "URL", "https://www.example.invalid/"},
    {"Zaimu", "AppName", install::kAppName},
    {"Zaimu", "AppTitle", "PALVEX財務"},
    {"Zaimu", "AppTitle_CL", "PALVEX財務 C/S"},
    {"Zaimu", "RegKey", "RODUZEDUVE"},
    {"Zaimu", "HomeDir", install::kHomeDir},
    {"Zaimu", "ShareDir", "\\RODUZEDUVE\\SHARE"},
    {"Zaimu", "ServerDir", "\\RODUZEDUVE\\DATA"},
    {"Zaimu", "ServerTempDir", "\\RODUZEDUVE\\TEMP"},
    {"Zaimu", "DataDefFile", install::kSystemDatabaseFile},
    {"Zaimu", "DataFile", install::kDataDatabaseFile},
    {"Zaimu", "DataBackupFile", "vnacc.fbk"},
    {"Zaimu", "DataInitFile", "vninit%d.fdb"},
    {"Zaimu", "DataIniFile", "vnaccset.ini"},
    {"Zaimu", "DataListCnt", "120"},
    {"VOrevu", "AppTitle", "VOrevu電子帳簿"},
    {"VOrevu", "DataDir", "VOrevu"},
    {"VOrevu", "WriteDirFmt", "%s\\%.4d"},
    {"Vizazova", "AppTitle", "Vizazova出納帳"},
    {"Vizazova", "RegKey", "VIZAZOVA"},
    {"Vizazova", "DataDir", "Vizazova"},
    {"Vizazova", "DataBackupFile", "vnsuito.fbk"},
    {"Menu", "DataCon", "データ管理"},
    {"Menu", "DataCon01", "データ選択"},
    {"Menu", "DataCon02", "データ保存"},
    {"Menu", "DataCon03", "データ復元"},
    {"Menu", "YojitsuMenuLimit", "true"},
    // The database user of the installation: the embedded engine ignores the password,
    // a database server checks it.
    {"Database", "User", install::kDatabaseUser},
    {"Database", "Password", install::kDatabasePassword},
};

// Two installed generations of the accounting product. The lookup walks the subkeys
// from the last one and takes the first whose name contains "roduzeduve15".
constexpr ProfileEntry kRegistry[] = {
    {"SOFTWARE\\Vorne\\RODUZEDUVE14", "Product", "PALVEX財務"},
    {"SOFTWARE\\Vorne\\RODUZEDUVE14", "Version", "14.3.2"},
    {"SOFTWARE\\Vorne\\RODUZEDUVE14", "Type", "22版"},
    {install::kProductKey, "Product", "PALVEX財務"},
    {install::kProductKey, "Version", "15.2.1"},
    {install::kProductKey, "Type", "23版"},
};

// ---------------------------------------------------------------------------------------
// Operators (group 10000). Login codes below 10 are refused by the login screen.
// ---------------------------------------------------------------------------------------

constexpr DemoOperator kOperators[] = {
    {10, "管理者", "kanri", 9, false, true, 1, 1 << 9,
     "job level 9: rights on every data set; dates shown in era form; last used 0001"},
    {11, "事務所　一郎", "jimusho", 1, true, false, 0, 0,
     "office staff: rights on every data set; no settings row yet (made at the first login)"},
    {12, "担当　花子", "tanto", 1, false, true, 1, 0,
     "restricted: may open 0001, 0004 and 0007; refused on 0002 (one of three facilities) and on 0003"},
};

// ---------------------------------------------------------------------------------------
// Fixed account names (ACCDEF2)
// ---------------------------------------------------------------------------------------

constexpr DemoAccount kCorporationSystemAccounts[] = {
    {"111", "現金"}, {"152", "仮払消費税"}, {"252", "仮受消費税"}, {"351", "繰越利益剰余金"},
    {"999", "諸口"}, {"121", "受取手形"},   {"122", "割引手形"},   {"123", "裏書手形"},
};
constexpr DemoAccount kIndividualSystemAccounts[] = {
    {"111", "現金"}, {"152", "仮払消費税"}, {"252", "仮受消費税"}, {"351", "繰越利益剰余金"},
    {"999", "諸口"}, {"191", "事業主貸"},   {"291", "事業主借"},   {"391", "元入金"},
};
constexpr DemoAccount kMedicalSystemAccounts[] = {
    {"111", "現金"},         {"152", "仮払消費税"},   {"252", "仮受消費税"}, {"351", "繰越利益剰余金"},
    {"999", "諸口"},         {"611", "給料"},         {"612", "賞与"},       {"613", "賞与引当金繰入額"},
    {"614", "退職給付費用"}, {"352", "前期繰越利益"},
};

// ---------------------------------------------------------------------------------------
// 0001 株式会社みなと精機: corporation, period 2019-04-01 to 2020-03-31 (the era changes
// on 2019-05-01 inside it). Month numbers of the period: April 1 ... March 12.
// ---------------------------------------------------------------------------------------

constexpr DemoAccount kMinatoAccounts[] = {
    {"161", "建物"},
    {"162", "建物附属設備"},
    {"163", "構築物"},
    {"164", "機械装置"},
    {"165", "車両運搬具"},
    {"166", "工具器具及び備品"}, // eight double-byte characters: exactly 16 bytes
    {"167", "土地"},
    {"168", "ﾘｰｽ資産"},              // half-width katakana
    {"170", "少額減価償却資産備品"}, // ten double-byte characters: 20 bytes, cut to 16 or split 16 + 4
    {"172", "一括償却資産"},
    {"181", "繰延資産"},
};

// clang-format off
constexpr DemoAsset kMinatoAssets[] = {
    // Straight-line, new method, acquired on the first day of 令和 (2019-05-01); the name
    // has 20 double-byte characters (40 bytes, the column's width).
    {.controlNo = "A0101", .account = "161", .method = method::kStraightLine,
     .name = "本社事務所棟（鉄筋コンクリート造五階建）",
     .acquired = {2019, 5, 1}, .life = 50, .cost = "120000000", .base = "120000000", .rate = "0.020",
     .firstMonth = 2, .ordinary = "2200000", .endBalance = "117800000"},
    // Straight-line, new method, acquired on the last day of 平成 (2019-04-30); a name of
    // ten double-byte characters.
    {.controlNo = "A0102", .account = "164", .method = method::kStraightLine, .name = "ＮＣ旋盤（第一工場）",
     .acquired = {2019, 4, 30}, .life = 10, .cost = "8500000", .base = "8500000", .rate = "0.100",
     .ordinary = "850000", .endBalance = "7650000"},
    // Straight-line, old method (acquired before 2007-04-01), ordinary: the book value at
    // the period's start (356,600) is above five percent of the cost (100,000).
    {.controlNo = "A0103", .account = "162", .method = method::kStraightLine, .name = "空調設備一式",
     .acquired = {2005, 6, 15}, .life = 15, .cost = "2000000", .base = "2000000", .rate = "0.066",
     .ordinary = "118800", .endBalance = "237800"},
    // Straight-line, old method at five percent (book value 40,000 at the period's start,
    // five percent 50,000: the five-year run-down); acquired on the last day of 昭和 (1989-01-07).
    {.controlNo = "A0104", .account = "166", .method = method::kStraightLine, .name = "耐火金庫",
     .acquired = {1989, 1, 7}, .life = 20, .cost = "1000000", .base = "1000000", .rate = "0.050",
     .ordinary = "9999", .endBalance = "30001"},
    // Straight-line, old method at five percent without depreciation in the period (memo
    // value 1); acquired on the first day of 平成 (1989-01-08).
    {.controlNo = "A0105", .account = "161", .method = method::kStraightLine, .name = "倉庫（木造）",
     .acquired = {1989, 1, 8}, .life = 15, .cost = "3000000", .base = "3000000", .rate = "0.066",
     .endBalance = "1"},
    // Straight-line, new method with additional (special) depreciation; nine months used.
    {.controlNo = "A0106", .account = "164", .method = method::kStraightLine, .name = "太陽光発電設備",
     .acquired = {2019, 7, 1}, .life = 17, .cost = "10000000", .base = "10000000", .rate = "0.059",
     .firstMonth = 4, .ordinary = "442500", .additional = "2000000", .endBalance = "7557500"},
    // Straight-line, new method, half-width katakana name; amounts with a half unit (the
    // export rounds them to even: 62500.5 to 62500, 156249.5 to 156250). Its control number
    // sorts before the rows above although it was registered later.
    {.controlNo = "A0100", .account = "166", .method = method::kStraightLine, .name = "ﾉｰﾄﾊﾟｿｺﾝ",
     .acquired = {2018, 10, 1}, .life = 4, .cost = "250000", .base = "250000", .rate = "0.250",
     .ordinary = "62500.5", .endBalance = "156249.5"},

    // Declining balance, new method, 200 % table (acquired after 2012-04-01); a name of
    // eight double-byte characters; ten months used.
    {.controlNo = "A0201", .account = "165", .method = method::kDecliningBalance, .name = "営業用普通乗用車",
     .acquired = {2019, 6, 10}, .life = 6, .cost = "3000000", .base = "3000000", .rate = "0.333",
     .firstMonth = 3, .ordinary = "832500", .endBalance = "2167500"},
    // Declining balance, 250 % table by the transitional flag TEIRITU250 (acquired
    // 2012-05-01); revised case: 685,960 x 0.250 is below the guarantee 5,000,000 x 0.04448.
    {.controlNo = "A0202", .account = "164", .method = method::kDecliningBalance, .name = "自動包装機",
     .acquired = {2012, 5, 1}, .life = 10, .cost = "5000000", .base = "685960", .rate = "0.250",
     .ordinary = "229110", .endBalance = "456850", .revisedPrice = "685960", .teiritu250 = 1},
    // Declining balance, 250 % table by the acquisition date (2007-04-01 to 2012-03-31);
    // not revised: 1,216,735 x 0.167 is above the guarantee 6,000,000 x 0.03217.
    {.controlNo = "A0203", .account = "164", .method = method::kDecliningBalance, .name = "射出成形機",
     .acquired = {2010, 7, 20}, .life = 15, .cost = "6000000", .base = "1216735", .rate = "0.167",
     .ordinary = "203194", .endBalance = "1013541"},
    // Declining balance, 200 % table by the transitional flag TEIRITU200 (acquired
    // 2010-06-01, switched with the adjusted price 2,375,001); revised case on the
    // guarantee from the adjusted price (155,610).
    {.controlNo = "A0204", .account = "163", .method = method::kDecliningBalance, .name = "駐車場舗装",
     .acquired = {2010, 6, 1}, .life = 10, .cost = "4000000", .base = "466945", .rate = "0.200",
     .ordinary = "155648", .endBalance = "311297", .revisedPrice = "622593", .teiritu200 = 1,
     .adjustedPrice = "2375001"},
    // Declining balance, 200 % table; values chosen so that the depreciation before
    // adjustment (327,600 x 0.200) equals the guarantee (1,000,000 x 0.06552): not revised.
    {.controlNo = "A0205", .account = "166", .method = method::kDecliningBalance, .name = "三次元測定器",
     .acquired = {2016, 4, 1}, .life = 10, .cost = "1000000", .base = "327600", .rate = "0.200",
     .ordinary = "65520", .endBalance = "262080"},
    // Declining balance, 200 % table, revised case with a revised acquisition price
    // entered by the user (430,000 instead of the computed 432,000).
    {.controlNo = "A0206", .account = "165", .method = method::kDecliningBalance, .name = "フォークリフト",
     .acquired = {2016, 4, 1}, .life = 5, .cost = "2000000", .base = "432000", .rate = "0.400",
     .ordinary = "215000", .endBalance = "217000", .revisedPrice = "432000", .revisedPriceEntered = "430000",
     .useEnteredRevisedPrice = 1},
    // Declining balance, old method, ordinary (book value 119,800 above five percent 40,000).
    {.controlNo = "A0207", .account = "166", .method = method::kDecliningBalance, .name = "プレス用金型",
     .acquired = {2006, 11, 1}, .life = 15, .cost = "800000", .base = "119800", .rate = "0.142",
     .ordinary = "17011", .endBalance = "102789"},
    // Declining balance, old method at five percent (book value 18,000, five percent 30,000).
    {.controlNo = "A0208", .account = "164", .method = method::kDecliningBalance, .name = "ボール盤",
     .acquired = {1996, 4, 1}, .life = 10, .cost = "600000", .base = "18000", .rate = "0.206",
     .ordinary = "5999", .endBalance = "12001"},

    // Equal instalments, five years (60 months), acquired in 平成.
    {.controlNo = "A0301", .account = "181", .method = method::kEqualInstalments, .name = "下水道負担金",
     .acquired = {2017, 8, 1}, .life = 5, .cost = "600000", .base = "600000", .ordinary = "120000",
     .endBalance = "280000"},
    // Equal instalments acquired on the first day of 令和; eleven months used.
    {.controlNo = "A0302", .account = "181", .method = method::kEqualInstalments, .name = "店舗賃借権利金",
     .acquired = {2019, 5, 1}, .life = 5, .cost = "1200000", .base = "1200000", .firstMonth = 2,
     .ordinary = "220000", .endBalance = "980000"},

    // Lump-sum assets of this period. With the next row the total is 420,001, whose third
    // (140,000.33) the rounding setting 1 makes 140,000.
    {.controlNo = "A0401", .account = "172", .method = method::kLumpSum, .name = "令和元年度取得分",
     .acquired = {2019, 12, 1}, .cost = "180000", .base = "180000", .ordinary = "60000", .endBalance = "120000"},
    // Lump-sum assets of the previous period, without acquisition date (never asked for).
    {.controlNo = "A0402", .account = "172", .method = method::kLumpSum, .name = "平成30年度取得分", .cost = "240001",
     .base = "240001", .ordinary = "80000", .endBalance = "80001"},

    // Small amount acquired on the period's first day (exported); the 16th byte of the name
    // is the lead byte of a double-byte character: pieces of 15 and 6 bytes.
    {.controlNo = "A0501", .account = "170", .method = method::kSmallAmount, .name = "ﾚｼﾞ端末一式（本店用）",
     .acquired = {2019, 4, 1}, .cost = "280000", .base = "280000", .ordinary = "280000"},
    // Small amount acquired on the period's last day (exported).
    {.controlNo = "A0502", .account = "170", .method = method::kSmallAmount, .name = "応接セット",
     .acquired = {2020, 3, 31}, .cost = "198000", .base = "198000", .firstMonth = 12, .ordinary = "198000"},
    // Small amount on the last day of 平成, with a name of 20 double-byte characters: three
    // pieces of 16 bytes or less, for which the schedule has no place (names left empty).
    {.controlNo = "A0503", .account = "170", .method = method::kSmallAmount,
     .name = "複合機用の増設トレイ及び専用キャビネット",
     .acquired = {2019, 4, 30}, .cost = "150000", .base = "150000", .ordinary = "150000"},
    // Small amount acquired the day before the period: not exported.
    {.controlNo = "A0504", .account = "170", .method = method::kSmallAmount, .name = "タブレット端末",
     .acquired = {2019, 3, 31}, .cost = "120000", .base = "120000"},
    // Small amount acquired the day after the period: not exported.
    {.controlNo = "A0505", .account = "170", .method = method::kSmallAmount, .name = "プロジェクター",
     .acquired = {2020, 4, 1}, .cost = "160000", .base = "160000"},
    // Small amount without acquisition date: outside every period, not exported.
    {.controlNo = "A0506", .account = "170", .method = method::kSmallAmount, .name = "ﾊﾝﾃﾞｨｽｷｬﾅｰ",
     .cost = "85000", .base = "85000", .ordinary = "85000"},

    // Lease, five years, no residual value guarantee, acquired on the first day of 令和.
    {.controlNo = "A0601", .account = "168", .method = method::kLease, .name = "複合機（ｺﾋﾟｰ機）",
     .acquired = {2019, 5, 1}, .life = 5, .cost = "3000000", .base = "3000000", .firstMonth = 2,
     .ordinary = "550000", .endBalance = "2450000"},
    // Lease with a residual value guarantee of 600,000; the same control number as the row
    // above, so the register number decides their order.
    {.controlNo = "A0601", .account = "168", .method = method::kLease, .name = "社用車ﾘｰｽ（ﾊｲﾌﾞﾘｯﾄﾞ車）",
     .acquired = {2018, 10, 1}, .life = 4, .cost = "4800000", .base = "4800000", .ordinary = "1050000",
     .endBalance = "3225000", .residualGuarantee = "600000"},

    // Land: method 0, not depreciated, belongs to no schedule.
    {.controlNo = "A0901", .account = "167", .method = method::kNotDepreciated, .name = "本社敷地",
     .acquired = {1985, 4, 1}, .cost = "80000000", .endBalance = "80000000"},
    // Works of art: method 7, belongs to no schedule.
    {.controlNo = "A0902", .account = "166", .method = method::kOther, .name = "美術品（絵画）",
     .acquired = {2015, 6, 1}, .cost = "1500000", .endBalance = "1500000"},
};
// clang-format on

constexpr DemoRight kMinatoRights[] = {{12, ""}};

// ---------------------------------------------------------------------------------------
// 0002 医療法人社団さくら会: medical corporation with three facilities, period 2006-10-01
// to 2007-09-30 (the old and new depreciation methods meet on 2007-04-01 inside it).
// Month numbers: October 1 ... September 12.
// ---------------------------------------------------------------------------------------

constexpr DemoAccount kSakuraAccounts[] = {
    {"162", "建物附属設備"},     {"165", "車両運搬具"},   {"166", "医療用器械備品"}, {"168", "リース資産"},
    {"170", "少額減価償却資産"}, {"172", "一括償却資産"}, {"181", "繰延資産"},
};

constexpr DemoBranch kSakuraBranches[] = {
    {"00", "本部", 0, 120},
    {"01", "さくら診療所", 1, 2400},
    {"02", "さくら訪問看護ステーション", 2, 860},
};

// clang-format off
constexpr DemoAsset kSakuraAssets[] = {
    // Straight-line, old method: acquired on the last day before 2007-04-01.
    {.controlNo = "B0101", .account = "166", .method = method::kStraightLine, .name = "エックス線撮影装置",
     .acquired = {2007, 3, 31}, .life = 6, .cost = "12000000", .base = "12000000", .rate = "0.166",
     .firstMonth = 6, .ordinary = "1045800", .endBalance = "10954200"},
    // Straight-line, new method: acquired on 2007-04-01 itself; six months used.
    {.controlNo = "B0102", .account = "166", .method = method::kStraightLine, .name = "電子カルテシステム",
     .acquired = {2007, 4, 1}, .life = 5, .cost = "6000000", .base = "6000000", .rate = "0.200", .firstMonth = 7,
     .ordinary = "600000", .endBalance = "5400000"},
    // Straight-line, old method at five percent of the cost, no depreciation: the period
    // began before 2007-04-01, so the row is never "at five percent".
    {.controlNo = "B0103", .account = "162", .method = method::kStraightLine, .name = "院内電気設備",
     .acquired = {1990, 5, 1}, .life = 15, .cost = "1000000", .base = "1000000", .rate = "0.066",
     .endBalance = "50000"},
    // Declining balance, new method, 250 % table by the acquisition date; five months used.
    {.controlNo = "B0201", .account = "165", .method = method::kDecliningBalance, .name = "訪問診療用軽自動車",
     .acquired = {2007, 5, 15}, .life = 4, .cost = "1500000", .base = "1500000", .rate = "0.625",
     .firstMonth = 8, .ordinary = "390625", .endBalance = "1109375"},
    // Declining balance, old method, ordinary.
    {.controlNo = "B0202", .account = "166", .method = method::kDecliningBalance, .name = "超音波診断装置",
     .acquired = {2006, 12, 1}, .life = 6, .cost = "4000000", .base = "4000000", .rate = "0.319",
     .firstMonth = 3, .ordinary = "1063333", .endBalance = "2936667"},
    // Equal instalments, acquired on the period's first day.
    {.controlNo = "B0301", .account = "181", .method = method::kEqualInstalments, .name = "診療所賃借権利金",
     .acquired = {2006, 10, 1}, .life = 5, .cost = "900000", .base = "900000", .ordinary = "180000",
     .endBalance = "720000"},
    // Lump-sum total 100,000: the third (33,333.33) is rounded up to 33,334 by the
    // rounding setting 2.
    {.controlNo = "B0401", .account = "172", .method = method::kLumpSum, .name = "平成18年度取得分",
     .acquired = {2006, 12, 20}, .cost = "100000", .base = "100000", .ordinary = "33333", .endBalance = "66667"},
    // Small amount acquired on the period's first day.
    {.controlNo = "B0501", .account = "170", .method = method::kSmallAmount, .name = "車椅子",
     .acquired = {2006, 10, 1}, .cost = "98000", .base = "98000", .ordinary = "98000"},
    // Small amount acquired on the period's last day.
    {.controlNo = "B0502", .account = "170", .method = method::kSmallAmount, .name = "血圧計",
     .acquired = {2007, 9, 30}, .cost = "45000", .base = "45000", .firstMonth = 12, .ordinary = "45000"},
    // Lease, six years, from 2007-04-01.
    {.controlNo = "B0601", .account = "168", .method = method::kLease, .name = "ＣＴスキャナー",
     .acquired = {2007, 4, 1}, .life = 6, .cost = "36000000", .base = "36000000", .firstMonth = 7,
     .ordinary = "3000000", .endBalance = "33000000"},
};
// clang-format on

// Licensed for one facility of three: the data right holds, the rights on all facilities do not.
constexpr DemoRight kSakuraRights[] = {{12, "01"}};

// ---------------------------------------------------------------------------------------
// 0003 株式会社ｱｵﾊﾞ運輸: corporation in its first, six-month period 2020-10-01 to
// 2021-03-31. Only lease assets can be exported.
// ---------------------------------------------------------------------------------------

// No row for the vans' account "165".
constexpr DemoAccount kAobaAccounts[] = {{"168", "ﾘｰｽ資産"}};

// clang-format off
constexpr DemoAsset kAobaAssets[] = {
    // Straight-line asset whose account code "165" has no account row: never exported.
    {.controlNo = "C0101", .account = "165", .method = method::kStraightLine, .name = "営業所用ﾊﾞﾝ",
     .acquired = {2020, 11, 1}, .life = 4, .cost = "1800000", .base = "1800000", .rate = "0.250",
     .firstMonth = 2, .lastMonth = 6, .ordinary = "187500", .endBalance = "1612500"},
    // Lease with a half-width name, the whole six-month period used.
    {.controlNo = "C0601", .account = "168", .method = method::kLease, .name = "ﾄﾗｯｸ(4t)ﾘｰｽ",
     .acquired = {2020, 10, 1}, .life = 5, .cost = "9000000", .base = "9000000", .lastMonth = 6,
     .ordinary = "900000", .endBalance = "8100000"},
    // Lease with a residual value guarantee, three months used.
    {.controlNo = "C0602", .account = "168", .method = method::kLease, .name = "ﾃﾞｼﾞﾀﾙﾀｺｸﾞﾗﾌ",
     .acquired = {2021, 1, 15}, .life = 5, .cost = "600000", .base = "600000", .firstMonth = 4, .lastMonth = 6,
     .ordinary = "27000", .endBalance = "573000", .residualGuarantee = "60000"},
};
// clang-format on

// ---------------------------------------------------------------------------------------
// 0004 合同会社みどり企画: corporation without any fixed asset.
// ---------------------------------------------------------------------------------------

constexpr DemoAccount kMidoriAccounts[] = {{"166", "工具器具及び備品"}};
constexpr DemoRight kMidoriRights[] = {{12, ""}};

// ---------------------------------------------------------------------------------------
// 0005 山田商店: individual data (the wizard lists corporations and medical corporations only).
// ---------------------------------------------------------------------------------------

constexpr DemoAccount kYamadaAccounts[] = {{"162", "建物附属設備"}, {"170", "少額減価償却資産"}};

// clang-format off
constexpr DemoAsset kYamadaAssets[] = {
    // Straight-line, new method, ten months used (calendar-year period).
    {.controlNo = "E0101", .account = "162", .method = method::kStraightLine, .name = "店舗内装工事",
     .acquired = {2023, 3, 1}, .life = 15, .cost = "3000000", .base = "3000000", .rate = "0.067",
     .firstMonth = 3, .ordinary = "167500", .endBalance = "2832500"},
    // Small amount inside the period.
    {.controlNo = "E0501", .account = "170", .method = method::kSmallAmount, .name = "事務用パソコン",
     .acquired = {2023, 6, 15}, .cost = "250000", .base = "250000", .firstMonth = 6, .ordinary = "250000"},
};
// clang-format on

// ---------------------------------------------------------------------------------------
// 0006 株式会社ひかり工業: data of the old layout (without the later columns), data
// version 11.0.0 (the wizard needs 15).
// ---------------------------------------------------------------------------------------

constexpr DemoAccount kHikariAccounts[] = {{"165", "車両運搬具"}, {"166", "工具器具及び備品"}};

// clang-format off
constexpr DemoAsset kHikariAssets[] = {
    // Straight-line, new method, eleven months used.
    {.controlNo = "F0101", .account = "166", .method = method::kStraightLine, .name = "倉庫用スチール棚",
     .acquired = {2011, 5, 10}, .life = 15, .cost = "900000", .base = "900000", .rate = "0.067", .firstMonth = 2,
     .ordinary = "55275", .endBalance = "844725"},
    // Declining balance, 250 % table by the acquisition date; the layout has no
    // transitional columns.
    {.controlNo = "F0201", .account = "165", .method = method::kDecliningBalance, .name = "フォークリフト",
     .acquired = {2009, 4, 1}, .life = 4, .cost = "2400000", .base = "337500", .rate = "0.625",
     .ordinary = "210937", .endBalance = "126563"},
};
// clang-format on

// ---------------------------------------------------------------------------------------
// 0007 株式会社はやて商会: corporation whose register holds an asset without acquisition
// date between two good ones: its export stops.
// ---------------------------------------------------------------------------------------

constexpr DemoAccount kHayateAccounts[] = {{"165", "車両運搬具"}, {"166", "工具器具及び備品"}, {"171", "ソフトウェア"}};

// clang-format off
constexpr DemoAsset kHayateAssets[] = {
    // Straight-line, new method, nine months used.
    {.controlNo = "G0101", .account = "171", .method = method::kStraightLine, .name = "受発注システム",
     .acquired = {2024, 7, 1}, .life = 5, .cost = "1000000", .base = "1000000", .rate = "0.200", .firstMonth = 4,
     .ordinary = "150000", .endBalance = "850000"},
    // Straight-line without acquisition date: the export stops with "取得年月が設定されていません。".
    {.controlNo = "G0102", .account = "166", .method = method::kStraightLine, .name = "展示用什器", .life = 5,
     .cost = "500000", .base = "500000", .rate = "0.200", .ordinary = "100000", .endBalance = "300000"},
    // Declining balance, new method, 200 % table.
    {.controlNo = "G0201", .account = "165", .method = method::kDecliningBalance, .name = "配送用車両",
     .acquired = {2022, 4, 1}, .life = 4, .cost = "2400000", .base = "600000", .rate = "0.500",
     .ordinary = "300000", .endBalance = "300000"},
};
// clang-format on

constexpr DemoRight kHayateRights[] = {{12, ""}};

// ---------------------------------------------------------------------------------------
// The companies, in data list order (0001 ...).
// ---------------------------------------------------------------------------------------

// clang-format off
constexpr DemoCompany kCompanies[] = {
    {.summary = "corporation, period across the era change (2019-05-01); all six methods, old and new method, "
                "250 % and 200 % tables, revised cases, lease, small amounts inside and outside the period, "
                "lump-sum, methods 0 and 7",
     .listName = "みなと精機　令和元年度", .code = "MINATO", .name = "株式会社みなと精機", .kana = "ｶﾌﾞｼｷｶﾞｲｼｬﾐﾅﾄｾｲｷ",
     .dataType = datatype::kCorporation, .codeType = 1, .term = 35, .periodStart = {2019, 4, 1},
     .periodEnd = {2020, 3, 31}, .previousPeriodStart = {2018, 4, 1}, .rounding = 1, .inCharge = 10,
     .layout = DataLayout::Current, .journalCount = 1520, .accounts = kMinatoAccounts, .branches = {},
     .rights = kMinatoRights, .assets = kMinatoAssets, .dataPassword = ""},
    {.summary = "medical corporation with three facilities, period across 2007-04-01 (old and new method); "
                "lump-sum third rounded up",
     .listName = "さくら会　平成18年度", .code = "SAKURA", .name = "医療法人社団さくら会",
     .kana = "ｲﾘｮｳﾎｳｼﾞﾝｼｬﾀﾞﾝｻｸﾗｶｲ", .dataType = datatype::kMedicalCorporation, .codeType = 1, .term = 15,
     .periodStart = {2006, 10, 1}, .periodEnd = {2007, 9, 30}, .previousPeriodStart = {2005, 10, 1}, .rounding = 2,
     .inCharge = 12, .layout = DataLayout::Current, .journalCount = 0, .accounts = kSakuraAccounts,
     .branches = kSakuraBranches, .rights = kSakuraRights, .assets = kSakuraAssets, .dataPassword = ""},
    {.summary = "corporation in a six-month first period, with the data password Aoba2020; lease assets only, "
                "and an asset whose account code has no account row",
     .listName = "ｱｵﾊﾞ運輸　第1期", .code = "AOBA", .name = "株式会社ｱｵﾊﾞ運輸", .kana = "ｶﾌﾞｼｷｶﾞｲｼｬｱｵﾊﾞｳﾝﾕ",
     .dataType = datatype::kCorporation, .codeType = 1, .term = 1, .periodStart = {2020, 10, 1},
     .periodEnd = {2021, 3, 31}, .previousPeriodStart = {}, .rounding = 0, .inCharge = 10,
     .layout = DataLayout::Current, .journalCount = 85, .accounts = kAobaAccounts, .branches = {},
     .rights = {}, .assets = kAobaAssets, .dataPassword = "Aoba2020"},
    {.summary = "corporation without fixed assets",
     .listName = "みどり企画　令和5年度", .code = "MIDORI", .name = "合同会社みどり企画", .kana = "ｺﾞｳﾄﾞｳｶﾞｲｼｬﾐﾄﾞﾘｷｶｸ",
     .dataType = datatype::kCorporation, .codeType = 1, .term = 6, .periodStart = {2023, 4, 1},
     .periodEnd = {2024, 3, 31}, .previousPeriodStart = {2022, 4, 1}, .rounding = 1, .inCharge = 12,
     .layout = DataLayout::Current, .journalCount = 410, .accounts = kMidoriAccounts, .branches = {},
     .rights = kMidoriRights, .assets = {}, .dataPassword = ""},
    {.summary = "individual data (not listed by the wizard)",
     .listName = "山田商店　令和5年分", .code = "YAMADA", .name = "山田商店", .kana = "ﾔﾏﾀﾞｼｮｳﾃﾝ",
     .dataType = datatype::kIndividual, .codeType = 1, .term = 12, .periodStart = {2023, 1, 1},
     .periodEnd = {2023, 12, 31}, .previousPeriodStart = {2022, 1, 1}, .rounding = 0, .inCharge = 10,
     .layout = DataLayout::Current, .journalCount = 630, .accounts = kYamadaAccounts, .branches = {},
     .rights = {}, .assets = kYamadaAssets, .dataPassword = ""},
    {.summary = "old data layout without the later columns, data version 11.0.0 (not listed by the wizard)",
     .listName = "ひかり工業　平成23年度", .code = "HIKARI", .name = "株式会社ひかり工業",
     .kana = "ｶﾌﾞｼｷｶﾞｲｼｬﾋｶﾘｺｳｷﾞｮｳ", .dataType = datatype::kCorporation, .codeType = 1, .term = 20,
     .periodStart = {2011, 4, 1}, .periodEnd = {2012, 3, 31}, .previousPeriodStart = {2010, 4, 1}, .rounding = 1,
     .inCharge = 10, .layout = DataLayout::Old, .journalCount = 980, .accounts = kHikariAccounts, .branches = {},
     .rights = {}, .assets = kHikariAssets, .dataPassword = ""},
    {.summary = "corporation with an asset without acquisition date (the export stops)",
     .listName = "はやて商会　令和6年度", .code = "HAYATE", .name = "株式会社はやて商会", .kana = "ｶﾌﾞｼｷｶﾞｲｼｬﾊﾔﾃｼｮｳｶｲ",
     .dataType = datatype::kCorporation, .codeType = 1, .term = 3, .periodStart = {2024, 4, 1},
     .periodEnd = {2025, 3, 31}, .previousPeriodStart = {2023, 4, 1}, .rounding = 1, .inCharge = 12,
     .layout = DataLayout::Current, .journalCount = 240, .accounts = kHayateAccounts, .branches = {},
     .rights = kHayateRights, .assets = kHayateAssets, .dataPassword = ""},
};
// clang-format on

} // namespace

std::span<const ProfileEntry> appInfoEntries() {
    return kAppInfo;
}

std::span<const ProfileEntry> registryEntries() {
    return kRegistry;
}

DataVersion versionOf(DataLayout layout) {
    // The current version's display name is the Type of the registry entry of the
    // product with the same major and minor version.
    return layout == DataLayout::Current ? DataVersion{15, 2, 0, "23版"} : DataVersion{11, 0, 0, "11.0"};
}

std::span<const DemoOperator> operators() {
    return kOperators;
}

std::span<const DemoCompany> companies() {
    return kCompanies;
}

OfficeInfo office() {
    return {"みらい会計事務所", "東京都千代田区（デモ用の架空の住所）", "03-0000-0000"};
}

std::span<const DemoAccount> systemAccounts(int dataType, int codeType) {
    if (dataType == datatype::kIndividual) {
        return kIndividualSystemAccounts;
    }
    if (dataType == datatype::kMedicalCorporation && codeType == 1) {
        return kMedicalSystemAccounts;
    }
    return kCorporationSystemAccounts;
}

int dataListRec(const DemoCompany& company) {
    return static_cast<int>(std::distance(std::begin(kCompanies), &company)) + 1;
}

std::string folderName(int dataListRec) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d", dataListRec);
    return buffer;
}

} // namespace zeruba::tools::demo
