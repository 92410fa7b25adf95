#pragma once

// The shared data tests: the data list fixture (a fresh system database, DataDir the
// installation's data folder) plus shared server folders made of real data sets: a
// copy of the fixture's data database (with its company filled in), a small file of
// the same base name and an information file in the state a test asks for.

#include "DataListFixture.h"
#include "db/TDataInfomation.h"

#include <memory>
#include <string>
#include <vector>

namespace zeruba::selection::test {

constexpr int kOperatorCode = 100010001;
constexpr const char* kOperatorName = "経理　花子";
// Operator 2 of group 10000, as the logon records it.
constexpr int kOtherOperatorCode = 100000002;
constexpr const char* kOtherOperatorName = "共有　太郎";

// The state of a shared data set's information file.
struct SharedState {
    int status = 1;
    int shareStatus = 1;
    int shareOpCode = 0;
    std::string shareOperator{};
    int gassan = 0;
    std::string listName = "湊精機（共有）";
};

class SharedDataFixture : public DataListFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A data set in folder (created) in the given state.
    void makeSharedDataSet(const std::string& folder, const SharedState& state = {});
    // Rewrites the state keys of a folder's information file.
    void setState(const std::string& folder, const SharedState& state);
    // A shared row of this computer's data list (NETDRIVE 1) for a shared folder.
    void putSharedRow(int rec, const std::string& sharedFolder, int gassan = 0, int kyoyuLock = 0);
    db::TDataInfomationRec fileRecord(const std::string& folder) const;
    std::string workFolder(int rec) const;
    int kyoyuLockOf(int rec) const;
    // The data check as the program makes it: the full validation of the folder's data
    // file in its own process; 1 passed, 0 damaged.
    static int validate(const std::string& host, const std::string& folder, bool forced, bool quiet);
    // Overwrites a page in the middle of a data file.
    static void damageDataFile(const std::string& folder);
    // Texts of every message shown, plain ones and those with details, in order.
    std::vector<std::string> shownTexts() const;

    std::string m_shareRoot;
    std::unique_ptr<db::TDataInfomation> m_info;
};

} // namespace zeruba::selection::test
