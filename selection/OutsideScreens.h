#pragma once

// Screens of the framework's other modules that are registered by process name but
// are not part of this program: the data communication screens, the web meeting
// settings and the web menu. Launching one shows, under the screen's caption, that
// it is not part of this program, and returns -1 (nothing was run).

#include "selection/ISyoriKidou.h"
#include "selection/TBSDI.h"

namespace zeruba::selection {

// %s: the screen's caption.
constexpr const char* kNotInThisProgramMessage = "「%s」はこのプログラムには含まれていません。";

class TOutsideScreen : public TBSDI, public ISyoriKidou {
public:
    std::int32_t Execute(bool modal) override;
    // The parameters are not used: the screen runs nothing.
    void SetParams(const ParamList& params) override;

protected:
    explicit TOutsideScreen(const char* caption);
};

class TfmDataTusin final : public TOutsideScreen {
public:
    TfmDataTusin() : TOutsideScreen("データ通信") {}
};

class TfrmTusinSettei final : public TOutsideScreen {
public:
    TfrmTusinSettei() : TOutsideScreen("通信設定") {}
};

class TMeetingToolSettingBox final : public TOutsideScreen {
public:
    TMeetingToolSettingBox() : TOutsideScreen("Web会議設定") {}
};

class TfmWebMenuL final : public TOutsideScreen {
public:
    TfmWebMenuL() : TOutsideScreen("ログインユーザー") {}
};

} // namespace zeruba::selection
