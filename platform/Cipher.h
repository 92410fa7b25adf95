#pragma once

// Stand-in for the accounting product's cipher library: the data keeps its relay
// communication key and value (settings keys ＃KEY and ＃VALUE) enciphered, and
// P_Check1 turns them back into text, or enciphers a text for storing.
//
// Scheme (this build's own; the texts it produces are only readable with the same key):
// - AES-256-GCM (OpenSSL) with a 256-bit installation key, a fresh random 96-bit nonce
//   per value and a 128-bit tag; the additional authenticated data is the scheme tag
//   "ZC1".
// - An enciphered value is the text "ZC1:" followed by the standard base64 form (with
//   padding) of nonce, ciphertext and tag, in that order. A plain text of at most
//   kCipherMaxPlainBytes bytes gives at most 252 characters, so it fits the 256-byte
//   output buffer and a 255-character settings value.
// - The key is not built in: it is read from the installation's key file, one line of
//   64 hexadecimal digits (created with mode 0600 by createCipherKeyFile). Without a key
//   every call fails, so a data set moved to another installation shows an empty
//   communication key instead of a wrong one.
// - A wrong key, a changed character, a cut value or a plain text holding a zero byte
//   all fail alike: the tag check rejects them and the output stays zero-filled.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zeruba::platform {

// Size of the output and work buffers of P_Check1.
inline constexpr std::size_t kCipherBufferSize = 256;
// Longest plain text that can be enciphered.
inline constexpr std::size_t kCipherMaxPlainBytes = 158;
// Selector texts: the direction of P_Check1.
inline constexpr std::string_view kDecipherSelector = "201";
inline constexpr std::string_view kEncipherSelector = "101";

// Results of P_Check1.
inline constexpr int kCipherOk = 1;
inline constexpr int kCipherFailed = 0;       // not a value of this scheme, wrong key, altered, too long
inline constexpr int kCipherNoKey = -1;       // no installation key loaded
inline constexpr int kCipherBadSelector = -2; // selector is neither direction
inline constexpr int kCipherBadArgument = -3; // a null pointer

class CipherKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deciphers (kDecipherSelector) or enciphers (kEncipherSelector) the zero-terminated
// text `value`. `output` and `work` are buffers of kCipherBufferSize bytes. On success
// the result is kCipherOk and `output` holds the zero-terminated result; otherwise
// `output` is zero-filled. `work` is scratch space and is zero-filled before return.
int P_Check1(const char* value, const char* selector, char* output, char* work);

// The installation key used by P_Check1 (process-wide). Throws CipherKeyError with a
// message naming the file when it cannot be read or does not hold exactly 64
// hexadecimal digits (an optional line end after them).
void loadCipherKeyFile(const std::string& path);
// Writes a new random key to `path` (mode 0600, atomically) and loads it. Refuses
// (CipherKeyError) when the file exists, so that a key in use is never replaced.
void createCipherKeyFile(const std::string& path);
void clearCipherKey();
bool hasCipherKey();

// P_Check1 in the encipher direction for tools and tests; throws std::runtime_error
// when it fails (no key, text too long).
std::string encipherText(std::string_view plain);

} // namespace zeruba::platform
