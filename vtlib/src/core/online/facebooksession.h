// Stand-in for the social-network session: it keeps what it is given until the social layer lands.
#pragma once

#include "core/base/sharedstring.h"

namespace TS50
{
class TPrefsDB;

// The session singleton: the application's id and key, the preferences store and the game user whose
// saved login it would use. No request is ever made here, and the key is never logged.
class TFacebookSession
{
public:
    static TFacebookSession* Get();
    static void Destroy();

    void Init(const TSharedString& applicationId, const TSharedString& apiKey, TPrefsDB* prefs);
    // The game user whose saved login applies now (-1 none).
    void SetUserIndex(int user) { m_userIndex = user; }
    int GetUserIndex() const { return m_userIndex; }
    bool IsInitialised() const { return m_initialised; }
    const TSharedString& GetApplicationId() const { return m_applicationId; }
    bool HasApiKey() const { return m_apiKey.NotEmpty(); }
    TPrefsDB* GetPrefsDB() const { return m_prefs; }

private:
    TFacebookSession() = default;
    TSharedString m_applicationId, m_apiKey;
    TPrefsDB* m_prefs = nullptr;
    int m_userIndex = -1;
    bool m_initialised = false;
};
} // namespace TS50
