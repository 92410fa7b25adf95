/*
 * Sets up the data list tests on a fresh system database and offers helpers that write rows
 * straight into its tables. SetUp connects the module, reads the system database version, attaches
 * the fixture's own handle and points the data folder into the temp directory. The put helpers
 * insert into the list tables through one column list and one binding function, so every table
 * gets the same columns. count and value read single results back through the same handle, which
 * works only between SetUp and TearDown.
 */
#include "DataListFixture.h"

#include "config/SystemDef.h"
#include "fb/Date.h"

namespace zeruba::selection::test {

void DataListFixture::SetUp() {
    DbFixture::SetUp();
    config::AppInfo.ZaimuDataListCnt = 120;
    // The fixture's own handle is attached only after the module has connected and read the system
    // database version.
    ASSERT_TRUE(m_dm->fnAccDefConnected("", true));
    m_dm->GetSystemDbVersion();
    m_db = attach(systemDbFile());
    // The data folder of the installation, whose numbered folders hold the working
    // copies of shared data (the system database stays attached where it is).
    config::SystemDef.DataDir = m_temp.path() + "/data";
}

void DataListFixture::TearDown() {
    // The handle is released before the base fixture's teardown runs.
    m_db.reset();
    DbFixture::TearDown();
}

fb::Database& DataListFixture::db() const {
    return *m_db;
}

namespace {

void bindRow(fb::Command& c, const RowSpec& row) {
    c.setInt("REC", row.rec);
    // Every row gets group 10000, the same group putServerChild writes.
    c.setInt("GROUPID", 10000);
    c.setString("ENTTEXT", row.name);
    c.setString("SHOUGOU", row.company);
    c.setString("PASNAME", row.folder);
    c.setInt("NETDRIVE", row.netDrive);
    c.setInt("DATATYPE", row.dataType);
    c.setInt("CODETYPE", row.codeType);
    c.setInt("NENDO", row.nendo);
    // A zero startYear binds an empty date to both KISHU and KIMATU. For example, 2023 gives KISHU
    // 2023-04-01 and KIMATU 2024-03-31.
    c.setDate("KISHU", row.startYear == 0 ? fb::Date() : fb::Date::fromYmd(row.startYear, 4, 1));
    c.setDate("KIMATU", row.startYear == 0 ? fb::Date() : fb::Date::fromYmd(row.startYear + 1, 3, 31));
    c.setInt("VER_MAJOR", row.verMajor);
    c.setInt("VER_MINOR1", row.verMinor1);
    c.setString("DATACODE", row.code);
    c.setInt("GASSAN", row.gassan);
    c.setInt("TANTOU", row.tantou);
    c.setInt("KYOYULOCK", row.kyoyuLock);
    c.setInt("CLOUD", row.cloud);
    c.setInt("READ_ONLY", row.readOnly);
}

// kColumns and kValues must keep the same order and count. bindRow sets every parameter named in
// kValues, and the callers add PLACE or ROWNO in front.
constexpr const char* kColumns = "REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
                                 "VER_MAJOR,VER_MINOR1,DATACODE,GASSAN,TANTOU,KYOYULOCK,CLOUD,READ_ONLY";
constexpr const char* kValues = ":REC,:GROUPID,:ENTTEXT,:SHOUGOU,:PASNAME,:NETDRIVE,:DATATYPE,:CODETYPE,:NENDO,:KISHU,"
                                ":KIMATU,:VER_MAJOR,:VER_MINOR1,:DATACODE,:GASSAN,:TANTOU,:KYOYULOCK,:CLOUD,:READ_ONLY";

} // namespace

void DataListFixture::putRow(const RowSpec& row, int place) {
    // A place above 0 writes to DATALIST_EX, tagged with the place; 0 or a negative place writes
    // to DATALIST.
    if (place > 0) {
        db::test::execSql(
            db(), std::string("INSERT INTO DATALIST_EX(DATAPLACEREC,") + kColumns + ") VALUES(:PLACE," + kValues + ")",
            [&](fb::Command& c) {
                c.setInt("PLACE", place);
                bindRow(c, row);
            });
        return;
    }
    db::test::execSql(db(), std::string("INSERT INTO DATALIST(") + kColumns + ") VALUES(" + kValues + ")",
                      [&](fb::Command& c) { bindRow(c, row); });
}

void DataListFixture::putChild(const RowSpec& row) {
    db::test::execSql(db(),
                      std::string("INSERT INTO CHILD_DATALIST(ROWNO,") + kColumns + ") VALUES(:ROWNO," + kValues + ")",
                      [&](fb::Command& c) {
                          c.setInt("ROWNO", row.rowNo);
                          bindRow(c, row);
                      });
}

void DataListFixture::putFreeRows(const std::string& folder, int count, int place) {
    if (place > 0) {
        // UPDATE OR INSERT lets the same place be registered again with a new path, without a
        // duplicate-key failure.
        db::test::execSql(db(),
                          "UPDATE OR INSERT INTO DATAPLACEMAN(REC,ORDERKBN,NAME,PATH) VALUES(:REC,:REC,'p',:PATH)",
                          [&](fb::Command& c) {
                              c.setInt("REC", place);
                              c.setString("PATH", folder);
                          });
    }
    // The procedure returns its rows: it runs as a select, read to its end.
    const std::string rows = db::test::queryText(db(),
                                                 "SELECT COUNT(*) FROM SP_DATALIST_INSERT(" + std::to_string(place) +
                                                     ", :PATH, " + std::to_string(count) + ")",
                                                 {{"PATH", folder}});
    // Counting the procedure's rows both runs it to its end and checks that it made exactly the
    // requested number of rows.
    ASSERT_EQ(rows, std::to_string(count));
}

void DataListFixture::putServerChild(const std::string& driveLetter, int rec, int rowNo, const std::string& folder) {
    db::test::execSql(db(),
                      "INSERT INTO CHILD_SERVERDATALIST(GROUPID,DRIVELETTER,REC,ROWNO,PASNAME) "
                      "VALUES(10000,:DRIVELETTER,:REC,:ROWNO,:PASNAME)",
                      [&](fb::Command& c) {
                          c.setString("DRIVELETTER", driveLetter);
                          c.setInt("REC", rec);
                          c.setInt("ROWNO", rowNo);
                          c.setString("PASNAME", folder);
                      });
}

int DataListFixture::count(const std::string& sql) const {
    // stoi throws when the query's text is not a number, for example when it returns no row.
    return std::stoi(db::test::queryText(db(), sql));
}

std::string DataListFixture::value(const std::string& sql, const db::test::SqlParams& params) const {
    return db::test::queryText(db(), sql, params);
}

std::unique_ptr<TDataSentakuListCtl> DataListFixture::makeCtl(int place) {
    auto ctl = std::make_unique<TDataSentakuListCtl>(*m_dm);
    // The place is set before the control is handed out, so the test starts from that place.
    ctl->SetDataPlace(place);
    return ctl;
}

// The record numbers keep the rows' order, so tests can compare the order as well as the contents.
std::vector<int> DataListFixture::recsOf(const TDataSentakuRecArray& rows) {
    std::vector<int> recs;
    for (const TDataSentakuRec& row : rows) {
        recs.push_back(row.REC);
    }
    return recs;
}

} // namespace zeruba::selection::test
