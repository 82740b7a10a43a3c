/*
 * Checks the block cipher, the Base64 coder and the string cipher built on them, from single
 * blocks up to whole buffers. Raw blocks are compared with known answers first, then padding, text
 * coding and key preparation, so a failure in a later test can be traced down to the layer that
 * broke. The string cipher deciphers its own output in the round trips, so those tests prove
 * agreement between the two directions, while the size checks pin the layout of the result. Key
 * preparation depends on a global setting, which is why the settings are emptied around each test.
 */
#include "core/base/cipher.h"

#include "core/base/config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
// Key preparation reads the global settings, so a value left behind by one test would change the
// keys of the next. Clearing on both sides also shields these tests from settings stored elsewhere
// in the same process, and the other way round.
class CipherTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearConfig(); }
    void TearDown() override { ClearConfig(); }
};

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Copies the characters without a terminator, so the size is exactly the text length; an empty
// string gives an empty vector, whose data pointer may be null.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}
} // namespace

// Each case enciphers one block in place and deciphers the same two words again, so both
// directions are held to fixed numbers and not merely to each other.
TEST_F(CipherTest, BlowfishMatchesPublishedVectors)
{
    struct Case
    {
        uint8_t keyByte;
        uint32_t plainLeft, plainRight, cipherLeft, cipherRight;
    };
    const Case cases[] = {
        {0x00, 0x00000000, 0x00000000, 0x4EF99745, 0x6198DD78},
        {0xFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x51866FD5, 0xB85ECB8A},
    };
    for (const Case& c : cases)
    {
        uint8_t key[8];
        // The key is one byte repeated eight times, which is why a case needs to store only that
        // byte.
        std::memset(key, c.keyByte, sizeof(key));
        TBlowfish blowfish(key, 8);
        uint32_t left = c.plainLeft, right = c.plainRight;
        blowfish.EncryptBlock(left, right);
        EXPECT_EQ(left, c.cipherLeft);
        EXPECT_EQ(right, c.cipherRight);
        blowfish.DecryptBlock(left, right);
        EXPECT_EQ(left, c.plainLeft);
        EXPECT_EQ(right, c.plainRight);
    }
}

// Padding fills the data up to the next multiple of eight and adds a whole block when the data
// already ends on one. The added bytes are what lets deciphering recover the exact length.
TEST_F(CipherTest, PaddingAlwaysAddsBetweenOneAndEightBytes)
{
    const uint8_t key[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    TBlowfish blowfish(key, 9);
    const uint8_t data[16] = {};
    // Pairs of plain length and enciphered length: 7 bytes take 1 byte of padding and stay at 8,
    // while 8 bytes take 8 more and become 16.
    const int expected[][2] = {{0, 8}, {1, 8}, {7, 8}, {8, 16}, {9, 16}, {16, 24}};
    for (const auto& e : expected)
    {
        const std::vector<uint8_t> enciphered = blowfish.Encrypt(data, e[0]);
        EXPECT_EQ(static_cast<int>(enciphered.size()), e[1]) << e[0] << " bytes";
        // The enciphered size is 8 or more even for 0 bytes of input, so this call passes real
        // data; the plain size must come back from the padding alone.
        EXPECT_EQ(blowfish.Decrypt(enciphered.data(), static_cast<int>(enciphered.size())).size(),
                  static_cast<size_t>(e[0]));
    }
}

// The last deciphered byte tells how many padding bytes to drop, so a value outside 1 to 8 cannot
// be honoured. The block is built by hand because Encrypt would only produce valid padding.
TEST_F(CipherTest, ImpossiblePaddingDecipheresToNothing)
{
    const uint8_t key[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    TBlowfish blowfish(key, 9);
    for (uint8_t last : {uint8_t(9), uint8_t(0x80)}) // above the count; negative as a signed byte
    {
        const uint8_t block[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', last};
        // The block is packed with its first byte in the highest bits, the order in which Decrypt
        // reads a block; packed the other way, the chosen last byte would not end up last.
        uint32_t left = (uint32_t('a') << 24) | (uint32_t('b') << 16) | (uint32_t('c') << 8) | 'd';
        uint32_t right = (uint32_t('e') << 24) | (uint32_t('f') << 16) | (uint32_t('g') << 8) | block[7];
        blowfish.EncryptBlock(left, right);
        uint8_t enciphered[8];
        for (int i = 0; i < 4; ++i)
        {
            // Unpacks in the same order: for i = 0 the shift is 24 and takes the top byte, for i =
            // 3 it is 0 and takes the lowest one.
            enciphered[i] = uint8_t(left >> (24 - 8 * i));
            enciphered[4 + i] = uint8_t(right >> (24 - 8 * i));
        }
        // With 9 in an 8-byte block the plain size would be -1, and 0x80 read as a signed byte is
        // -128, which would make the size grow to 136. The result must be empty in both cases.
        EXPECT_TRUE(blowfish.Decrypt(enciphered, 8).empty()) << int(last);
    }
    EXPECT_TRUE(blowfish.Decrypt(nullptr, 0).empty());
}

// The cases cover each remainder of the length divided by three: one byte left over ends in two
// equals signs, two bytes in one, and none in no padding.
TEST_F(CipherTest, Base64FollowsTheStandard)
{
    const char* cases[][2] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                              {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> plain = Bytes(c[0]);
        EXPECT_EQ(Text(Base64Encode(plain.data(), static_cast<int>(plain.size()))), c[1]);
        const std::vector<uint8_t> text = Bytes(c[1]);
        EXPECT_EQ(Text(Base64Decode(text.data(), static_cast<int>(text.size()))), c[0]);
    }
    // Missing padding is supplied; characters outside the alphabet read as zero bits, never past the end.
    const std::vector<uint8_t> unpadded = Bytes("Zm8");
    // Three characters carry 18 bits, enough for two whole bytes; the 2 bits left over are
    // dropped.
    EXPECT_EQ(Text(Base64Decode(unpadded.data(), 3)), "fo");
    const std::vector<uint8_t> junk = Bytes("*");
    // A lone character is treated as a group of four, and the result is still one byte, here zero,
    // not an empty vector.
    EXPECT_EQ(Base64Decode(junk.data(), 1), std::vector<uint8_t>{0});
}

// The samples sit around the block boundary and include an empty string and multi-byte characters,
// so lengths are counted in bytes, not in letters.
TEST_F(CipherTest, StringsRoundTrip)
{
    TStringCipher cipher("Tq3vXb9LmW2c");
    const char* texts[] = {"",
                           "a",
                           "1234567",
                           "12345678",
                           "caf\xC3\xA9 \xE2\x98\x83",
                           "a longer text that spans several blocks of eight bytes"};
    for (const char* text : texts)
    {
        const TSharedString enciphered = cipher.EncryptString(text);
        // Comparing through CStr reads up to the first zero byte, so the deciphered text must end
        // where the original did.
        EXPECT_EQ(std::string(cipher.DecryptString(enciphered).CStr()), text);
        EXPECT_NE(std::string(enciphered.CStr()), text);
    }
    // The text and its terminator fill one block: 8 bytes, 12 Base64 characters.
    EXPECT_EQ(cipher.EncryptString("").ByteLength(), 12);
    // Six characters and the terminator make 7 bytes, and one byte of padding fills the block.
    EXPECT_EQ(cipher.EncryptString("123456").ByteLength(), 12);
    // Seven characters and the terminator already make 8 bytes, so a full block of padding
    // follows: 16 bytes, which Base64 writes as 24 characters.
    EXPECT_EQ(cipher.EncryptString("1234567").ByteLength(), 24);
}

// The loop checks no result because any text will do for damaged input; it is enough that each
// call returns. The samples mix an empty text, wrong lengths, characters outside the alphabet and
// well-formed text that no key produced on purpose.
TEST_F(CipherTest, DecipheringDamagedTextGivesATextAndNoCrash)
{
    TStringCipher cipher("Tq3vXb9LmW2c");
    for (const char* damaged : {"", "!", "abc", "@@@@@@@@@@@@", "dD5oNooqWVI", "////////////////"})
        cipher.DecryptString(damaged);
    TStringCipher other("Zz9vXb9LmW2c");
    const TSharedString enciphered = cipher.EncryptString("secret value");
    // A wrong key gives no error to test for, only a text that differs from the original.
    EXPECT_NE(std::string(other.DecryptString(enciphered).CStr()), "secret value");
}

// By default the prepared key has a fixed length of 12 whatever the caller passes: the first nine
// characters can come from the caller and the last three do not.
TEST_F(CipherTest, KeyTextRules)
{
    const TSharedString padding = TStringCipher::PrepareKeyText("");
    EXPECT_EQ(padding.ByteLength(), 12);
    // Short keys are filled from the padding text, so 11 characters and the same plus its first character
    // key the same cipher.
    EXPECT_EQ(TStringCipher::PrepareKeyText("AbCdEfGhIjK"), TStringCipher::PrepareKeyText("AbCdEfGhIjKQ"));
    // A non-ASCII key is replaced by the padding text before the length rule.
    EXPECT_EQ(TStringCipher::PrepareKeyText("k\xC3\xA9y"), padding);
    // Long keys are cut; the last three characters are always the built-in ones.
    EXPECT_EQ(TStringCipher::PrepareKeyText("AbCdEfGhIjKlMnOp"),
              TStringCipher::PrepareKeyText("AbCdEfGhIXYZ"));
    // The first character does count, so these two keys must stay apart even though everything
    // after it is equal.
    EXPECT_NE(TStringCipher::PrepareKeyText("AbCdEfGhIjKl"), TStringCipher::PrepareKeyText("BbCdEfGhIjKl"));

    TStringCipher shortKey("AbCdEfGhIjK");
    TStringCipher paddedKey("AbCdEfGhIjKQ");
    EXPECT_EQ(shortKey.EncryptString("same"), paddedKey.EncryptString("same"));
}

// The setting lifts the cut to 12 characters, and it has to be stored before a cipher is
// constructed or a key prepared.
TEST_F(CipherTest, LongKeysAreKeptWhenConfiguredSo)
{
    SetConfig("encryption", "morethan12");
    EXPECT_EQ(TStringCipher::PrepareKeyText("AbCdEfGhIjKlMnOp"), TSharedString("AbCdEfGhIjKlMnOp"));
    TStringCipher longKey("AbCdEfGhIjKlMnOp");
    // Differs from the other key only in its sixteenth character, which the default rule would cut
    // off, so different output proves that the whole key is in use.
    TStringCipher otherLongKey("AbCdEfGhIjKlMnOq");
    EXPECT_NE(longKey.EncryptString("same"), otherLongKey.EncryptString("same"));
    EXPECT_EQ(std::string(longKey.DecryptString(longKey.EncryptString("same")).CStr()), "same");
    // Even an empty key keys a working cipher.
    TStringCipher emptyKey("");
    EXPECT_EQ(std::string(emptyKey.DecryptString(emptyKey.EncryptString("x")).CStr()), "x");
}

// A call whose buffer is missing or too small returns the size it needs and writes nothing; a call
// with enough room returns 0 and leaves the size to GetOutputLength. Callers must therefore read 0
// as success, not as an empty result.
TEST_F(CipherTest, BufferCallsAskForTheSizeFirst)
{
    TStringCipher cipher("Tq3vXb9LmW2c");
    const char source[] = "eight by";
    for (bool asText : {false, true})
    {
        // Eight source bytes are passed without their terminator and gain 8 bytes of padding,
        // giving 16. As text that is 24 Base64 characters plus a closing zero.
        const int expected = asText ? 24 + 1 : 16;
        char guard = 'g';
        EXPECT_EQ(cipher.EncryptBuffer(source, 8, nullptr, 0, asText), expected);
        // One byte of room is not enough, and the guard shows that not even a partial result is
        // written into it.
        EXPECT_EQ(cipher.EncryptBuffer(source, 8, &guard, 1, asText), expected);
        EXPECT_EQ(guard, 'g');

        std::vector<char> out(expected, 'x');
        EXPECT_EQ(cipher.EncryptBuffer(source, 8, out.data(), expected, asText), 0);
        EXPECT_EQ(cipher.GetOutputLength(), expected);
        if (asText)
        {
            EXPECT_EQ(out.back(), 0);
        }

        // The closing zero counts in the enciphered length but is not part of the Base64 text, so
        // it is left out when the text is handed back.
        const int textLength = asText ? expected - 1 : expected;
        // The size asked for is the exact plain length of 8, not the padded 16.
        EXPECT_EQ(cipher.DecryptBuffer(out.data(), textLength, nullptr, 0, asText), 8);
        std::vector<char> back(8);
        EXPECT_EQ(cipher.DecryptBuffer(out.data(), textLength, back.data(), 8, asText), 0);
        EXPECT_EQ(cipher.GetOutputLength(), 8);
        EXPECT_EQ(std::string(back.data(), 8), "eight by");
    }
}
