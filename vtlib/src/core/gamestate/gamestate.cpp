// The game state: the process-wide key/value store shared by the game, its scripts and outside parties.
#include "core/gamestate/gamestate.h"

#include "core/base/application.h"
#include "core/base/formatstring.h"
#include "core/script/luabind.h"
#include "core/sound/soundmanager.h"
#include "core/window/windowmanager.h"

#include <cstring>

namespace TS50
{
namespace
{
// Keeps named text values and passes writes, reads and yes/no questions through a list of owned
// handlers. g_gameState points at the object made while there was none; Get makes one on demand
// and the destructor clears the pointer. A write is stored first and then offered to the handlers,
// while a read starts from the stored value and lets each handler replace it in turn. Writes to
// "mute" also drive the master volume, unless a handler takes them.
TGameState* g_gameState = nullptr;

bool BeginsWith(const TSharedString& text, const char* prefix)
{
    return std::strncmp(text.CStr(), prefix, std::strlen(prefix)) == 0;
}
} // namespace

TGameState::TGameState()
{
    if (!g_gameState)
        g_gameState = this;
    if (TWindowManager* manager = GetWindowManager())
        if (TWindowScriptLink* script = manager->GetWindowScript())
            if (lua_State* L = script->GetLuaState())
                RegisterLuaGlobals(L);
}

TGameState::~TGameState()
{
    ReleaseLuaBindings(this);
    // Taken out of the list first, so a handler that writes state while it detaches finds no chain.
    std::vector<std::unique_ptr<TGameStateHandler>> handlers;
    handlers.swap(m_handlers);
    for (auto& handler : handlers)
    {
        handler->Detach();
        handler.reset();
    }
    if (g_gameState == this)
        g_gameState = nullptr;
}

TGameState* TGameState::Get()
{
    // The constructor stores the new object in g_gameState, so the result of new needs no keeping.
    if (!g_gameState && GetApplication())
        new TGameState();
    return g_gameState;
}

TGameState* TGameState::Peek()
{
    return g_gameState;
}

void TGameState::Destroy()
{
    delete g_gameState;
}

void TGameState::AddHandler(TGameStateHandler* handler)
{
    if (handler)
        m_handlers.emplace_back(handler);
}

void TGameState::SetState(const TSharedString& keyIn, const TSharedString& valueIn)
{
    TSharedString key = keyIn;
    TSharedString value = valueIn;
    if (BeginsWith(key, "++"))
    {
        key = key.Substring(2);
        // The passed value is ignored. The old number comes from GetState, so handler filters
        // count: if it reads "4", "5" is stored.
        value = FormatString("%d", GetState(key).ToInt() + 1);
    }
    // Taken after the prefix is stripped, so "++mute" is treated as a mute write too.
    const std::string name(key.CStr());
    const bool isMute = name == "mute";
    int previousMute = 0;
    if (isMute)
    {
        const auto found = m_values.find(name);
        previousMute = found == m_values.end() ? 0 : found->second.ToInt();
    }
    // Must follow the lookup of previousMute, which would otherwise see the new value. A write
    // that a handler takes below is stored all the same.
    m_values[name] = value;

    for (auto& handler : m_handlers)
        if (handler->SetState(key.CStr(), value.CStr()))
            return;
    if (isMute)
        ApplyMute(previousMute, value.ToInt());
}

void TGameState::ApplyMute(int previous, int current)
{
    TSoundManager* sound = GetSoundManager();
    if (!sound)
        return;
    // Only a change between zero and nonzero acts. Going from 0 to 1 saves the volume and
    // silences; 1 to 2 does nothing, as saving again would replace the saved volume with the muted
    // one.
    if (current != 0 && previous == 0)
    {
        m_savedVolume = sound->GetVolume(-1);
        sound->SetMasterVolume(0.0f);
    }
    else if (current == 0 && previous != 0)
    {
        sound->SetMasterVolume(m_savedVolume);
        m_savedVolume = 0.0f;
    }
}

void TGameState::SetStateInt(const TSharedString& key, int value)
{
    SetState(key, FormatString("%d", value));
}

TSharedString TGameState::GetState(const TSharedString& key)
{
    const auto found = m_values.find(key.CStr());
    TSharedString value = found == m_values.end() ? TSharedString() : found->second;
    for (auto& handler : m_handlers)
        value = handler->GetState(key.CStr(), value.CStr());
    // Scripts get a text for every key, also for an absent one, whichever handlers are installed.
    if (value.Data() == nullptr)
        value = TSharedString("");
    return value;
}

bool TGameState::QueryMuteGame()
{
    for (auto& handler : m_handlers)
        if (handler->QueryMuteGame())
            return true;
    // Read through GetState, so a handler's read filter can also decide the answer.
    return GetState("mute").ToInt() != 0;
}

bool TGameState::QueryRestartMode()
{
    // The first handler that answers true ends the question: a portal's query consumes the request.
    for (auto& handler : m_handlers)
        if (handler->QueryRestartMode())
            return true;
    return false;
}

bool TGameState::QueryJumpToMenu()
{
    for (auto& handler : m_handlers)
        if (handler->QueryJumpToMenu())
            return true;
    return false;
}
} // namespace TS50
