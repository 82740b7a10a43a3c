// The level-loading window: world creation, slices, the eased bar, tips, statistics and the pet model.
#include "shell/loading.h"

#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/application.h"
#include "core/base/log.h"
#include "core/files/stringtable.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"
#include "shell/loadingsteps.h"
#include "shell/shellkeys.h"
#include "shell/world.h"

#include <cmath>

using namespace TS50;

namespace
{
// Turns the style's "rotation", given in degrees, into the radians kept in m_yaw: 90 becomes about
// 1.5708.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr int kStatsShown = 4;

// The start time of the window, read by its destructor.
int g_loadingStart = 0;

// Gives "#####" when there is no application or string table. ShowNextTip takes the same text as
// the sign of a missing label.
TSharedString LookUp(const TSharedString& label, const TSharedString& a1 = TSharedString(),
                     const TSharedString& a2 = TSharedString())
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    return strings ? strings->GetString(label, a1, a2) : TSharedString("#####");
}

// A look-up that only asks whether the label is there: the tips run through "tips_1", "tips_2", ... and the
// first one missing is where they wrap, which is no fault to log.
TSharedString LookUpQuietly(const TSharedString& label)
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    if (!strings)
        return TSharedString("#####");
    // The earlier setting is put back rather than simply switched off, so a caller that was
    // already quiet stays quiet.
    const bool wasQuiet = strings->SetQuiet(true);
    const TSharedString text = strings->GetString(label);
    strings->SetQuiet(wasQuiet);
    return text;
}
} // namespace

// Reports the step as done after one call even if no model came out of it, so an unknown animal
// does not hold up the loading.
bool TAnimalLoadingLoader::Load(int& units)
{
    m_window->BuildAnimalModel();
    units = 1;
    return true;
}

TWindow* TLoading::Create()
{
    return new TLoading();
}

// The id is made from the address of this class's own Create, so a derived window type needs a
// Create of its own to be told apart.
TClassId TLoading::ClassId()
{
    return MakeClassId(&TLoading::Create);
}

bool TLoading::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

TLoading::TLoading()
{
    g_loadingStart = GetTimer();
}

TLoading::~TLoading()
{
    LogMessage("LOADING TIME: %d", GetTimer() - g_loadingStart);
}

// Reads the style and fills the children, but loads nothing heavy. The animal, position and angle
// are only stored here; BuildAnimalModel uses them later, when its step runs.
void TLoading::PostChildrenInit(TWindowStyle& style)
{
    LogMessage(FormatString(EscapePercent("Starting world load")));
    m_origin = style.GetString("origin", "");
    m_teleporter = style.GetBool("teleporter", false);
    // Whole seconds only.
    m_tipPeriod = static_cast<int>(style.GetNumber("tipcycle", 10.0)) * 1000;
    TWindow::PostChildrenInit(style);

    // The label is built from the level's name: "grass" looks up "loading_grass".
    if (TText* text = WindowCast<TText>(FindChild("loadingtext", -1)))
        if (TUserSettings* settings = TUserSettings::Get())
            text->SetText(LookUp(TSharedString("loading_") + settings->GetCurrentLevel()));

    m_animal = style.GetString("animal", "");
    m_animation = style.GetString("anim", "");
    m_modelX = static_cast<float>(style.GetNumber("modelx", 0.0));
    m_modelY = static_cast<float>(style.GetNumber("modely", 0.0));
    m_yaw = static_cast<float>(style.GetNumber("rotation", 0.0)) * kDegreesToRadians;

    m_bar.Attach(FindChild("loadingbar", -1));
    UpdateBar(0.0f);
    ShowNextTip();
    if (TModalWindow* modal = GetModalParent())
        modal->SetFocusWindow(this);
    // From here on OnTimer drives the work: it creates the steps, runs them and closes the window.
    SetTimer(16, 1);
}

// Must run only after the previous world is gone, which OnTimer checks. The pet's step is added
// before the world's, so that the model can be on show while the world loads.
void TLoading::CreateSteps()
{
    m_steps.Add(std::make_unique<TAnimalLoadingLoader>(this));
    TUserSettings* settings = TUserSettings::Get();
    TWorld::Create(settings ? settings->GetCurrentLevel() : TSharedString("grass"), m_origin);
    // The world's sub-steps run inside its own step; the world stays when this window goes.
    if (TWorld* world = TWorld::Get())
        m_steps.Add(static_cast<ILoadingStep*>(world));
    // Comes after the last Add, so that the weights take in the world's step as well.
    m_steps.ComputeWeights();
}

// Goes through three phases: wait while an old world exists, create the steps on one tick, then
// run them on the ticks that follow. It returns false only on the tick that finds the steps
// finished.
bool TLoading::OnTimer()
{
    if (!m_started)
    {
        // The previous level's world goes first.
        if (TWorld::Get())
            return true;
        CreateSteps();
        m_started = true;
        return true;
    }
    // The rate stays 0 until the pet's step has set it, and this test also keeps it out of the
    // division. At 30 frames a second the clock is handed 33, the fraction being cut.
    const bool capped = m_frameRate > 0.0f;
    const uint32_t elapsed =
        m_clock.Take(this, capped, capped ? static_cast<uint32_t>(1000.0f / m_frameRate) : 0u);
    const float seconds = static_cast<float>(elapsed) / 1000.0f;
    // Counts in milliseconds. With a period of 10000 and ticks of 16, the 625th tick reaches 0 and
    // the 626th, at -16, brings the next tip.
    m_tipCountdown -= static_cast<int>(elapsed);
    if (m_tipCountdown < 0)
        ShowNextTip();
    if (m_model)
        m_model->GetModel()->AdvanceAnimation(seconds);
    // Waits for the first Draw, so that the window is on the screen before a slice can hold up the
    // program.
    if (m_drawn)
        m_steps.RunSlice();
    UpdateBar(seconds);
    // Kept in a local because the return value is still needed after the script below has run.
    const bool finished = m_steps.IsFinished();
    if (finished)
    {
        // The arrival is marked before the script opens the game dialog.
        if (m_teleporter)
            if (TWorld* world = TWorld::Get())
                world->MarkTeleportArrival();
        // Popping the dialog deletes this window: nothing of it is touched afterwards.
        DoWindowScriptString("PopModal('loading'); DoModal('scripts/game.lua');");
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return !finished;
}

void TLoading::BuildAnimalModel()
{
    // The call also fills m_frameRate, which OnTimer then uses to cap its clock. For an unknown
    // animal the pointer is null and the rate stays 0.
    m_model = CreatePetModel(m_animal, m_animation, m_frameRate);
    if (!m_model)
        return;
    m_camera.Load("config/camera.xml");
    m_model->SetCamera(&m_camera);
    SetSpritePosition(m_model.get(), TVec2(m_modelX, m_modelY));
    m_model->SetYaw(m_yaw);
}

// Shows the tip whose number is stored in the preferences and stores the number after it, so the
// next loading window carries on from there. The statistics are picked anew with each tip.
void TLoading::ShowNextTip()
{
    // Restarted before anything can be missing; otherwise OnTimer would call this again on every
    // tick once the countdown had run out.
    m_tipCountdown = m_tipPeriod;
    TUserSettings* settings = TUserSettings::Get();
    if (TText* tipText = WindowCast<TText>(FindChild("tiptext", -1)); tipText && settings)
    {
        int n = settings->GetIntPreference(shellkeys::kCurrentTip, 1);
        TSharedString tip = LookUpQuietly(TSharedString::Printf("tips_%d", n));
        // With tips 1 to 3 present, a stored 4 finds nothing, so tip 1 is shown and 2 is stored.
        if (tip == "#####")
        {
            n = 1;
            tip = LookUp("tips_1");
        }
        tipText->SetText(LookUp("tips_text", tip));
        settings->SetIntPreference(shellkeys::kCurrentTip, n + 1, false);
    }

    std::vector<int> picks;
    m_stats.PickRandomStats(kStatsShown, picks);
    for (int i = 0; i < kStatsShown; ++i)
    {
        TText* stat = WindowCast<TText>(FindChild(TSharedString::Printf("stat%d", i), -1));
        if (!stat)
            continue;
        // There may be fewer picks than the four children "stat0" to "stat3"; those left over are
        // hidden below. A later call can fill them again, so the flags are set each time.
        if (i < static_cast<int>(picks.size()))
        {
            stat->AddFlags(kWinEnabled | kWinVisible);
            stat->SetText(LookUp("stat_format", m_stats.GetStatText(picks[i]),
                                 TSharedString::Printf("%d", m_stats.GetValue(picks[i]))));
        }
        else
        {
            stat->RemoveFlags(kWinEnabled | kWinVisible);
        }
    }
}

void TLoading::Draw()
{
    // Set even without a model, since OnTimer runs no step until this is true.
    m_drawn = true;
    if (m_model)
        m_model->Draw(TDrawParams(TVec2(400.0f, 300.0f), 1.0f, 1.0f), -1);
}

void TLoading::UpdateBar(float seconds)
{
    // Before the steps exist there is no progress to show yet.
    m_bar.Update(m_started ? m_steps.GetFraction() : 0.0f, seconds);
}
