// Folders and the rows they stand for: finding a row by its folder or by its local
// working copy, the share path of a working copy, the registration check, and folder
// texts that must stay plain values (quotes, "%", "_", blanks, "..", backslashes,
// characters only code page 932 has).

#include "DataListFixture.h"

#include "config/SystemDef.h"

namespace zeruba::selection::test {
namespace {

class DataListFolder : public DataListFixture {
protected:
    std::string dataDir() const { return config::SystemDef.DataDir; }
};

// GetDataListRecord finds a row from the folder text put in PASNAME. A registered folder matches
// whatever its letter case. A working copy dataDir/<four-digit REC> matches the shared row with
// that REC. With GASSAN set to kChild, the working copy's last element picks the child row. On a
// miss, REC and ROWNO are 0 and PASNAME becomes empty.
TEST_F(DataListFolder, ARowIsFoundByItsFolderOrByItsWorkingCopy) {
    putRow({.rec = 2, .name = "普通", .folder = "/srv/Data/Kaisha"});
    // NETDRIVE 1 makes this a shared row, so its working copy is dataDir + "/0012". That is the
    // REC padded to four digits, as the rules test shows for WorkFolderOf.
    putRow({.rec = 12, .name = "共有", .folder = "\\\\server\\share\\x", .netDrive = 1, .gassan = 1});
    // A child's working copy is the parent's copy plus the last element of the child's own folder,
    // so c1 and c2 tell the two children apart.
    putChild({.rec = 12, .rowNo = 1, .name = "子", .folder = "\\\\server\\share\\x\\c1", .netDrive = 1, .gassan = 10});
    putChild({.rec = 12, .rowNo = 2, .name = "子2", .folder = "\\\\server\\share\\x\\c2", .netDrive = 1, .gassan = 10});
    auto ctl = makeCtl();

    // Each case gives the input (folder, GASSAN) and the REC, ROWNO and PASNAME expected after the
    // lookup.
    struct Case {
        const char* what;
        std::string folder;
        int gassan;
        int rec;
        int rowNo;
        std::string pasname;
    };
    const Case cases[] = {
        {"registered folder", "/srv/Data/Kaisha", 0, 2, 0, "/srv/Data/Kaisha"},
        {"registered folder in other letter case", "/SRV/data/kaisha", 0, 2, 0, "/srv/Data/Kaisha"},
        {"working copy of shared data", dataDir() + "/0012", 0, 12, 0, "\\\\server\\share\\x"},
        {"working copy of a child", dataDir() + "/0012/c2", gassan::kChild, 12, 2, "\\\\server\\share\\x\\c2"},
        {"unknown folder", "/srv/elsewhere", 0, 0, 0, ""},
        {"working copy without a row", dataDir() + "/0099", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // A fresh row per case, so no REC or ROWNO from an earlier match can leak into a miss.
        TDataListRec row;
        row.PASNAME = c.folder;
        row.GASSAN = static_cast<std::uint8_t>(c.gassan);
        // Mode 1 looks up by PASNAME here. The emoji test at the end of the file passes 0 with
        // only REC set.
        ctl->GetDataListRecord(1, row, true);
        EXPECT_EQ(row.REC, c.rec) << c.what;
        EXPECT_EQ(row.ROWNO, c.rowNo) << c.what;
        // On a match PASNAME is overwritten with the stored text. For example, "/SRV/data/kaisha"
        // comes back as "/srv/Data/Kaisha", and the child copy comes back as its backslash share
        // path.
        EXPECT_EQ(row.PASNAME, c.pasname) << c.what;
    }
    // Both misses report only through REC 0 and an empty PASNAME; neither writes a message.
    EXPECT_TRUE(messages().empty());
}

// ConvLocalPathToSharePath returns the share path, the row's KYOYULOCK and its NETDRIVE. Only a
// working copy is rewritten. Any other non-blank path comes back unchanged with true and both
// flags 0, even a registered folder in another case. A blank path gives false.
TEST_F(DataListFolder, AWorkingCopyLeadsBackToItsSharedFolder) {
    putRow({.rec = 12, .name = "共有", .folder = "\\\\server\\share\\x", .netDrive = 1, .kyoyuLock = 1});
    putRow({.rec = 3, .name = "普通", .folder = "/srv/kaisha"});
    auto ctl = makeCtl();
    struct Case {
        const char* what;
        std::string path;
        bool result;
        std::string share;
        int lock;
        int netDrive;
    };
    // The c1 case has no child row behind it. The share is still built by appending "\\c1" to the
    // parent's share path. A ".." element is not resolved, so that path is left as given.
    const Case cases[] = {
        {"registered folder", "/SRV/KAISHA", true, "/SRV/KAISHA", 0, 0},
        {"working copy", dataDir() + "/0012", true, "\\\\server\\share\\x", 1, 1},
        {"working copy of a child", dataDir() + "/0012/c1", true, "\\\\server\\share\\x\\c1", 1, 1},
        {"CB_DATA element", "/local/cb_data/0012", true, "\\\\server\\share\\x", 1, 1},
        {"number without a row", dataDir() + "/0077", true, dataDir() + "/0077", 0, 0},
        {"no number after DATA", dataDir() + "/abc", true, dataDir() + "/abc", 0, 0},
        {"a child element that leaves the folder", dataDir() + "/0012/..", true, dataDir() + "/0012/..", 0, 0},
        {"no DATA element", "/srv/0012", true, "/srv/0012", 0, 0},
        {"blank", "  ", false, "  ", 0, 0},
    };
    for (const Case& c : cases) {
        std::string share;
        // Both start at -1, so every case also proves the method writes lock and drive, including
        // the blank case that returns false.
        std::int32_t lock = -1;
        std::int32_t drive = -1;
        EXPECT_EQ(ctl->ConvLocalPathToSharePath(c.path, share, lock, drive), c.result) << c.what;
        EXPECT_EQ(share, c.share) << c.what;
        EXPECT_EQ(lock, c.lock) << c.what;
        EXPECT_EQ(drive, c.netDrive) << c.what;
    }

    // Client/server mode: the path itself.
    config::SystemMode = 1;
    // A new controller is made after SystemMode becomes 1. There even a working copy comes back
    // unchanged, with lock 0.
    auto server = makeCtl();
    std::string share;
    std::int32_t lock = -1, drive = -1;
    EXPECT_TRUE(server->ConvLocalPathToSharePath(dataDir() + "/0012", share, lock, drive));
    EXPECT_EQ(share, dataDir() + "/0012");
    EXPECT_EQ(lock, 0);
    EXPECT_TRUE(messages().empty());
}

// GetLocalPathToData fills a row from a path. A working copy gives the shared row's PASNAME and
// REC, and WorkFolder keeps the local path. A registered folder spelled in another case is
// returned as given with REC 0, which differs from GetDataListRecord's case-blind lookup.
TEST_F(DataListFolder, GetLocalPathToDataTurnsAWorkingCopyIntoTheRegisteredFolder) {
    putRow({.rec = 12, .name = "共有", .folder = "\\\\server\\share\\x", .netDrive = 1, .gassan = 1});
    putChild({.rec = 12, .rowNo = 1, .folder = "\\\\server\\share\\x\\c1", .netDrive = 1, .gassan = 10});
    auto ctl = makeCtl();

    TDataListRec top;
    // The top-level row goes in with NETDRIVE 1 already set.
    top.NETDRIVE = 1;
    EXPECT_TRUE(ctl->GetLocalPathToData(dataDir() + "/0012", top));
    EXPECT_EQ(top.PASNAME, "\\\\server\\share\\x");
    EXPECT_EQ(top.REC, 12);
    EXPECT_EQ(top.WorkFolder, dataDir() + "/0012");

    TDataListRec child;
    // GASSAN kChild on input makes the last element "c1" select the child's share path
    // "\\\\server\\share\\x\\c1".
    child.GASSAN = gassan::kChild;
    EXPECT_TRUE(ctl->GetLocalPathToData(dataDir() + "/0012/c1", child));
    EXPECT_EQ(child.PASNAME, "\\\\server\\share\\x\\c1");

    TDataListRec registered;
    EXPECT_TRUE(ctl->GetLocalPathToData("\\\\SERVER\\share\\X", registered));
    EXPECT_EQ(registered.PASNAME, "\\\\SERVER\\share\\X");
    // REC 0 shows no row was read for a path that is not a working copy.
    EXPECT_EQ(registered.REC, 0);

    config::SystemMode = 1;
    auto server = makeCtl();
    TDataListRec asGiven;
    // In mode 1 the working copy is not translated back.
    EXPECT_TRUE(server->GetLocalPathToData(dataDir() + "/0012", asGiven));
    EXPECT_EQ(asGiven.PASNAME, dataDir() + "/0012");
}

// Folder texts that an SQL text built by pasting would misread.
const std::vector<std::string>& hostileFolders() {
    // The test below gives entry i the REC i + 1, so the order of this list matters. It holds a
    // quote, both LIKE wildcards, leading and trailing blanks, "..", backslash paths and a text
    // that closes a quoted literal.
    static const std::vector<std::string> folders = {
        "/d/it's",
        "/d/100%",
        "/d/a_b",
        "/d/with blank ",
        " /d/lead",
        "/d/../0001",
        "C:\\DATA\\0001",
        "X:\\共有\\①髙～",
        "/d/'; DELETE FROM DATALIST; --",
        "/d/\"quoted\"",
        "/d/%",
        "/d/_",
    };
    return folders;
}

// Every operation that takes a folder (the registration check, lookup, update, delete and share
// path) must treat these texts as exact values. It must find each text's own row and touch no
// other.
TEST_F(DataListFolder, HostileFolderTextsAreOnlyEverCompared) {
    const std::vector<std::string>& folders = hostileFolders();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // Names differ per row so no two rows are alike apart from the folder.
        putRow({.rec = static_cast<int>(i) + 1, .name = "n" + std::to_string(i), .folder = folders[i]});
    }
    // Rows whose folders the texts would match as LIKE patterns.
    putRow({.rec = 50, .name = "decoy", .folder = "/d/100x"});
    // "/d/100x" and "/d/axb" stay untouched only if no text is used as a pattern. The ASSERT on
    // REC and the SHOUGOU check of REC 50 catch a lookup or update that took one of them.
    putRow({.rec = 51, .name = "decoy", .folder = "/d/axb"});
    auto ctl = makeCtl();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string& folder = folders[i];
        const int rec = static_cast<int>(i) + 1;
        EXPECT_TRUE(ctl->IsDataPathToroku(folder)) << folder;
        TDataListRec row;
        row.PASNAME = folder;
        ctl->GetDataListRecord(1, row, true);
        // ASSERT rather than EXPECT: the update and delete below would act on the wrong row if the
        // lookup missed.
        ASSERT_EQ(row.REC, rec) << folder;
        EXPECT_EQ(row.PASNAME, folder) << folder;
        // A per-row text starting with 更新 lets the LIKE count after the loop count exactly the
        // updated rows.
        row.SHOUGOU = "更新" + std::to_string(rec);
        EXPECT_TRUE(ctl->UpdateDataListRecord(row, true)) << folder;
        EXPECT_TRUE(ctl->DeleteDataListRecord(row, true)) << folder;
        std::string share;
        std::int32_t lock = 0, drive = 0;
        // None of these texts is a working copy, so the share path must equal the folder byte for
        // byte, blanks included.
        EXPECT_TRUE(ctl->ConvLocalPathToSharePath(folder, share, lock, drive)) << folder;
        EXPECT_EQ(share, folder) << folder;
    }
    // The other direction: stored texts are not read as patterns either. "/d/100y" matches no row
    // although "/d/100%" would match it as a pattern. The doubled-quote text "/d/it''s" is not
    // taken for "/d/it's".
    EXPECT_FALSE(ctl->IsDataPathToroku("/d/100y"));
    EXPECT_FALSE(ctl->IsDataPathToroku("/d/ayb"));
    EXPECT_FALSE(ctl->IsDataPathToroku("/d/it''s"));
    // All rows are still present after the loop, each hostile row with its update; the two extra
    // rows are the decoys.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATALIST"), static_cast<int>(folders.size()) + 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATALIST WHERE SHOUGOU LIKE '更新%'"), static_cast<int>(folders.size()));
    EXPECT_EQ(value("SELECT SHOUGOU FROM DATALIST WHERE REC=50"), "");
    EXPECT_TRUE(messages().empty());

    // Loading sorted by folder must also carry these texts, so all rows plus the two decoys come
    // back.
    ctl->Execute(false, sortkind::kFolder, "", false);
    EXPECT_EQ(ctl->DataList.size(), folders.size() + 2);
}

// DeleteDataListChildRecord must remove only the entries it names: a parent's own child on drive
// X, or one child entry. Entries with similar names, and the same text on another drive, must
// remain.
TEST_F(DataListFolder, ASharedFoldersChildEntriesAreDeletedExactly) {
    // Parents in the data list; the shared list holds the children of each and of
    // folders whose names the parent's text would match as a pattern.
    const std::vector<std::string> parents = {"X:\\a%b", "X:\\a_b", "X:\\a'b", "X:\\a[b]", "X:\\a\\b"};
    // Each neighbour is what a parent's text matches when read as a pattern (X:\\aZb for X:\\a_b),
    // or it shares a leading part with a parent (X:\\a%bc, X:\\a\\bc).
    const std::vector<std::string> neighbours = {"X:\\aZb", "X:\\a%bc", "X:\\a%", "X:\\a", "X:\\a\\bc"};
    int rowNo = 0;
    for (const std::string& p : parents) {
        // The first argument is the drive letter that the checks below filter on as DRIVELETTER.
        putServerChild("X", 1, ++rowNo, p + "\\child");
    }
    for (const std::string& n : neighbours) {
        putServerChild("X", 1, ++rowNo, n + "\\child");
    }
    putServerChild("Y", 1, ++rowNo, "X:\\a%b\\child"); // another drive letter
    // 5 parents + 5 neighbours + 1 entry on drive Y = 11 entries.
    const int total = rowNo;

    auto ctl = makeCtl();
    int deleted = 0;
    for (std::size_t i = 0; i < parents.size(); ++i) {
        putRow({.rec = static_cast<int>(i) + 1, .name = "p", .folder = parents[i], .netDrive = 1, .gassan = 1});
        TDataListRec parent;
        parent.REC = static_cast<int>(i) + 1;
        parent.GASSAN = gassan::kCombined;
        parent.NETDRIVE = 1;
        parent.PASNAME = parents[i];
        // Each call must remove exactly one entry. After parent i the count is total - (i + 1), so
        // the Y entry with the first parent's text, and every neighbour, survive.
        ASSERT_TRUE(ctl->DeleteDataListChildRecord(parent, true)) << parents[i];
        ++deleted;
        EXPECT_EQ(count("SELECT COUNT(*) FROM CHILD_SERVERDATALIST"), total - deleted) << parents[i];
        EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_SERVERDATALIST WHERE PASNAME=:P AND DRIVELETTER='X'",
                        {{"P", parents[i] + "\\child"}}),
                  "0")
            << parents[i];
    }
    // Every neighbour entry is still there once all parents are done.
    for (const std::string& n : neighbours) {
        EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_SERVERDATALIST WHERE PASNAME=:P", {{"P", n + "\\child"}}), "1")
            << n;
    }

    // A child row takes exactly its own entry.
    TDataListRec child;
    child.REC = 1;
    child.ROWNO = 1;
    child.GASSAN = gassan::kChild;
    child.NETDRIVE = 1;
    // This is the neighbour "X:\\a%\\child". Read as a pattern it would also match
    // "X:\\a%bc\\child", which must survive.
    child.PASNAME = "X:\\a%\\child";
    EXPECT_TRUE(ctl->DeleteDataListChildRecord(child, true));
    // One more entry is gone: total - 5 - 1 = 5 remain.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHILD_SERVERDATALIST"), total - deleted - 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_SERVERDATALIST WHERE PASNAME=:P", {{"P", "X:\\a%bc\\child"}}), "1");
    EXPECT_TRUE(messages().empty());
}

// A folder text that code page 932 cannot hold makes the update fail. Exactly one message is shown
// and the stored folder stays as it was.
TEST_F(DataListFolder, AFolderTextCodePage932CannotHoldIsReportedNotWritten) {
    putRow({.rec = 1, .name = "n", .folder = "/d/1"});
    auto ctl = makeCtl();
    TDataListRec row;
    row.REC = 1;
    // The row is loaded by REC first, so the update carries the stored fields and changes only
    // PASNAME.
    ctl->GetDataListRecord(0, row, true);
    row.PASNAME = "/d/emoji😀";
    EXPECT_FALSE(ctl->UpdateDataListRecord(row, true));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("データリストの更新に失敗しました。"), std::string::npos);
    // The stored folder is still "/d/1", so the failed update wrote nothing to the row.
    EXPECT_EQ(value("SELECT PASNAME FROM DATALIST WHERE REC=1"), "/d/1");
}

} // namespace
} // namespace zeruba::selection::test
