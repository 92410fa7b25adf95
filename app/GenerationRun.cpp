/*
 * Builds the export file for GenerationRun: it checks the target, counts the register rows for the
 * progress total, and hooks the profile's per-asset callback so that each row read advances the
 * progress. It then builds the system, basic and data nodes into a spooled document and saves it.
 * The export's own errors become result codes with a message; every other exception leaves
 * RunExport.
 */
#include "app/GenerationRun.h"

#include "db/TDM.h"
#include "export/DataExportError.h"
#include "export/HojinZeiGenkaDataExport.h"
#include "export/OutputFile.h"
#include "export/XmlSaveDoc.h"
#include "fb/DbError.h"
#include "fb/TransactionScope.h"
#include "platform/Interaction.h"

#include <stdexcept>
#include <utility>

namespace zeruba::app {

// Example: (5, 20) gives the label plus " (5 / 20 件)", while (5, 0) gives " (5 件)". A total of 0
// means no rows, or a register that could not be counted.
std::string ProgressText(std::size_t rowsRead, std::size_t rowsTotal) {
    std::string text = std::string(kRunInfoLabel) + " (" + std::to_string(rowsRead);
    if (rowsTotal > 0) {
        text += " / " + std::to_string(rowsTotal);
    }
    return text + " 件)";
}

GenerationRun::GenerationRun(exporting::THojinZeiGenkaDataExport& profile, std::string outputPath,
                             std::vector<std::string> installationFolders)
    : m_profile(profile), m_outputPath(std::move(outputPath)), m_installationFolders(std::move(installationFolders)) {}

std::size_t GenerationRun::countRegisterRows() const {
    // Without an attached data database there is no total, so the progress line shows only the
    // rows read.
    if (db::DM == nullptr || !db::DM->IBDatabaseDAT.isAttached()) {
        return 0;
    }
    // Only for the progress line: a register that cannot be counted shows the rows read.
    try {
        fb::TransactionScope scope(db::DM->IBTransactionDAT);
        fb::Query& q = db::DM->IBQACC1;
        q.clear();
        q.add("SELECT COUNT(*) AS CNT FROM KS_SISAN");
        q.open();
        // An empty result counts as 0, and a non-positive count is returned as 0.
        const std::int64_t n = q.atEnd() ? 0 : q.field("CNT").asInt64();
        q.close();
        scope.commit();
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    } catch (const fb::DbError&) {
        return 0;
    }
}

int GenerationRun::RunExport() {
    // The output check runs before the database or the file is touched.
    if (const std::string problem = exporting::OutputFileProblem(m_outputPath, m_installationFolders);
        !problem.empty()) {
        throw std::runtime_error(problem);
    }
    m_rowsRead = 0;
    m_rowsTotal = countRegisterRows();
    if (OnProgress) {
        OnProgress(0, m_rowsTotal, false);
    }
    // The counting callback replaces the profile's own, which is kept in previous. Restore hands
    // it back when RunExport leaves by return or by exception, so the profile never keeps a
    // callback that points at this finished run.
    auto previous = std::exchange(m_profile.OnAssetRead, [this] {
        ++m_rowsRead;
        if (OnProgress) {
            OnProgress(m_rowsRead, m_rowsTotal, false);
        }
    });
    struct Restore {
        exporting::THojinZeiGenkaDataExport& profile;
        std::function<void()>& previous;
        ~Restore() { profile.OnAssetRead = std::move(previous); }
    } restore{m_profile, previous};

    exporting::TXmlSaveDoc doc("1.0", "Shift_JIS", "");
    try {
        // Spooling starts before the nodes are added. The final progress call comes before
        // SaveToFile, so if OnProgress throws there, the save is skipped.
        doc.SpoolTo(m_outputPath);
        m_profile.SetSystemNode(doc);
        m_profile.SetBasicNode(doc);
        m_profile.SetDataNode(doc);
        if (OnProgress) {
            OnProgress(m_rowsRead, m_rowsTotal, true);
        }
        doc.SaveToFile(m_outputPath);
    } catch (const exporting::EDataExportError& e) {
        if (OnExportStopped) {
            OnExportStopped();
        }
        const std::string text = std::string(e.what()) + "\r" + e.Detail() + "\r";
        // Information codes return 3 after an info box; any other export error code returns 4
        // after an error box.
        if (exporting::isInformationCode(e.ErrorCode())) {
            platform::showInfo(text);
            return kRunInformationStop;
        }
        platform::showError(text);
        return kRunFailed;
    }
    return kRunWritten;
}

} // namespace zeruba::app
