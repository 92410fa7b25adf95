/*
 * Tests Registry, which shows the sections of registry.ini in a folder as a tree of keys. Each
 * section name is a path split at backslashes or slashes and matched without regard to case. A key
 * exists when a section names it or when some section lies below it. Subkeys are listed in file
 * order, and values are looked up in the sections that match the path, in file order. The
 * fixture's file mixes separators, case and a trailing separator, and repeats the Tools key; a
 * default-constructed Registry finds its folder through ZERUBA_COMMON_APPDATA.
 */
#include "platform/Registry.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ProfileImpostor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace zeruba::platform;
using namespace zeruba::test;

namespace {

using Names = std::vector<std::string>;

class RegistryTest : public ::testing::Test {
protected:
    // The body runs after every member is built, so m_dir exists here although it is declared
    // below.
    RegistryTest() {
        writeFile(m_dir.file("registry.ini"), "[SOFTWARE\\Maker\\Product]\r\n"
                                              "InstallDir=/opt/product\r\n"
                                              "Empty=\r\n"
                                              "[SOFTWARE\\Maker\\Product\\Data]\r\n"
                                              "[software/maker/Tools]\r\n"
                                              "Version=2\r\n"
                                              "[SOFTWARE\\Other]\r\n"
                                              "[SOFTWARE\\Maker\\Product\\Data\\Deep]\r\n"
                                              "[SOFTWARE\\MAKER\\Alpha\\]\r\n"
                                              "[SOFTWARE\\Maker\\TOOLS]\r\n"
                                              "Channel=stable\r\n"
                                              "Version=shadowed\r\n");
    }
    TempDir m_dir;
};

TEST_F(RegistryTest, SubKeysAreTheDirectChildrenInFileOrder) {
    const Registry registry(m_dir.path());
    // "" lists the top level, and doubled, leading and trailing separators are ignored.
    // "SOFTWARE\\Make" finds nothing, so whole parts match, not prefixes. "Alpha" comes from a
    // header ending in a backslash, and Tools is listed once, with the spelling seen first.
    const std::pair<const char*, Names> cases[] = {
        {"", {"SOFTWARE"}},
        {"SOFTWARE", {"Maker", "Other"}},
        {"software\\maker", {"Product", "Tools", "Alpha"}},
        {"SOFTWARE/Maker/Product/", {"Data"}},
        {"\\SOFTWARE\\\\Maker\\Product\\Data", {"Deep"}},
        {"SOFTWARE\\Maker\\Product\\Data\\Deep", {}},
        {"SOFTWARE\\Make", {}},
        {"Missing", {}},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(registry.subKeys(path), expected) << path;
    }
}

TEST_F(RegistryTest, KeysExistWithASectionOrWithSectionsBelowThem) {
    const Registry registry(m_dir.path());
    const std::pair<const char*, bool> cases[] = {
        {"SOFTWARE\\Maker\\Product", true},        {"software/MAKER", true}, // only implied by its subkeys
        {"SOFTWARE\\Maker\\Alpha", true},          {"SOFTWARE\\Make", false},
        {"SOFTWARE\\Maker\\Product\\Nope", false}, {"", true},
    };
    for (const auto& [path, exists] : cases) {
        EXPECT_EQ(registry.keyExists(path), exists) << path;
    }
}

TEST_F(RegistryTest, ReadStringFindsValuesWhateverTheSeparatorsAndCase) {
    const Registry registry(m_dir.path());
    EXPECT_EQ(registry.readString("SOFTWARE\\Maker\\Product", "InstallDir"), "/opt/product");
    EXPECT_EQ(registry.readString("software/maker/product", "INSTALLDIR"), "/opt/product");
    EXPECT_EQ(registry.readString("SOFTWARE\\Maker\\Product", "Empty"), "");
    EXPECT_EQ(registry.readString("SOFTWARE\\Maker\\Product", "Missing"), std::nullopt);
    // [software/maker/Tools] and [SOFTWARE\Maker\TOOLS] are one key: Version comes from the first,
    // while Channel, found only in the second, is still read.
    EXPECT_EQ(registry.readString("SOFTWARE\\Maker\\Tools", "Version"), "2") << "the first section wins";
    EXPECT_EQ(registry.readString("SOFTWARE\\Maker\\Tools", "Channel"), "stable");
    // Values are not taken from child keys, nor from parent keys, as the next line shows.
    EXPECT_EQ(registry.readString("SOFTWARE\\Maker", "Version"), std::nullopt);
    EXPECT_EQ(registry.readString("SOFTWARE\\Maker\\Product\\Data", "InstallDir"), std::nullopt);
}

TEST_F(RegistryTest, TheDefaultFolderIsTheCommonApplicationDataFolder) {
    ScopedEnv common("ZERUBA_COMMON_APPDATA", m_dir.path());
    const Registry registry;
    // file() is the registry.ini path in the chosen folder.
    EXPECT_EQ(registry.file(), m_dir.file("registry.ini"));
    EXPECT_EQ(registry.readString("SOFTWARE\\Maker\\Tools", "Version"), "2");
}

TEST(Registry, AMissingFileIsAnEmptyRegistryAndAnythingButAFileIsAnError) {
    TempDir dir;
    const Registry empty(dir.path());
    // A missing file lists no keys, even at the root.
    EXPECT_TRUE(empty.subKeys("").empty());
    EXPECT_FALSE(empty.keyExists("SOFTWARE"));
    EXPECT_EQ(empty.readString("SOFTWARE", "x"), std::nullopt);

    // Whatever else stands in the file's place is refused without waiting.
    for (const ProfileImpostor kind : allProfileImpostors()) {
        SCOPED_TRACE(impostorName(kind));
        putProfileImpostor(dir.file("registry.ini"), kind);
        const int code = runInChildWithin(10, [&] {
            try {
                const Registry registry(dir.path());
                return 1;
            } catch (const ProfileError& e) {
                // Only the start of the message is checked here, not the path.
                return std::string(e.what()).find(impostorMessage(kind)) == 0 ? 0 : 3;
            }
        });
        EXPECT_EQ(code, 0) << "1: read as a registry, 3: wrong message, 142: blocked";
    }
}

} // namespace
