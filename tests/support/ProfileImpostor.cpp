/*
 * Creates the things a test puts where a profile file should be, and gives each kind a name for
 * test output and the exact refusal message expected. The table kFacts drives the name and message
 * lookups and the list of all kinds. putProfileImpostor builds the chosen thing on disk.
 */
#include "tests/support/ProfileImpostor.h"

#include "platform/ProfileFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <stdexcept>

namespace zeruba::test {

using namespace std::string_literals;

namespace {

// One row per impostor kind: the kind, the name a test prints, and the message the programs must
// show for it.
struct Facts {
    ProfileImpostor kind;
    const char* name;
    const char* message;
};

// allProfileImpostors returns the kinds in the order of these rows. A kind without a row makes
// factsOf throw.
constexpr Facts kFacts[] = {
    {ProfileImpostor::NamedPipe, "named pipe", "設定ファイルの場所に名前付きパイプがあるため、読み込めません。"},
    {ProfileImpostor::Folder, "folder", "設定ファイルの場所にフォルダがあるため、読み込めません。"},
    {ProfileImpostor::Device, "device", "設定ファイルの場所にデバイスがあるため、読み込めません。"},
    {ProfileImpostor::Socket, "socket", "設定ファイルの場所にソケットがあるため、読み込めません。"},
    {ProfileImpostor::Oversize, "oversize file",
     "設定ファイルが大きすぎるため、読み込めません（上限 1048576 バイト）。"},
    {ProfileImpostor::Binary, "binary file", "設定ファイルがテキストファイルではないため、読み込めません。"},
};

// Linear search of kFacts. It throws logic_error for a kind that has no row, so the name and
// message lookups never return null.
const Facts& factsOf(ProfileImpostor kind) {
    for (const Facts& facts : kFacts) {
        if (facts.kind == kind) {
            return facts;
        }
    }
    throw std::logic_error("unknown profile impostor");
}

} // namespace

const std::vector<ProfileImpostor>& allProfileImpostors() {
    // Built once, on the first call, by a function-local static initialiser. Later calls return
    // the same vector.
    static const std::vector<ProfileImpostor> all = [] {
        std::vector<ProfileImpostor> kinds;
        for (const Facts& facts : kFacts) {
            kinds.push_back(facts.kind);
        }
        return kinds;
    }();
    return all;
}

const char* impostorName(ProfileImpostor kind) {
    return factsOf(kind).name;
}

const char* impostorMessage(ProfileImpostor kind) {
    return factsOf(kind).message;
}

void putProfileImpostor(const std::string& path, ProfileImpostor kind) {
    // Clears whatever an earlier test left at the path, file or folder, so each case below creates
    // its thing fresh. The overload without an error code throws if the removal fails.
    std::filesystem::remove_all(path);
    switch (kind) {
    case ProfileImpostor::NamedPipe:
        makeSpecialFile(path, SpecialFile::Fifo);
        return;
    case ProfileImpostor::Folder:
        std::filesystem::create_directory(path);
        return;
    case ProfileImpostor::Device:
        makeSpecialFile(path, SpecialFile::Device);
        return;
    case ProfileImpostor::Socket:
        makeSpecialFile(path, SpecialFile::Socket);
        return;
    case ProfileImpostor::Oversize: {
        std::string text = "[Application]\r\nOEM=Standard\r\n[Padding]\r\n";
        // Appends numbered key lines until the text is longer than the limit. The resize then
        // trims it to exactly kMaxProfileFileSize + 1 bytes, which may cut the last key line part
        // way.
        while (text.size() <= platform::kMaxProfileFileSize) {
            text += "Key" + std::to_string(text.size()) + "=value\r\n";
        }
        text.resize(platform::kMaxProfileFileSize + 1, ';');
        writeFile(path, text);
        return;
    }
    case ProfileImpostor::Binary:
        // The start of an executable after real profile lines.
        writeFile(path, "[Application]\r\nOEM=Standard\r\n\x7f"
                        "ELF\x02\x01\x01\0\0\0\r\n"s);
        return;
    }
}

} // namespace zeruba::test
