#pragma once

// Opening the data the user chooses on the wizard's data page: the data selection screen
// is launched, the chosen data set attached and its basic information read, shared data
// taken out, and the data checked before this operator may use it with this program
// (data version, data password, right on the data, rights on all its branches). Each
// refusal asks whether to choose other data; a refused data set is released before the
// answer is acted on. Also the release of the data when the main window closes.
//
// A plain class: the main window owns one and connects its screens through the seams
// below; tests drive it with the scripted interaction and a played selection screen.

#include <functional>
#include <string>
#include <vector>

namespace zeruba::app {

// The progress dialog over the main window (no cancel button).
struct TProgressText {
    std::string caption;
    std::string info;
    std::string animationFile;
};

// The question closing every confirmation box of the opening.
constexpr const char* kChooseAgainQuestion = "データ選択画面を開き、別のデータを選択しますか？";
constexpr const char* kConnectFailedLine = "データの接続に失敗しました。";
constexpr const char* kConnectingCaption = "接続中";
constexpr const char* kConnectingInfo = "会計データに接続中です…";
// The cloud share send before the data is released at the close.
constexpr const char* kAppCloseReason = "APP_CLOSE";

class TDataOpening {
public:
    // dataOpen: the main window's data-open flag (the data database is attached to the
    // chosen data by the window), set and cleared here.
    explicit TDataOpening(bool& dataOpen);

    // The export profile's minimum data version, and the parameter text with which the
    // data selection screen is launched.
    std::string MinDataVersion;
    std::string SelectionParams;
    // The animation of the progress dialog (the program folder's "progress.avi").
    std::string AnimationFile;

    // The folder of the last data set that went through the checks; empty at start.
    std::string LastDataPath;
    // A data set has been taken out at least once in this run; never reset.
    bool DataOpenedOnce = false;

    // Launches the data selection screen (through selection::SyoriKidou), attaches the
    // chosen data set with its checks and returns true when a data set is attached, its
    // information is in db::AccInf, DataPath names it and all checks passed. Raises what
    // the branch count raises (after its report), with the progress dialog hidden.
    // launch false: the first choice is the data of DataPath as it stands, without the
    // screen; a later choice counts as cancelled.
    bool OpenSelectedData(int processKind, bool launch);

    // The release of the data when the main window closes: cloud share send, the data
    // attached again if needed and released (marked free, its data list row refreshed),
    // the flag cleared, and the shared data stored back when the send went on.
    void ReleaseOnClose();

    // The shared-data steps of the main window (take-out before the data is used: 1 may
    // be used; store-back after it was used; the cloud share gate: 1 go on). Unset, the
    // data is treated as not shared: the steps only detach the data database and clear
    // the flag, and the gate goes on.
    std::function<int()> TakeOutSharedData;
    std::function<int()> StoreBackSharedData;
    std::function<int(bool send, const std::string& reason)> CloudShareGate;
    // The progress dialog; unset: none is shown.
    std::function<void(const TProgressText&)> ShowProgress;
    std::function<void()> HideProgress;

private:
    enum class Choice { Chosen, TakenOut, Leave };
    // One pass of the choice loop: launch, first attachment, take-out.
    Choice choose(bool launch, bool& result, bool& firstChoice);
    // The opening under the progress dialog; false when the cycle ends without the data.
    bool openWithChecks(bool& result, bool& leave);
    int takeOut();
    int storeBack();
    // Detaches the data database without marking it, clears the flag.
    void detachData();
    // Releases the data (marked free) and clears the flag.
    void releaseData();
    // The confirmation box: lines, then the retry question; true for OK.
    static bool askChooseAgain(const std::vector<std::string>& lines);

    bool& m_dataOpen;
};

} // namespace zeruba::app
