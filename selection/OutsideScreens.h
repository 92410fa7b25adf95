#pragma once

// Screens of the framework's other modules that are registered by process name but
// are not part of this program: the data communication screens, the web meeting
// settings and the web menu. Launching one shows, under the screen's caption, that
// it is not part of this program, and returns -1 (nothing was run).

#include "selection/ISyoriKidou.h"
#include "selection/TBSDI.h"

#include <functional>
#include <string>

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

// The cloud share exchange of a data set with the relay server: the data folder, the
// direction and the two flags of the call; returns the exchange's code, 1 to 9 being
// failures (after the exchange's own message), any other code success.
using TCloudShareExchange = std::function<int(const std::string& dataPath, bool send, int flag1, int flag2)>;

// Codes of the cloud share calls.
constexpr int kCloudShareFirstFailure = 1;
constexpr int kCloudShareLastFailure = 9;
// The code of a call that found no relay server exchange to run.
constexpr int kCloudShareNoExchange = 1;
constexpr const char* kCloudShareNoExchangeMessage =
    "クラウドシェアのデータ通信はこのプログラムには含まれていないため、送受信を行えませんでした。";

class TfmDataTusin final : public TOutsideScreen {
public:
    TfmDataTusin() : TOutsideScreen("データ通信") {}

    // The relay server exchange of the data communication subsystem, installed by the
    // program that has one. TODO: this program carries no relay server connection.
    TCloudShareExchange CloudShareExchange;

    // Receives (sends) the cloud share copy of the data in dataPath. Without an exchange
    // the call says so and fails (kCloudShareNoExchange): data that takes part in cloud
    // sharing is not used or released as if it had been exchanged.
    int CloudShareReceive(const std::string& dataPath, int flag1, int flag2);
    int CloudShareSend(const std::string& dataPath, int flag1, int flag2);

private:
    int exchange(const std::string& dataPath, bool send, int flag1, int flag2);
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
