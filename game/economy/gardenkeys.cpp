// Reading and writing the garden's saved per-user keys.
#include "economy/gardenkeys.h"

#include "core/files/prefsdb.h"
#include "shell/usersettings.h"

using namespace TS50;

namespace gardenkeys
{
namespace
{
TPrefsDB* Prefs(int& user)
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings || !settings->GetPrefsDB())
        return nullptr;
    user = settings->GetCurrentUser();
    return settings->GetPrefsDB();
}
} // namespace

int ReadInt(const TSharedString& key, int defaultValue)
{
    int user = 0;
    TPrefsDB* prefs = Prefs(user);
    return prefs ? prefs->GetInt(key, defaultValue, user) : defaultValue;
}

void WriteInt(const TSharedString& key, int value)
{
    int user = 0;
    if (TPrefsDB* prefs = Prefs(user))
        prefs->SetInt(key, value, user, false);
}

TSharedString ReadString(const TSharedString& key, const TSharedString& defaultValue)
{
    int user = 0;
    TPrefsDB* prefs = Prefs(user);
    return prefs ? prefs->GetString(key, defaultValue, user) : defaultValue;
}

void WriteString(const TSharedString& key, const TSharedString& value)
{
    int user = 0;
    if (TPrefsDB* prefs = Prefs(user))
        prefs->SetString(key, value, user, false);
}
} // namespace gardenkeys
