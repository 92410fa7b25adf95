/*
 * Implements P_Check1 and the process-wide installation key behind it: loadCipherKeyFile or
 * createCipherKeyFile must install a key first, and until then every P_Check1 call returns
 * kCipherNoKey. P_Check1 validates its arguments, zero-fills both caller buffers and passes the
 * chosen direction to encipher or decipher. Those in turn use sealValue or openValue for
 * AES-256-GCM in the caller's work buffer and convert between bytes and base64 text in the output
 * buffer. The work buffer is always cleansed, and the output buffer is cleansed whenever the
 * result is not kCipherOk.
 */
#include "platform/Cipher.h"

#include "platform/AtomicFile.h"
#include "platform/ProfileFile.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace zeruba::platform {

namespace {

// Every enciphered value starts with this prefix, and decipher rejects text without it before
// decoding.
constexpr std::string_view kPrefix = "ZC1:";
// Fed to GCM as additional authenticated data on both sides, so a value sealed with other
// associated data fails the tag check.
constexpr std::string_view kAad = "ZC1";
constexpr std::size_t kKeyBytes = 32;
// A key file holds 64 hexadecimal digits and a line end; a larger file is not one.
constexpr std::size_t kKeyFileSizeLimit = 4096;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
// Longest value text: prefix plus base64 of nonce, longest ciphertext and tag.
constexpr std::size_t kMaxCodedBytes = kPrefix.size() + (kNonceBytes + kCipherMaxPlainBytes + kTagBytes + 2) / 3 * 4;
// For the longest plain text, 4 + ceil((12 + 158 + 16) / 3) * 4 = 4 + 62 * 4 = 252 characters,
// which leaves room in the 256-byte output for the zero that EVP_EncodeBlock appends.
static_assert(kMaxCodedBytes < kCipherBufferSize);
// The sealed bytes (12 + 158 + 16 = 186 at most) must fit the work buffer, which holds them before
// base64 encoding and after decoding.
static_assert(kNonceBytes + kCipherMaxPlainBytes + kTagBytes <= kCipherBufferSize);

using Key = std::array<unsigned char, kKeyBytes>;

// The installation key; wiped when replaced or cleared.
std::optional<Key>& installedKey() {
    // A function-local static, so the key exists before any caller uses it; it is empty until a
    // key file has been loaded.
    static std::optional<Key> key;
    return key;
}

// The bytes are cleansed before the optional is reset, because reset alone would leave the old key
// in memory.
void wipeKey() {
    if (installedKey()) {
        OPENSSL_cleanse(installedKey()->data(), kKeyBytes);
        installedKey().reset();
    }
}

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Enciphers plain into out (nonce, ciphertext, tag); returns the byte count or 0.
std::size_t sealValue(const Key& key, std::string_view plain, unsigned char* out) {
    // Layout written to out: 12 nonce bytes, then ciphertext of the same length as plain, then the
    // 16-byte tag.
    CipherContext context(EVP_CIPHER_CTX_new());
    // The random nonce is written straight to the front of out and then used as the IV, so the
    // stored value carries its own nonce and no copy is needed.
    if (!context || RAND_bytes(out, kNonceBytes) != 1 ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), out) != 1) {
        return 0;
    }
    int length = 0;
    // Passing a null output buffer makes this update supply additional authenticated data instead
    // of producing ciphertext.
    if (EVP_EncryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(kAad.data()),
                          static_cast<int>(kAad.size())) != 1 ||
        EVP_EncryptUpdate(context.get(), out + kNonceBytes, &length,
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) != 1) {
        return 0;
    }
    int finalLength = 0;
    // GCM is a stream mode, so finalLength is normally 0, but it is still added in case the
    // library emits bytes here.
    if (EVP_EncryptFinal_ex(context.get(), out + kNonceBytes + length, &finalLength) != 1) {
        return 0;
    }
    const std::size_t cipherBytes = static_cast<std::size_t>(length + finalLength);
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                            out + kNonceBytes + cipherBytes) != 1) {
        return 0;
    }
    // Example: a 3-byte plain text gives 12 + 3 + 16 = 31 sealed bytes.
    return kNonceBytes + cipherBytes + kTagBytes;
}

// Deciphers sealed (nonce, ciphertext, tag) into out; returns the plain byte count, or
// nullopt when the tag does not match.
std::optional<std::size_t> openValue(const Key& key, const unsigned char* sealed, std::size_t size,
                                     unsigned char* out) {
    // Anything shorter than nonce plus tag cannot be a sealed value; an empty plain text gives
    // exactly 28 bytes and passes.
    if (size < kNonceBytes + kTagBytes) {
        return std::nullopt;
    }
    const std::size_t cipherBytes = size - kNonceBytes - kTagBytes;
    CipherContext context(EVP_CIPHER_CTX_new());
    // The nonce at the front of sealed becomes the IV, mirroring sealValue.
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), sealed) != 1) {
        return std::nullopt;
    }
    int length = 0;
    if (EVP_DecryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(kAad.data()),
                          static_cast<int>(kAad.size())) != 1 ||
        EVP_DecryptUpdate(context.get(), out, &length, sealed + kNonceBytes, static_cast<int>(cipherBytes)) != 1) {
        return std::nullopt;
    }
    // The tag is passed as const data; OpenSSL only reads it.
    unsigned char tag[kTagBytes];
    std::memcpy(tag, sealed + kNonceBytes + cipherBytes, kTagBytes);
    int finalLength = 0;
    // The tag has to be set before the final call, which then checks it; a mismatch from a wrong
    // key or altered bytes makes the final call fail.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out + length, &finalLength) != 1) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(length + finalLength);
}

// Callers rely on output already being zero-filled; EVP_EncodeBlock writes a terminating zero
// after the base64 text in any case.
int encipher(const Key& key, std::string_view plain, char* output, unsigned char* work) {
    if (plain.size() > kCipherMaxPlainBytes) {
        return kCipherFailed;
    }
    const std::size_t sealedBytes = sealValue(key, plain, work);
    if (sealedBytes == 0) {
        return kCipherFailed;
    }
    std::memcpy(output, kPrefix.data(), kPrefix.size());
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(output) + kPrefix.size(), work, static_cast<int>(sealedBytes));
    return kCipherOk;
}

int decipher(const Key& key, std::string_view coded, char* output, unsigned char* work) {
    // The length cap keeps the decoded bytes within the work buffer and the plain text within
    // output: 252 characters give at most 186 bytes, so at most 158 plain bytes.
    if (coded.size() > kMaxCodedBytes || coded.substr(0, kPrefix.size()) != kPrefix) {
        return kCipherFailed;
    }
    const std::string_view base64 = coded.substr(kPrefix.size());
    // Only complete 4-character groups drawn from the standard base64 alphabet are accepted, so
    // nothing else reaches EVP_DecodeBlock.
    if (base64.empty() || base64.size() % 4 != 0 ||
        base64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
            std::string_view::npos) {
        return kCipherFailed;
    }
    const int decoded =
        EVP_DecodeBlock(work, reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
    if (decoded < 0) {
        return kCipherFailed;
    }
    // EVP_DecodeBlock counts the bytes the padding stands for.
    const std::size_t padding = base64.ends_with("==") ? 2 : base64.ends_with("=") ? 1 : 0;
    // Example: 31 sealed bytes encode to 44 characters ending in "=="; EVP_DecodeBlock reports 33,
    // and subtracting 2 gives back the 31 bytes that openValue needs.
    const auto plainBytes =
        openValue(key, work, static_cast<std::size_t>(decoded) - padding, reinterpret_cast<unsigned char*>(output));
    // A plain text containing a zero byte could not be returned as zero-terminated text, so it
    // counts as a failure just like a failed tag check.
    if (!plainBytes || std::memchr(output, 0, *plainBytes) != nullptr) {
        return kCipherFailed;
    }
    output[*plainBytes] = '\0';
    return kCipherOk;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

// Output and work are assumed to hold kCipherBufferSize bytes each; both are zero-filled before
// the selector and key checks, so every later return leaves them zeroed or holding a result.
int P_Check1(const char* value, const char* selector, char* output, char* work) {
    if (value == nullptr || selector == nullptr || output == nullptr || work == nullptr) {
        return kCipherBadArgument;
    }
    std::memset(output, 0, kCipherBufferSize);
    std::memset(work, 0, kCipherBufferSize);
    const std::string_view direction(selector);
    if (direction != kDecipherSelector && direction != kEncipherSelector) {
        return kCipherBadSelector;
    }
    if (!installedKey()) {
        return kCipherNoKey;
    }
    auto* scratch = reinterpret_cast<unsigned char*>(work);
    const int result = direction == kDecipherSelector ? decipher(*installedKey(), value, output, scratch)
                                                      : encipher(*installedKey(), value, output, scratch);
    // The work buffer held sealed bytes or decoded ciphertext, so it is cleansed on every path
    // after the call.
    OPENSSL_cleanse(work, kCipherBufferSize);
    if (result != kCipherOk) {
        OPENSSL_cleanse(output, kCipherBufferSize);
    }
    return result;
}

// The new key replaces the installed one only after the whole file has been validated, so a failed
// load throws CipherKeyError and keeps any previously loaded key.
void loadCipherKeyFile(const std::string& path) {
    // Read as a small settings file: a named pipe or a device in its place never
    // makes the program wait.
    std::optional<std::string> read;
    try {
        read = readProfileBytes(path, kKeyFileSizeLimit);
    } catch (const ProfileError& error) {
        throw CipherKeyError("暗号鍵ファイルを読み込めませんでした。\r" + std::string(error.what()));
    }
    if (!read) {
        throw CipherKeyError("暗号鍵ファイルが見つかりません。\r" + path);
    }
    std::string text = std::move(*read);
    std::string_view digits(text);
    // One optional line end is removed, either "\n", "\r\n" or a bare "\r"; any other surrounding
    // text makes the length differ from 64 and fails validation.
    if (digits.ends_with("\n")) {
        digits.remove_suffix(1);
    }
    if (digits.ends_with("\r")) {
        digits.remove_suffix(1);
    }
    Key key{};
    bool valid = digits.size() == kKeyBytes * 2;
    // Each pair of digits becomes one byte, high digit first; for example "a0" gives 160. The loop
    // stops at the first invalid character.
    for (std::size_t i = 0; valid && i < kKeyBytes; ++i) {
        const int high = hexValue(digits[2 * i]);
        const int low = hexValue(digits[2 * i + 1]);
        valid = high >= 0 && low >= 0;
        key[i] = static_cast<unsigned char>(valid ? high * 16 + low : 0);
    }
    // The file text holds the key in hexadecimal, so it is cleansed whether or not the key turned
    // out valid.
    OPENSSL_cleanse(text.data(), text.size());
    if (!valid) {
        OPENSSL_cleanse(key.data(), key.size());
        throw CipherKeyError("暗号鍵ファイルの内容が正しくありません（16進数64桁の鍵が必要です）。\r" + path);
    }
    wipeKey();
    // The key is copied into the process-wide slot, and the local array is then cleansed so only
    // one copy remains.
    installedKey() = key;
    OPENSSL_cleanse(key.data(), key.size());
}

void createCipherKeyFile(const std::string& path) {
    struct stat info {};
    // lstat also finds a symbolic link, including a dangling one, so nothing already at the path
    // is ever written through or replaced.
    if (::lstat(path.c_str(), &info) == 0) {
        throw CipherKeyError("The cipher key file " + path + " exists already; it is not replaced.");
    }
    Key key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        throw CipherKeyError("No random key could be drawn for " + path + ".");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    // Writes lowercase hexadecimal, high nibble first, which hexValue accepts when the file is
    // read back.
    for (unsigned char byte : key) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0f];
    }
    text += '\n';
    OPENSSL_cleanse(key.data(), key.size());
    try {
        writeFileAtomically(path, text, 0600);
    } catch (const FileWriteError& error) {
        OPENSSL_cleanse(text.data(), text.size());
        throw CipherKeyError("The cipher key file cannot be written: " + std::string(error.what()));
    }
    OPENSSL_cleanse(text.data(), text.size());
    // The key is installed by reading the written file back, which also checks that the file on
    // disk holds a loadable key.
    loadCipherKeyFile(path);
}

void clearCipherKey() {
    wipeKey();
}

bool hasCipherKey() {
    return installedKey().has_value();
}

// A zero byte is rejected here because P_Check1 takes a zero-terminated text, which would silently
// cut the value short at that byte.
std::string encipherText(std::string_view plain) {
    if (plain.find('\0') != std::string_view::npos) {
        throw std::runtime_error("A text with a zero byte cannot be enciphered.");
    }
    const std::string value(plain);
    char output[kCipherBufferSize];
    char work[kCipherBufferSize];
    // Copies of the text and of the selector provide the zero-terminated strings that P_Check1
    // takes.
    const int result = P_Check1(value.c_str(), std::string(kEncipherSelector).c_str(), output, work);
    if (result != kCipherOk) {
        throw std::runtime_error(result == kCipherNoKey ? "No cipher key is loaded."
                                                        : "The text cannot be enciphered (at most " +
                                                              std::to_string(kCipherMaxPlainBytes) + " bytes).");
    }
    // The output is zero-terminated on success, so constructing the string stops at the end of the
    // base64 text.
    return output;
}

} // namespace zeruba::platform
