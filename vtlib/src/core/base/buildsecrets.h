#pragma once

// Key material built into the engine, kept in this one file so that a build can supply its own values.
// None of these texts may ever reach the log.
//
// The string cipher only obscures what it protects (a fixed key, block-by-block mode): it keeps casual
// readers out of saved values and the developer lock, nothing more. Never rely on it for credentials or
// session secrets.

namespace TS50
{
namespace BuildSecrets
{
// Stands in for a cipher key text that is missing, not ASCII or not 12 bytes long.
constexpr const char kCipherPaddingKey[] = "QZRKMWTPLDVX";

// The last three characters of every 12-character cipher key text (upper-case ASCII letters). They match
// the game's own key, so that key reaches the cipher unchanged and a hiscore service reads what it sends.
constexpr const char kCipherKeySuffix[] = "DEE";

// The game's cipher key ("encryptionkey"): the preferences store enciphers its values with it.
constexpr const char kGameEncryptionKey[] = "4r2j6xbQMDEE";

// The game's social-network application: its id (12 digits) and API key (32 lower-case hex digits).
constexpr const char kSocialApplicationId[] = "318846027593";
constexpr const char kSocialApiKey[] = "7c41e9a0d2b85f36e1a47c09b3d6f528";
} // namespace BuildSecrets
} // namespace TS50
