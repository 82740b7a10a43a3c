// The game's start-up and platform callbacks, its session metrics and its global music.
#include "shell/gamecallbacks.h"

#include "animals/petlibrary.h"
#include "characters/avatarlibrary.h"
#include "characters/npclibrary.h"
#include "common/cursormanager.h"
#include "common/scriptstate.h"
#include "common/textbubble.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/application.h"
#include "core/base/buildsecrets.h"
#include "core/base/config.h"
#include "core/base/formatstring.h"
#include "core/compat40/assetmap40.h"
#include "core/files/prefsdb.h"
#include "core/files/stringtable.h"
#include "core/gamestate/gamestate.h"
#include "core/online/facebooksession.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/script/luastate.h"
#include "core/script/script.h"
#include "core/sound/sound.h"
#include "core/sound/soundinstance.h"
#include "core/sound/soundsources.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscript.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "shell/mainmenu.h"
#include "shell/mousewatcher.h"
#include "shell/shellkeys.h"
#include "shell/startup.h"
#include "shell/windowtypes.h"
#include "shell/world.h"
#include "world/model/modelcache.h"
#include "world/model/texturemanager.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

using namespace TS50;

#ifndef THISTLEDOWN_PRIVACY_POLICY_URL
#error "THISTLEDOWN_PRIVACY_POLICY_URL is a build setting (see game/CMakeLists.txt)"
#endif

namespace
{
constexpr bool StartsWithHttps(const char* text)
{
    const char prefix[] = "https://";
    for (int i = 0; prefix[i]; ++i)
        if (text[i] != prefix[i])
            return false;
    return true;
}
static_assert(StartsWithHttps(THISTLEDOWN_PRIVACY_POLICY_URL), "the privacy-policy address must be https");

// Each name serves as the game state's name for the metric and, through shellkeys::kMetric, as
// part of its preference key, so changing one, spelling included, cuts it off from the value
// already saved. Keep kNumSessionMetrics equal to the number of rows: a larger bound would leave
// entries with a null name at the end, and the loops over the table would use them.
const TSessionMetric kSessionMetrics[kNumSessionMetrics] = {
    {"Money", false},
    {"LumpsDug", false},
    {"FruitPicked", false},
    {"PlantsPlanted", false},
    {"PlantsWatered", false},
    {"PlantsHarvested", false},
    {"PetsCharmed", false},
    {"FlowerseedReceived", false},
    {"FlowersPlanted", false},
    {"FlowersPicked", false},
    {"EggsRecieved", false},
    {"PetsHatched", false},
    {"GemsReceived", false},
    {"LootExpired", false},
    {"PetYellowTime", true},
    {"PetRedTime", true},
    {"PetFed", false},
    {"PetFedDislikes", false},
    {"PetFedLikes", false},
    {"NPCFed", false},
    {"NPCFedLikes", false},
    {"NPCFedDislikes", false},
    {"FriendshipnpcSilas", false},
    {"FriendshipnpcSvetlana", false},
    {"FriendshipnpcArt", false},
    {"FriendshipnpcHeather", false},
    {"FriendshipnpcJeremy", false},
    {"FriendshipnpcMolly", false},
    {"FriendshipnpcMeepole", false},
    {"ClothesLearned", false},
    {"ClothingMade", false},
    {"RecipesLearned", false},
    {"RecipesMade", false},
    {"CollarsLearned", false},
    {"CollarsMade", false},
    {"BouquetsLearned", false},
    {"BouquetsMade", false},
    {"ItemsBought", false},
    {"ItemsSold", false},
    {"QuestsCompleted", false},
    {"PetSwaps", false},
};

// Tracks started by "StartGlobalMusic", by name, until "StopGlobalMusic" or shut-down.
using TGlobalMusic = std::pair<std::shared_ptr<TSound>, std::shared_ptr<TSoundInstance>>;
// The table is built on first use, and the callers edit it through the reference. GameShutdown
// empties it explicitly so that the sounds are let go before the facade shuts down, not when the
// static is destroyed at exit.
std::map<std::string, TGlobalMusic>& GlobalMusic()
{
    static std::map<std::string, TGlobalMusic> table;
    return table;
}

// Latch that keeps GameOnEvent from adding the script-failure box more than once per run;
// GameShutdown clears it.
bool g_scriptFailureShown = false;

constexpr int kMusicGroup = 1;
constexpr int kMsgFocusLost = 1000;
constexpr int kMsgFocusGained = 1001;

// Loading and saving both go through this key, so a value returns to the place it was read from.
// "Money" stays "Money", while the timer "PetRedTime" becomes "elapsed-time:PetRedTime". The
// directives in RegisterSessionMetrics use the bare name for both kinds.
TSharedString MetricStateKey(const TSessionMetric& metric)
{
    return metric.timer ? TSharedString("elapsed-time:") + metric.name : TSharedString(metric.name);
}

void QueueFocusMessage(int type)
{
    if (TWindowManager* manager = GetWindowManager())
        manager->QueueMessage(new TMessage(type, TSharedString(""), nullptr));
}

// Null when there is no window manager, no window script, or a script object that is not a
// TScript, so callers must test the result.
TScript* WindowScriptObject()
{
    TWindowManager* manager = GetWindowManager();
    return manager ? dynamic_cast<TScript*>(manager->GetWindowScript()) : nullptr;
}
} // namespace

const TSessionMetric* GetSessionMetrics()
{
    return kSessionMetrics;
}

const char* GetPrivacyPolicyAddress()
{
    return THISTLEDOWN_PRIVACY_POLICY_URL;
}

bool WasScriptFailureShown()
{
    return g_scriptFailureShown;
}

// ---------------------------------------------------------------------------------------------------------
// Global music

void StartGlobalMusic(const char* name)
{
    auto& table = GlobalMusic();
    // A name already in the table is left playing, so a script may ask for the same track
    // repeatedly without starting it twice.
    if (!name || table.count(name))
        return;
    std::shared_ptr<TSound> sound = LoadGroupSound(name, kMusicGroup, false);
    if (!sound)
        return;
    std::shared_ptr<TSoundInstance> instance = sound->Play(true, 0.0f);
    if (!instance)
        return;
    // Entered only after both loading and playing have worked: a failed start leaves no entry, is
    // not counted by GetGlobalMusicCount and can be tried again. The entry holds shared ownership
    // of the sound and of its instance.
    table[name] = TGlobalMusic(sound, instance);
}

void StopGlobalMusic(const char* name)
{
    auto& table = GlobalMusic();
    // A null name is mapped to end(), so it leaves by the same path as a name that was never
    // started.
    auto found = name ? table.find(name) : table.end();
    if (found == table.end())
        return;
    // The instance is killed while the entry still holds it; erasing first would lose the pointer
    // needed to stop the track.
    if (found->second.second)
        found->second.second->Kill(0.0f);
    table.erase(found);
}

int GetGlobalMusicCount()
{
    return static_cast<int>(GlobalMusic().size());
}

void LaunchPrivacyPolicy()
{
    if (TEngineApp* app = TEngineApp::Get())
        app->OpenUrl(THISTLEDOWN_PRIVACY_POLICY_URL);
}

// ---------------------------------------------------------------------------------------------------------
// Session metrics

void RegisterSessionMetrics()
{
    TGameState* state = TGameState::Get();
    if (!state)
        return;
    state->SetStateInt("SessionTime", 1);

    // These calls reuse the same few names with different values, so their order matters: what is
    // added belongs between the begin and end lines that carry the same block name.
    state->SetState("begin-session", "SessionData");
    state->SetState("add-value", GetConfig("version", ""));
    state->SetState("add-timer", "SessionTime");
    state->SetState("add-timer", "MovieTime");
    for (const char* name :
         {"Money", "SessionQuestsCompleted", "AvgSpeechBubbleTime", "LastCompleteQuest", "ActiveQuestList"})
        state->SetState("add-state", name);
    state->SetState("end-session", "SessionData");

    // These two start at zero in each session. They are not in kSessionMetrics, so the restore at
    // the end of this function does not overwrite them.
    state->SetStateInt("SessionQuestsCompleted", 0);
    state->SetStateInt("AvgSpeechBubbleTime", 0);

    // Each mark gets a block of its own holding the session timer and the whole metric table. For
    // 15 the block is "Progress-15", opened by "begin-elapsed(15)" and closed by
    // "end-elapsed(15)".
    for (int minutes : {15, 30, 45, 59})
    {
        const TSharedString block = TSharedString::Printf("Progress-%d", minutes);
        state->SetState(TSharedString::Printf("begin-elapsed(%d)", minutes), block);
        state->SetState("add-timer", "SessionTime");
        for (const TSessionMetric& metric : kSessionMetrics)
            state->SetState(metric.timer ? "add-timer" : "add-state", metric.name);
        state->SetState(TSharedString::Printf("end-elapsed(%d)", minutes), block);
    }
    // The restore needs the user settings as well as the game state and returns quietly without
    // them, which is why vtInit creates the settings before registering the metrics.
    LoadSessionMetrics();
}

void LoadSessionMetrics()
{
    TUserSettings* settings = TUserSettings::Get();
    TGameState* state = TGameState::Get();
    if (!settings || !state)
        return;
    for (const TSessionMetric& metric : kSessionMetrics)
    {
        // Text that is not a number counts as 0.
        const TSharedString key = FormatString(shellkeys::kMetric, metric.name);
        const int value = settings->GetGlobalStringPreference(key, "").ToInt();
        // The preference key and the state key differ for timers: "PetRedTime" is read from
        // "metrics_PetRedTime" and set as "elapsed-time:PetRedTime". A metric never saved reads as
        // empty text and starts at 0.
        state->SetStateInt(MetricStateKey(metric), value);
    }
}

void SaveSessionMetrics()
{
    TUserSettings* settings = TUserSettings::Get();
    TGameState* state = TGameState::Get();
    if (!settings || !state)
        return;
    for (const TSessionMetric& metric : kSessionMetrics)
    {
        // The exact reverse of the load: the state's text goes through an integer, so what reaches
        // the preferences is a plain decimal number.
        const int value = state->GetState(MetricStateKey(metric)).ToInt();
        settings->SetGlobalStringPreference(FormatString(shellkeys::kMetric, metric.name),
                                            TSharedString::Printf("%d", value), false);
    }
    // One commit after the loop covers the whole table instead of one per metric.
    settings->GetPrefsDB()->Commit();
}

// ---------------------------------------------------------------------------------------------------------
// The callbacks

bool vtInit(const char*)
{
    RegisterSpeexDataSource();
    OpenLuaMathLibrary(GetWindowScriptState());

    if (TRenderer* renderer = GetFrontRenderer())
    {
        renderer->SetOption("new_subtractive", "1");
        renderer->SetOption("new_render_blend", "1");
        renderer->SetOption("texture_rectangle", "1");
    }
    SetConfig("lpsonescript", "1");
    SetConfig("flashmajorversion", "8");
    SetConfig("keepogguncompressed", "1");
    SetConfig("softwaretextureculling", "1");
    SetConfig("texturememorymax", "125000000");
    if (TEngineApp* app = TEngineApp::Get())
        if (TStringTable* strings = app->GetStringTable())
            SetConfig("windowtitle", strings->GetString("windowtitle"));

    // The settings must exist from here on: the next line uses them unchecked, the metrics are
    // restored from them, and the Facebook session is given their preferences store.
    TUserSettings::Create();
    TUserSettings::Get()->OpenDisplay();
    RegisterSessionMetrics();
    TCursorManager::Get();

    // The Lua globals and the window types are registered before mainloop.lua runs, because the
    // script can only use names that are already bound.
    RegisterStartupLuaApi();
    RegisterGameWindowTypes(GetWindowManager());
    RunWindowScript("scripts/mainloop.lua");

    TSFacebook::TFacebookSession::Get()->Init(BuildSecrets::kSocialApplicationId, BuildSecrets::kSocialApiKey,
                                              TUserSettings::Get()->GetPrefsDB());
    new TMouseWatcher();
    InitFacade();
    return true;
}

bool GameOnEvent(TPlatformEvent* event)
{
    TWindowManager* manager = GetWindowManager();
    // In developer mode each platform event also checks the window script. One that is not
    // suspended is no longer waiting to be resumed, and the failure box is shown for it.
    if (TUserSettings::IsCheatMode() && !g_scriptFailureShown && manager)
    {
        TScript* script = WindowScriptObject();
        if (script && !script->IsSuspended())
        {
            g_scriptFailureShown = true;
            manager->AddOverlayWindow(new TLuaCrash());
        }
    }
    // The script check above runs even for a null event; only the code below needs a real one.
    if (!event)
        return true;
    switch (event->type)
    {
    case kEventClose:
        // Closing only runs the script that asks the player; nothing here ends the program.
        RunWindowScript("scripts/quitverify.lua");
        break;
    case kEventActivate:
        // A code of 0 means the window was deactivated and sends 1000; a nonzero code sends 1001.
        QueueFocusMessage(event->code != 0 ? kMsgFocusGained : kMsgFocusLost);
        break;
    case kEventDisplayToggled:
        if (TUserSettings* settings = TUserSettings::Get())
            settings->SaveFullScreenState();
        // A display switch is announced as a loss of focus, so whatever reacts to that message
        // reacts to the switch as well.
        QueueFocusMessage(kMsgFocusLost);
        break;
    default:
        break;
    }
    // The manager receives every event, including those already handled in the switch.
    if (manager)
        manager->HandleEvent(*event);
    return true;
}

void GameDraw()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Draw();
}

namespace
{
// A change waits this long for the ones that follow it, so a burst of them goes to the file in one commit
// and a crash takes at most the last two seconds of play.
constexpr int kCommitDelayMs = 1500;
// When the frames first saw a change not yet written (meaningful while g_changesWaiting).
int g_changesSeenAt = 0;
bool g_changesWaiting = false;
} // namespace

void CommitChangesWhenDue()
{
    TUserSettings* settings = TUserSettings::Get();
    TPrefsDB* store = settings ? settings->GetPrefsDB() : nullptr;
    if (!store || !store->HasUncommittedChanges())
    {
        // Reached also when another place has committed in the meantime, such as
        // SaveSessionMetrics. Dropping the wait gives the next change its own full delay.
        g_changesWaiting = false;
        return;
    }
    const int now = GetTimer();
    if (!g_changesWaiting)
    {
        g_changesWaiting = true;
        // The wait runs from the first change and later ones do not extend it, so steady changes
        // cannot put off the commit forever. A change seen at 10000 is held through 11499 and
        // committed by the first frame at 11500 or later.
        g_changesSeenAt = now;
        return;
    }
    // The unsigned comparison makes a clock that went backwards count as due: a difference of
    // -1500 turns into a huge value, so the commit happens at once instead of waiting for the
    // clock to catch up.
    if (static_cast<unsigned>(now - g_changesSeenAt) < static_cast<unsigned>(kCommitDelayMs))
        return;
    settings->CommitQueuedSaves();
    // A commit that could not write (another program holds the file) is tried again a delay later, not on
    // every frame.
    g_changesSeenAt = now;
}

void GameUpdate(float elapsedSeconds)
{
    // The windows update first, so a change they make is noticed by the commit check in the same
    // frame.
    if (TWindowManager* manager = GetWindowManager())
        manager->Update(elapsedSeconds);
    // Every frame, whichever window is on top: a shop's or the stable's dialog pauses the game's own tick,
    // not the saving of what is bought there.
    CommitChangesWhenDue();
}

void ReleaseGameSingletons()
{
    // The world would be the game window's to delete; none may outlive the game.
    TWorld::Destroy();
    GetStartupAssetMap().Clear();
    TPetLibrary::DestroyInstance();
    DestroyEconomy();
    TNPCLibrary::Destroy();
    TTextureManager::Destroy();
    TAvatarLibrary::DeleteInstance();
    TModelCache::Destroy();
    // The settings outlast the world and the libraries above, so those can still reach them while
    // being destroyed.
    TUserSettings::Destroy();
    TCursorManager::Destroy();
}

void GameShutdown()
{
    if (TWindowManager* manager = GetWindowManager())
        if (TModalWindow* root = manager->GetRootWindow())
            if (TWindow* game = root->FindChild("game_win", -1))
            {
                // Detached before it is deleted, so that the parent does not keep a pointer to a
                // dead child. The game window goes first of all, while the settings, the sounds
                // and the window manager its destructor may need still exist.
                if (TWindow* parent = game->GetParent())
                    parent->RemoveChild(game);
                delete game;
            }
    // Must come before ReleaseGameSingletons: once the settings are gone, SaveSessionMetrics
    // returns without writing anything.
    SaveSessionMetrics();
    TSFacebook::TFacebookSession::Destroy();
    GlobalMusic().clear();
    ReleaseGameSingletons();
    TUserSettings::Destroy();
    TTextBubble::ReleaseSharedTextures();
    ShutdownFacade();
    g_scriptFailureShown = false;
}
