// The engine's symmetric cipher: Blowfish in ECB mode with the engine's padding and text form.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>
#include <vector>

namespace TS50
{
// The Blowfish block cipher in ECB mode. Enciphering appends k = 8 - (n mod 8) bytes of value k, so a
// whole block is added when n is already a multiple of 8.
class TBlowfish
{
public:
    TBlowfish(const uint8_t* key, int keyLength);

    std::vector<uint8_t> Encrypt(const uint8_t* data, int length) const;
    // Drops the padding the last byte names; an impossible padding value gives nothing.
    std::vector<uint8_t> Decrypt(const uint8_t* data, int length) const;

    void EncryptBlock(uint32_t& left, uint32_t& right) const;
    void DecryptBlock(uint32_t& left, uint32_t& right) const;

    int m_outputLength = 0;

private:
    uint32_t F(uint32_t x) const;

    uint32_t m_p[18];
    uint32_t m_s[4][256];
};

// The engine's symmetric cipher for short texts and values, keyed by the setting "encryptionkey". Its output
// may be carried as Base64 text.
class TStringCipher
{
public:
    explicit TStringCipher(const TSharedString& keyText);
    ~TStringCipher();
    TStringCipher(const TStringCipher&) = delete;
    TStringCipher& operator=(const TStringCipher&) = delete;

    // Both answer the output size and write nothing when the destination is null or too small; otherwise
    // they write the output, remember its size (GetOutputLength) and answer 0. With asText the enciphered
    // side is Base64 text ending in a zero byte.
    int EncryptBuffer(const void* source, int length, void* destination, int capacity, bool asText);
    int DecryptBuffer(const void* source, int length, void* destination, int capacity, bool asText);
    int GetOutputLength() const;

    // The text with its terminating zero, enciphered, as Base64 text.
    TSharedString EncryptString(const TSharedString& text);
    // The Base64 text deciphered, up to the first zero byte.
    TSharedString DecryptString(const TSharedString& text);

    // The key text the cipher is built from once the length and suffix rules have run.
    static TSharedString PrepareKeyText(const TSharedString& keyText);

private:
    TBlowfish* m_blowfish;
};

// Standard Base64 with "=" padding.
std::vector<uint8_t> Base64Encode(const uint8_t* data, int length);
// Pads the text with "=" to a multiple of four characters; a character outside the alphabet reads as 0.
std::vector<uint8_t> Base64Decode(const uint8_t* text, int length);
} // namespace TS50
