#pragma once

// The logged-in operator's display and printing preferences (the SYSDEF row), the
// office data of the installation, and the operator's settings keys, as loaded by
// TDM::fnGetSysDef and written back by TDM::fnPutSysDef. The last data folder and the
// option bit sets go to config::SystemDef (DataPath, Reserve2, Reserve4 and its bits).

#include "db/RegValue.h"

#include <string>
#include <vector>

namespace zeruba::db {

// One operator settings key as loaded (written back unchanged unless a screen changed it).
struct TSysRegKey {
    std::string Key;
    std::string TypeName;
    TRegValue Value;
};

struct TSysDefRec {
    std::string PrinterName;
    int MFLeft = 0, MFTop = 0, MFWidth = 0, MFHeight = 0, LastMenu = 0;
    std::string FontName;
    int FontSize = 0, FontStyle = 0, FontCharSet = 0, FontHeight = 0;
    int GridResize = 0, ShowHint = 0, GridMaxRow = 0, GridRsiz = 0;
    int ClientColor = 0, ClientColor1 = 0, ClientColor2 = 0, ClientColor3 = 0;
    int ForeColor = 0, BorderColor = 0, ActiveColor = 0, ThruBorderColor = 0;
    int ColHeaderColor = 0, FixedTopColor = 0, RowHeaderColor = 0, FixedLeftColor = 0, TotalColor = 0;
    int NetColor1 = 0, NetColor2 = 0, PLineColor1 = 0, PLineColor2 = 0;
    int PreviewZOOM = 0, PanelColor = 0, PanelBackColor = 0, MenuPrintSw = 0, HojWait = 0;
    int DicSwitch = 0, DicTekAuto = 0, DicTorAuto = 0, DicUsednt = 0, DicType = 0, DicNum1 = 0, DicNum2 = 0;
    int DicSortType = 0;
    int ColHeaderGradColor1 = 0, ColHeaderGradColor2 = 0;
    int ShowDataSentaku = 0;
    std::string ZenkaiDrive;
    int UserPrint = 0, SwkTotal = 0, SwkLine = 0, KingakuPlus = 0, ZeroPrint = 0, SankakuPlus = 0;
    int TEK_AUTOUP = 0, TOR_AUTOUP = 0;
    int Reserve1 = 0, Reserve3 = 0, Reserve5 = 0; // Reserve2 and Reserve4: config::SystemDef
    std::string SSTR;

    // SYSTEMINI row 10: the office's name, address and telephone for printing.
    std::string OfficeName, OfficeAddress, OfficeTel;
    int OfficeReserve1 = 0, OfficeReserve2 = 0, OfficeReserve3 = 0;

    // The data-place setting of the data list (key サーバのデータの場所).
    int ServerDataPlace = 0;

    // The operator-level settings keys in loading order.
    std::vector<TSysRegKey> OperatorKeys;
};

inline TSysDefRec SysDefRec;

} // namespace zeruba::db
