#pragma once

// The data list tests: a fresh system database (embedded) with the module attached to
// it, rows written straight into the data list tables, and the list control under test.

#include "selection/DataSentakuListCtl.h"
#include "tests/db/DbTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace zeruba::selection::test {

// One row as the tests write it; a zero year means the zero date (a free row).
struct RowSpec {
    int rec = 0;
    int rowNo = 0;
    std::string name{}; // ENTTEXT
    std::string company{};
    std::string folder{}; // PASNAME
    int netDrive = 0;
    int dataType = 1;
    int codeType = 0;
    int nendo = 0;
    int startYear = 0; // KISHU yyyy/04/01, KIMATU (yyyy+1)/03/31
    int verMajor = 15;
    int verMinor1 = 0;
    std::string code{};
    int gassan = 0;
    int tantou = 0;
    int kyoyuLock = 0;
    int cloud = 0;
    int readOnly = 0;
};

class DataListFixture : public db::test::DbFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A row of DATALIST (place 0), of DATALIST_EX (place above 0), of CHILD_DATALIST.
    void putRow(const RowSpec& row, int place = 0);
    void putChild(const RowSpec& row);
    // Free rows 1..count of a place in "<folder>/0001".. (the installation's procedure).
    void putFreeRows(const std::string& folder, int count, int place = 0);
    // Rows of a shared server folder's child list.
    void putServerChild(const std::string& driveLetter, int rec, int rowNo, const std::string& folder);

    int count(const std::string& sql) const;
    std::string value(const std::string& sql, const db::test::SqlParams& params = {}) const;

    // A new control in the current SystemMode, for the place.
    std::unique_ptr<TDataSentakuListCtl> makeCtl(int place = 0);

    static std::vector<int> recsOf(const TDataSentakuRecArray& rows);

    fb::Database& db() const;

private:
    std::unique_ptr<fb::Database> m_db;
};

} // namespace zeruba::selection::test
