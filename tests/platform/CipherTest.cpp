/*
 * Tests the cipher reached through P_Check1, a C-style entry that takes a value, a selector text
 * choosing enciphering or deciphering, an output buffer and a work buffer, together with the C++
 * helpers that load, create and clear the key. call() prefills both buffers with garbage, as a
 * caller's stack would hold, so each test can check whether a buffer was zero-filled afterwards.
 * TearDown clears the key after each test because the key is held outside the fixture and would
 * otherwise leak into the next test. The tests cover round trips, fresh nonces, rejection of
 * changed or foreign values, refusal without key, selector or room, the key file format and
 * creation of a private key file.
 */
#include "platform/Cipher.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <sys/stat.h>

namespace zeruba::platform {
namespace {

constexpr char kKeyA[] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr char kKeyB[] = "ff0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// result is the status code, output is the output buffer read as text up to its first zero byte,
// and the two flags tell whether each buffer ended all zeros.
struct CallResult {
    int result;
    std::string output;
    bool outputZeroFilled;
    bool workZeroFilled;
};

// Calls P_Check1 with buffers prefilled with garbage, as a caller's stack would hold.
CallResult call(const std::string& value, std::string_view selector) {
    std::array<char, kCipherBufferSize> output;
    std::array<char, kCipherBufferSize> work;
    output.fill('x');
    work.fill('y');
    // The selector is copied into a std::string only to obtain a zero-terminated C string from the
    // string_view.
    const int result = P_Check1(value.c_str(), std::string(selector).c_str(), output.data(), work.data());
    const auto zero = [](const std::array<char, kCipherBufferSize>& buffer) {
        for (char c : buffer) {
            if (c != 0) {
                return false;
            }
        }
        return true;
    };
    return {result, std::string(output.data()), zero(output), zero(work)};
}

class CipherTest : public ::testing::Test {
protected:
    void useKey(const char* hex) {
        // The file is named by the key's first two hex digits, so loading kKeyA and then kKeyB in
        // one test writes two separate files.
        const std::string path = m_dir.file(std::string("key-") + hex[0] + hex[1]);
        // One trailing newline is written because the key file accepts a single line ending, as
        // KeyFileHoldsExactlySixtyFourHexDigits shows.
        test::writeFile(path, std::string(hex) + "\n");
        loadCipherKeyFile(path);
    }
    void TearDown() override { clearCipherKey(); }
    test::TempDir m_dir;
};

TEST_F(CipherTest, DeciphersWhatItEnciphered) {
    useKey(kKeyA);
    // Empty, ASCII, multibyte UTF-8 and the longest allowed text; the longest must still
    // round-trip within one buffer.
    const std::string texts[] = {"", "a", "ABC-123-xyz", "通信キーの値", std::string(kCipherMaxPlainBytes, 'k')};
    for (const std::string& plain : texts) {
        SCOPED_TRACE(plain);
        const CallResult sealed = call(plain, kEncipherSelector);
        ASSERT_EQ(sealed.result, kCipherOk);
        EXPECT_TRUE(sealed.workZeroFilled);
        EXPECT_TRUE(sealed.output.starts_with("ZC1:"));
        // Even the longest plain text must encipher to at most 252 characters.
        EXPECT_LE(sealed.output.size(), 252u);
        if (plain.size() >= 6) { // shorter texts may turn up in base64 by chance
            EXPECT_EQ(sealed.output.find(plain), std::string::npos);
        }

        const CallResult opened = call(sealed.output, kDecipherSelector);
        EXPECT_EQ(opened.result, kCipherOk);
        EXPECT_EQ(opened.output, plain);
        EXPECT_TRUE(opened.workZeroFilled);
    }
}

TEST_F(CipherTest, EveryEncipheringUsesAFreshNonce) {
    useKey(kKeyA);
    // encipherText is the C++ form that throws on failure; two encipherings of one text must
    // differ, yet both must decipher to it.
    const std::string first = encipherText("same text");
    const std::string second = encipherText("same text");
    EXPECT_NE(first, second);
    EXPECT_EQ(call(first, kDecipherSelector).output, "same text");
    EXPECT_EQ(call(second, kDecipherSelector).output, "same text");
}

TEST_F(CipherTest, RejectsValuesItCannotVouchFor) {
    useKey(kKeyA);
    const std::string sealed = encipherText("relay-key-0001");
    std::string altered = sealed;
    // Index 10 lies past the four-character "ZC1:" tag, and the ternary picks a different letter
    // in every case, so the payload is really changed.
    altered[10] = altered[10] == 'A' ? 'B' : 'A';
    // Each case must give kCipherFailed and leave both buffers zero-filled, so no partial plain
    // text reaches the caller.
    const std::string cases[] = {
        altered,                                        // a changed character
        sealed.substr(0, sealed.size() - 4),            // cut short
        sealed.substr(4),                               // without the scheme tag
        "ZC2:" + sealed.substr(4),                      // another scheme tag
        "relay-key-0001",                               // a plain text
        "ZC1:",                                         // nothing after the tag
        "ZC1:AAAA",                                     // too short for nonce and tag
        "ZC1:" + std::string(300, 'A'),                 // longer than any value of the scheme
        sealed.substr(0, 20) + "*" + sealed.substr(21), // not base64
    };
    for (const std::string& value : cases) {
        SCOPED_TRACE(value);
        const CallResult opened = call(value, kDecipherSelector);
        EXPECT_EQ(opened.result, kCipherFailed);
        EXPECT_TRUE(opened.outputZeroFilled);
        EXPECT_TRUE(opened.workZeroFilled);
    }
}

TEST_F(CipherTest, AnotherInstallationsKeyDoesNotOpenTheValue) {
    useKey(kKeyA);
    const std::string sealed = encipherText("relay-key-0001");
    // useKey replaces the loaded key; the value sealed under kKeyA must then fail under kKeyB.
    useKey(kKeyB);
    const CallResult opened = call(sealed, kDecipherSelector);
    EXPECT_EQ(opened.result, kCipherFailed);
    EXPECT_TRUE(opened.outputZeroFilled);
    // Reloading kKeyA and opening the value again shows the failure came from the key, not from a
    // damaged value.
    useKey(kKeyA);
    EXPECT_EQ(call(sealed, kDecipherSelector).output, "relay-key-0001");
}

TEST_F(CipherTest, RefusesWithoutKeySelectorOrRoom) {
    // No key is loaded yet, so even "ZC1:AAAA", which fails with kCipherFailed once a key exists,
    // reports kCipherNoKey.
    const CallResult noKey = call("ZC1:AAAA", kDecipherSelector);
    EXPECT_EQ(noKey.result, kCipherNoKey);
    EXPECT_TRUE(noKey.outputZeroFilled);
    EXPECT_THROW(encipherText("x"), std::runtime_error);

    useKey(kKeyA);
    const std::string sealed = encipherText("x");
    // Besides the empty text, the refused selectors are variants close to accepted selector text,
    // so matching must be exact.
    for (const char* selector : {"", "200", "102", "2010"}) {
        SCOPED_TRACE(selector);
        const CallResult result = call(sealed, selector);
        EXPECT_EQ(result.result, kCipherBadSelector);
        EXPECT_TRUE(result.outputZeroFilled);
    }
    // One byte over kCipherMaxPlainBytes fails in P_Check1 with zeroed output and throws in
    // encipherText.
    const CallResult tooLong = call(std::string(kCipherMaxPlainBytes + 1, 'k'), kEncipherSelector);
    EXPECT_EQ(tooLong.result, kCipherFailed);
    EXPECT_TRUE(tooLong.outputZeroFilled);
    EXPECT_THROW(encipherText(std::string(kCipherMaxPlainBytes + 1, 'k')), std::runtime_error);

    char buffer[kCipherBufferSize];
    // A null value or a null output buffer gives kCipherBadArgument; one buffer passed as both
    // output and work suffices here.
    EXPECT_EQ(P_Check1(nullptr, "201", buffer, buffer), kCipherBadArgument);
    EXPECT_EQ(P_Check1("x", "201", nullptr, buffer), kCipherBadArgument);
}

TEST_F(CipherTest, KeyFileHoldsExactlySixtyFourHexDigits) {
    // Exactly 64 hex digits are accepted in either case, followed by at most one line ending of
    // "\n" or "\r\n"; two newlines, 62 or 66 digits, non-hex digits and an empty file are all
    // rejected.
    const std::pair<std::string, bool> cases[] = {
        {std::string(kKeyA), true},
        {std::string(kKeyA) + "\r\n", true},
        {"0A0B" + std::string(kKeyA).substr(4), true}, // upper case digits
        {std::string(kKeyA).substr(2), false},         // 31 bytes
        {std::string(kKeyA) + "00", false},            // 33 bytes
        {std::string(kKeyA).substr(2) + "zz", false},  // not hexadecimal
        {"", false},
        {std::string(kKeyA) + "\n\n", false},
    };
    int n = 0;
    for (const auto& [content, valid] : cases) {
        SCOPED_TRACE(content);
        const std::string path = m_dir.file("case" + std::to_string(n++));
        test::writeFile(path, content);
        // The key is cleared before each case so hasCipherKey reflects only this load, and a
        // rejected file must leave no key behind.
        clearCipherKey();
        if (valid) {
            EXPECT_NO_THROW(loadCipherKeyFile(path));
            EXPECT_TRUE(hasCipherKey());
        } else {
            EXPECT_THROW(loadCipherKeyFile(path), CipherKeyError);
            EXPECT_FALSE(hasCipherKey());
        }
    }
    EXPECT_THROW(loadCipherKeyFile(m_dir.file("missing")), CipherKeyError);
}

TEST_F(CipherTest, NewKeyFileIsPrivateAndNeverReplaced) {
    const std::string path = m_dir.file("cipher.key");
    createCipherKeyFile(path);
    EXPECT_TRUE(hasCipherKey());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Masking with 0777 drops the file type bits, leaving only the permission bits, which must
    // allow only the owner to read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string content = test::readFile(path);
    // 65 bytes: the 64 hex digits plus one newline.
    EXPECT_EQ(content.size(), 65u);

    const std::string sealed = encipherText("kept");
    // Creating over an existing file throws and leaves its content untouched; reloading it later
    // and opening a value sealed before proves the same key was kept.
    EXPECT_THROW(createCipherKeyFile(path), CipherKeyError);
    EXPECT_EQ(test::readFile(path), content);

    clearCipherKey();
    loadCipherKeyFile(path);
    EXPECT_EQ(call(sealed, kDecipherSelector).output, "kept");
}

} // namespace
} // namespace zeruba::platform
