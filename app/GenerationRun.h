#pragma once

// The export of the wizard's last page: header, basic part and depreciation schedules
// into one document that is spooled to the temporary file beside the intermediate file
// while it is built and put in place only by the save. Plain logic; the main window
// shows the progress dialog around it and keeps it painting through OnProgress.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zeruba::exporting {
class THojinZeiGenkaDataExport;
}

namespace zeruba::app {

// Results of RunExport.
inline constexpr int kRunWritten = 1;
inline constexpr int kRunInformationStop = 3;
inline constexpr int kRunFailed = 4;

inline constexpr const char* kRunCaption = "連動データの作成中";
inline constexpr const char* kRunInfoLabel = "連動データの作成中です…";
inline constexpr const char* kRunWrittenMessage = "中間ファイルが作成されました。\r";
inline constexpr const char* kRunFailedMessage = "中間ファイルの作成に失敗しました。\r";

// The progress line: "連動データの作成中です… (n / total 件)"; without a total only n.
std::string ProgressText(std::size_t rowsRead, std::size_t rowsTotal);

class GenerationRun {
public:
    // outputPath: the file to write (absolute, or against the current folder);
    // installationFolders: the folders no intermediate file may go into.
    GenerationRun(exporting::THojinZeiGenkaDataExport& profile, std::string outputPath,
                  std::vector<std::string> installationFolders);

    // Told before the schedules are read (0 rows), after each asset row and, with last
    // set, once all schedules are built: the rows read and the rows of the register. It
    // may throw to stop the run (the error passes out of RunExport like any other).
    std::function<void(std::size_t rowsRead, std::size_t rowsTotal, bool last)> OnProgress;
    // Told when the export stopped with its own error, before its message is shown (the
    // progress animation stops then).
    std::function<void()> OnExportStopped;

    // Writes the file: 1 written; 3 stopped with an information message (export error
    // 16 or 6: nothing to write); 4 failed with an error message (any other export
    // error). The messages go through the installed interaction. A target the output
    // check refuses, a file that cannot be written and every other error are raised
    // (std::runtime_error with the message); an existing file is then unchanged.
    int RunExport();

    std::size_t rowsRead() const { return m_rowsRead; }
    std::size_t rowsTotal() const { return m_rowsTotal; }

private:
    std::size_t countRegisterRows() const;

    exporting::THojinZeiGenkaDataExport& m_profile;
    std::string m_outputPath;
    std::vector<std::string> m_installationFolders;
    std::size_t m_rowsRead = 0;
    std::size_t m_rowsTotal = 0;
};

} // namespace zeruba::app
