// An active quest: building it, resuming its coroutine, its waits and its steps.
#include "quests/questscript.h"

#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/files/stringtable.h"
#include "core/script/script.h"
#include "quests/questkeys.h"
#include "quests/questmanager.h"
#include "quests/questneighbours.h"
#include "quests/rewardscene.h"

#include <cmath>

using namespace TS50;

namespace
{
// Runs one quest as a Lua coroutine that stops at waits and goes on when they end. The constructor
// registers the commands, runs the script and keeps its coroutine for itself; Activate then gives
// the first resume. From there Tick polls the waits, while OnTalkTo and ResumeAfterSpeech resume
// on events. FinishStep closes a step by paying, counting and saving it, and the saved count lets
// a later run replay the steps already done.
TSharedString StringText(const TSharedString& label, const TSharedString& a1 = TSharedString())
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    return strings ? strings->GetString(label, a1) : TSharedString("#") + label;
}

bool Between(float value, float a, float b)
{
    return (value >= a && value <= b) || (value >= b && value <= a);
}
} // namespace

TQuestScript::TQuestScript(TQuestManager& manager, const TSharedString& path, int medalIndex, bool testMode,
                           bool fastForward)
    : m_manager(manager), m_neighbours(manager.GetNeighbours()), m_path(path), m_testMode(testMode),
      m_fastForward(fastForward), m_medalIndex(medalIndex)
{
    LogMessage("Activating quest: %s", GetName());
    m_script = std::make_unique<TScript>();
    m_script->SetLogContext(FormatString("quest %s, %s", GetName(), m_path));
    RegisterCommands();
    RegisterFXFunctions();
    // Zeroing the saved count before the script runs keeps InReplayMode false from the first step
    // on, unless the quest is fast-forwarded.
    if (m_testMode)
        if (TUserSettings* settings = TUserSettings::Get())
            settings->SetIntPreference(FormatString(questkeys::kSteps, m_path), 0, false);
    m_activating = true;
    m_script->RunScript(m_path);
    // The quest resumes its coroutine itself, when its waits end; the engine's task list must not.
    m_script->Stop();
}

TQuestScript::~TQuestScript()
{
    LogMessage("Deactivating quest: %s", GetName());
    m_neighbours.RemoveFromTicker(this);
    if (TRewardScene* scene = m_neighbours.GetRewardScene())
        if (scene->GetCloseListener() == this)
            scene->SetCloseListener(nullptr);
    DetachFromNPCs();
    RemoveSpawnedAnimal();
    m_script.reset();
}

TSharedString TQuestScript::GetName() const
{
    const int length = m_path.Length();
    // Drops 7 characters in front and 4 behind: "quests/bread.lua" has 16, so 5 are kept from
    // position 7, giving "bread". A path of 11 or fewer gives an empty name.
    return length > 11 ? m_path.Substring(7, length - 11) : TSharedString();
}

TSharedString TQuestScript::GetTitle() const
{
    const int slash = m_path.FindChar('/', kFindBackwards, m_path.Length() - 1);
    const TSharedString file = m_path.Substring(slash + 1);
    const TSharedString label = file.Length() > 4 ? file.Substring(0, file.Length() - 4) : TSharedString();
    const TSharedString title = StringText(label);
    return title.IsEmpty() || title.Substring(0, 1) == "#" ? label : title;
}

TSharedString TQuestScript::GetDescription() const
{
    const int slash = m_path.FindChar('/', kFindBackwards, m_path.Length() - 1);
    const TSharedString file = m_path.Substring(slash + 1);
    const TSharedString label = file.Length() > 4 ? file.Substring(0, file.Length() - 4) : TSharedString();
    const TSharedString text = StringText(label + "_descrip");
    if (text.Substring(0, 1) == "#" && TUserSettings::IsCheatMode())
        return StringText("questdescripmissing", label);
    return text;
}

void TQuestScript::Activate()
{
    if (!m_activating)
        return;
    m_neighbours.SetSuppressSounds(true);
    Resume();
    m_neighbours.SetSuppressSounds(false);
    m_activating = false;
}

void TQuestScript::Resume()
{
    if (!m_script->IsSuspended())
    {
        // Lua resumes only a suspended coroutine.
        LogMessage("lua_resume ERROR: %s (%s)", "cannot resume dead coroutine", m_script->GetLogContext());
        m_failed = true;
        return;
    }
    const int status = m_script->Resume(0);
    if (status != 0 && status != LUA_YIELD)
        m_failed = true;
}

// Each wait is cleared before its Resume, because the script may set a new wait of the same kind
// while it runs and clearing afterwards would lose it. Blocks further down also see waits set by a
// resume higher up in the same call.
void TQuestScript::Tick(int dtMs)
{
    if (m_animationWait >= 0 && !m_neighbours.IsAnimationPlaying(m_animationWait))
    {
        m_neighbours.StopAnimation(m_animationWait, m_neighbours.GetCurrentZone());
        m_animationWait = -1;
        Resume();
    }
    if (m_effectWait >= 0 && !m_neighbours.IsFXPlaying(m_effectWait))
    {
        m_neighbours.StopFX(m_effectWait, m_neighbours.GetCurrentZone());
        m_effectWait = -1;
        Resume();
    }
    if (m_tutorialWait.NotEmpty() && m_neighbours.IsTutorialDone(m_tutorialWait))
    {
        m_tutorialWait = TSharedString();
        Resume();
    }
    // A vanished animal ends the wait too, or the script would never go on.
    if (m_animalMoveWait &&
        (!m_neighbours.HasAnimal(m_spawnedAnimal) || !m_neighbours.IsAnimalMoving(m_spawnedAnimal)))
    {
        m_animalMoveWait = false;
        Resume();
    }
    if (m_timeLeft >= 0)
    {
        m_timeLeft -= dtMs;
        // With 40 ms left and ticks of 16 the count goes 24, 8, -8, and the third tick resumes.
        // The reset to -1 matters when it lands exactly on 0, which still reads as a running wait.
        if (m_timeLeft <= 0)
        {
            m_timeLeft = -1;
            Resume();
        }
    }
    if (m_npcMoveWait && m_neighbours.HasNPC(m_movingNPC) && !m_neighbours.IsNPCWalking(m_movingNPC))
    {
        m_npcMoveWait = false;
        Resume();
    }
    if (m_cameraMoving)
    {
        const TVec2 c = m_neighbours.GetViewCenter();
        const float step = static_cast<float>(dtMs) / 1000.0f * m_cameraSpeed;
        TVec2 n(c.x + m_cameraDirection.x * step, c.y + m_cameraDirection.y * step);
        bool doneX = false, doneY = false;
        // An axis that reaches or passes its target in this tick is set on it: going from 90 to
        // 110 with the target at 100 stops at 100. An axis with no way to go is done at once.
        if (Between(m_cameraTarget.x, c.x, n.x))
        {
            n.x = m_cameraTarget.x;
            doneX = true;
        }
        if (Between(m_cameraTarget.y, c.y, n.y))
        {
            n.y = m_cameraTarget.y;
            doneY = true;
        }
        if (m_neighbours.CenterViewOn(n))
            doneX = doneY = true;
        if (doneX && doneY)
        {
            m_cameraMoving = false;
            Resume();
        }
    }
}

// The tutorial wait is not counted; a script held by it is still suspended, so IsFinished stays
// false anyway.
bool TQuestScript::IsBusy() const
{
    return m_animationWait >= 0 || m_effectWait >= 0 || m_cameraMoving || m_timeLeft >= 0 ||
           m_animalMoveWait || m_npcMoveWait;
}

bool TQuestScript::IsFinished() const
{
    return !m_script->IsSuspended() && !IsBusy();
}

// With 5 steps saved and m_steps at 3 the quest replays; at 5 it is live again. Without user
// settings it is live unless fast-forwarded.
bool TQuestScript::InReplayMode() const
{
    if (m_fastForward)
        return true;
    TUserSettings* settings = TUserSettings::Get();
    return settings && m_steps < settings->GetIntPreference(FormatString(questkeys::kSteps, m_path), 0);
}

void TQuestScript::SaveProgress()
{
    // Writing during a replay would lower the saved count to the step being replayed.
    if (InReplayMode())
        return;
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(FormatString(questkeys::kSteps, m_path), m_steps, false);
}

// A step counts if the player talked or delivered; with neither, nothing is paid or counted.
// Delivery takes precedence when both flags are set.
void TQuestScript::FinishStep()
{
    if (m_neighbours.HasNPC(m_stepNPC))
        m_neighbours.SetFacePlayer(m_stepNPC, false);
    if (m_talked && !m_delivered)
    {
        PayRewards();
        ++m_steps;
        SaveProgress();
        m_talked = m_delivered = false;
        return;
    }
    if (!m_delivered)
        return;
    // This test must come before ++m_steps. With 5 steps saved, the fifth runs at m_steps 4 and is
    // replay, so it is not settled again; after the increment it would pass for live.
    if (!InReplayMode() || m_fastForward)
        SettleDeliveries();
    PayRewards();
    m_deliveries.clear();
    ++m_steps;
    SaveProgress();
    m_delivered = m_talked = false;
    // The bag lost the delivered items while the step still listed its deliveries: the ticker and the
    // tracker, which follow the bag, look again now that nothing is owed.
    m_neighbours.NotifyInventoryUpdate();
}

void TQuestScript::SetStepNPC(const TSharedString& name)
{
    if (name != m_stepNPC && m_neighbours.HasNPC(m_stepNPC))
        m_neighbours.SetFacePlayer(m_stepNPC, false);
    m_stepNPC = name;
}

void TQuestScript::DetachFromNPCs()
{
    if (m_neighbours.HasNPC(m_talkTarget))
        m_neighbours.RemoveQuestMarker(m_talkTarget, this);
    for (const TQuestDelivery& delivery : m_deliveries)
        if (m_neighbours.HasNPC(delivery.npc))
            m_neighbours.RemoveQuestMarker(delivery.npc, this);
}

void TQuestScript::RegisterFXFunctions()
{
    m_neighbours.RegisterFXFunctions(*m_script);
}

// Returns true if this quest was waiting for that NPC. The target is cleared before Resume so that
// a new one set by the script survives.
bool TQuestScript::OnTalkTo(const TSharedString& npc)
{
    if (m_talkTarget.IsEmpty() || npc != m_talkTarget)
        return false;
    m_talked = true;
    m_talkTarget = TSharedString();
    Resume();
    return true;
}

void TQuestScript::ResumeAfterSpeech()
{
    Resume();
    if (IsFinished())
        FinishStep();
}

void TQuestScript::ForceStep()
{
    // Has to come before FinishStep, which empties the delivery list this walks.
    DetachFromNPCs();
    if (m_talkTarget.NotEmpty())
        m_talked = true;
    if (!m_deliveries.empty())
        m_delivered = true;
    // Stays on afterwards: the script sees replay mode and SaveProgress no longer writes, while
    // FinishStep still settles deliveries.
    m_fastForward = true;
    if (!m_failed && !IsFinished())
        Resume();
    FinishStep();
}

void TQuestScript::StartCameraMove(const TVec2& target, float speed)
{
    m_cameraMoving = true;
    m_cameraTarget = target;
    m_cameraSpeed = speed;
    const TVec2 c = m_neighbours.GetViewCenter();
    const float dx = target.x - c.x, dy = target.y - c.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A target 30 across and 40 down is 50 away, giving the direction (0.6, 0.8). At distance zero
    // the division is avoided and the next Tick finds both axes done.
    m_cameraDirection = length > 0.0f ? TVec2(dx / length, dy / length) : TVec2(0.0f, 0.0f);
}

void TQuestScript::RemoveSpawnedAnimal()
{
    if (m_spawnedAnimal != 0)
        m_neighbours.RemoveAnimal(m_spawnedAnimal);
    m_spawnedAnimal = 0;
}
