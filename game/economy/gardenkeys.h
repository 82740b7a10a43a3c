// The garden's and flowers' reads and writes of their saved per-user values (the keys are in economykeys.h).
#pragma once

#include "core/base/sharedstring.h"
#include "economy/economykeys.h"

namespace gardenkeys
{
// The current user's values; without user settings reads answer the default and writes do nothing.
// Writes stay in memory until the settings commit.
int ReadInt(const TS50::TSharedString& key, int defaultValue);
void WriteInt(const TS50::TSharedString& key, int value);
TS50::TSharedString ReadString(const TS50::TSharedString& key, const TS50::TSharedString& defaultValue);
void WriteString(const TS50::TSharedString& key, const TS50::TSharedString& value);
} // namespace gardenkeys
