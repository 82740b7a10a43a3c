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

// The last three characters of every 12-character cipher key text (upper-case ASCII letters).
constexpr const char kCipherKeySuffix[] = "RQJ";
} // namespace BuildSecrets
} // namespace TS50
