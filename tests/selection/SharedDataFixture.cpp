/*
 * Builds shared-data test scenarios on top of the data-list fixture. SetUp sets this computer's
 * operator and host in the global SystemDef and gives the data database one company and a version
 * row. It then releases helper attachments so that file can be copied byte for byte into each
 * shared folder. makeSharedDataSet copies the file, writes an aux file that names its own folder,
 * and writes the information file before setState overwrites its state keys; tests also call
 * setState alone to change a set in place. The remaining helpers read back what the code under
 * test wrote.
 */
#include "SharedDataFixture.h"

#include "bench/PageDamage.h"
#include "config/SystemDef.h"
#include "db/DataValidation.h"
#include "tests/support/TestSupport.h"

#include <filesystem>

namespace zeruba::selection::test {

namespace fs = std::filesystem;

void SharedDataFixture::SetUp() {
    DataListFixture::SetUp();
    config::SystemDef.OperatorCode = kOperatorCode;
    config::SystemDef.OperatorName = kOperatorName;
    config::SystemDef.HostName = "127.0.0.1";
    // The company, code M01, fiscal year 7 and its dates match what makeSharedDataSet and
    // putSharedRow write, so rows, files and database agree.
    dat("INSERT INTO ACCDEF1(REC,ENTTEXT,DATATYPE,CODETYPE,SCODE1,SKANA,SHOUGOU,TANTOU,NENDO,KISHU,KIMATU,SITEN,"
        "BUMON,DATALOCK) VALUES(1,:E,1,1,'M01',:K,:S,0,7,'2025-04-01','2026-03-31',0,0,0)",
        {{"E", "湊精機（共有）"}, {"K", "ﾐﾅﾄｾｲｷ"}, {"S", "株式会社みなと精機"}});
    dat("INSERT INTO ACCVERSION(REC,MAJOR,MINOR1,MINOR2) VALUES(1,15,0,0)");
    // The data database is copied as a file: no attachment may stay open on it.
    releaseHelpers();
    // Shared folders live in the temporary folder, so no real server is needed.
    m_shareRoot = m_temp.path() + "/share";
    m_info = std::make_unique<db::TDataInfomation>(*m_dm, m_temp.path() + "/appdata");
}

void SharedDataFixture::TearDown() {
    // The information object is released before the base teardown removes the temporary folders it
    // writes into.
    m_info.reset();
    DataListFixture::TearDown();
}

void SharedDataFixture::makeSharedDataSet(const std::string& folder, const SharedState& state) {
    fs::create_directories(folder);
    fs::copy_file(dataDbFile(), folder + "/vnacc.fdb", fs::copy_options::overwrite_existing);
    zeruba::test::writeFile(folder + "/vnacc.aux", "shared " + folder);
    db::TDataInfomationRec rec;
    rec.DATALISTNAME = state.listName;
    rec.SHOUGOU = "株式会社みなと精機";
    rec.CODE = "M01";
    rec.DATAKBN = 1;
    rec.NENDO = 7;
    rec.KISHU = "2025/04/01";
    rec.KIMATU = "2026/03/31";
    rec.VERSION1[0] = 15;
    rec.GASSANKBN = static_cast<std::uint8_t>(state.gassan);
    // The first write creates the information file; setState then reads it back through fileRecord
    // and rewrites only the status section.
    m_info->WriteIniFile(folder, "", rec);
    setState(folder, state);
}

void SharedDataFixture::setState(const std::string& folder, const SharedState& state) {
    db::TDataInfomationRec rec = fileRecord(folder);
    rec.STATUS = static_cast<std::uint8_t>(state.status);
    // For status 1 the operator fields are emptied. Any other status, such as 10 in the damage
    // tests, writes the other operator's code and name, which the refusal messages then show.
    rec.OPCODE = state.status == 1 ? 0 : kOtherOperatorCode;
    rec.OPERATOR = state.status == 1 ? "" : kOtherOperatorName;
    rec.SHARE_STATUS = static_cast<std::uint8_t>(state.shareStatus);
    rec.SHARE_OPCODE = state.shareOpCode;
    rec.SHARE_OPERATOR = state.shareOperator;
    m_info->WriteIniFile(folder, db::kDataStsSection, rec);
}

void SharedDataFixture::putSharedRow(int rec, const std::string& sharedFolder, int gassan, int kyoyuLock) {
    putRow({.rec = rec,
            .name = "湊精機（共有）",
            .company = "株式会社みなと精機",
            .folder = sharedFolder,
            .netDrive = 1,
            .nendo = 7,
            .startYear = 2025,
            .code = "M01",
            .gassan = gassan,
            .kyoyuLock = kyoyuLock});
}

db::TDataInfomationRec SharedDataFixture::fileRecord(const std::string& folder) const {
    db::TDataInfomationRec rec;
    // The read's result is not checked; the record is returned as the read left it.
    db::ReadDataInfoFile(folder + "/vnacc.ini", rec);
    return rec;
}

std::string SharedDataFixture::workFolder(int rec) const {
    char number[8];
    // "%.4d" pads to four digits, so rec 5 gives DataDir + "/0005". The eight-byte buffer holds up
    // to seven digits and the terminator.
    std::snprintf(number, sizeof number, "%.4d", rec);
    return config::SystemDef.DataDir + "/" + number;
}

int SharedDataFixture::kyoyuLockOf(int rec) const {
    return std::stoi(value("SELECT KYOYULOCK FROM DATALIST WHERE REC=" + std::to_string(rec)));
}

int SharedDataFixture::validate(const std::string& /*host*/, const std::string& folder, bool /*forced*/,
                                bool /*quiet*/) {
    // Host, forced and quiet are ignored; only the data file's validation decides, giving 1 when
    // it passes and 0 otherwise.
    return db::ValidateDatabaseFile(db::TProtocol::Local, "", folder + "/vnacc.fdb").Passed ? 1 : 0;
}

void SharedDataFixture::damageDataFile(const std::string& folder) {
    const std::string file = folder + "/vnacc.fdb";
    // The page overwritten is the one at half the page count: for a 10-page file, page 5.
    bench::damagePage(file, bench::databasePageSize(file), bench::databasePageCount(file) / 2, 20261214);
}

std::vector<std::string> SharedDataFixture::shownTexts() const {
    std::vector<std::string> texts;
    // Requests of other types are skipped; messages with details are flattened to one text by
    // message2Text.
    for (const platform::RecordedRequest& r : m_ui.recorded()) {
        if (r.type == platform::RecordedRequest::Type::Message) {
            texts.push_back(r.message.text);
        } else if (r.type == platform::RecordedRequest::Type::Message2) {
            texts.push_back(platform::message2Text(r.message2));
        }
    }
    return texts;
}

} // namespace zeruba::selection::test
