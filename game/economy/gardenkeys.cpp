// Reading and writing the garden's saved per-user keys.
#include "economy/gardenkeys.h"

#include "common/usersettings.h"

using namespace TS50;

namespace gardenkeys
{
// Looks the settings object up on each call and keeps no pointer, so a call made while there is
// none still gets defaultValue.
int ReadInt(const TSharedString& key, int defaultValue)
{
    TUserSettings* settings = TUserSettings::Get();
    return settings ? settings->GetIntPreference(key, defaultValue) : defaultValue;
}

void WriteInt(const TSharedString& key, int value)
{
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(key, value, false);
}

TSharedString ReadString(const TSharedString& key, const TSharedString& defaultValue)
{
    TUserSettings* settings = TUserSettings::Get();
    return settings ? settings->GetStringPreference(key, defaultValue) : defaultValue;
}

// As in WriteInt, a value handed over while there are no settings is dropped without a report; a
// caller that needs to know must check TUserSettings::Get() itself.
void WriteString(const TSharedString& key, const TSharedString& value)
{
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetStringPreference(key, value, false);
}
} // namespace gardenkeys
