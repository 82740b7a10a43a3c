// The medal progress bar: the current medal, its picture and hover text, and the meter that fills and starts
// again.
#include "shell/progressbar.h"

#include "common/meterwindow.h"
#include "common/rolloverwindow.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/files/stringtable.h"
#include "core/window/image.h"
#include "core/window/text.h"
#include "core/window/windowstyle.h"
#include "quests/questkeys.h"
#include "quests/questservices.h"
#include "shell/world.h"

#include <algorithm>

using namespace TS50;

namespace
{
// Moves a meter towards the first progress medal not yet won, and keeps that medal's picture,
// hover text and the count of finished chores in step with it. Refresh works out the current medal
// and its fraction, hands both to AnimateMeter and then rewrites the count. RefreshMedal picks the
// picture and sets the shown medal equal to the current one. Between a win and the end of the
// sweep the two differ, and that difference is how AnimateMeter knows a medal was just won.
// PostChildrenInit has to find the children first; a missing child is skipped.
TQuestManager* QuestManager()
{
    TWorld* world = TWorld::Get();
    return world ? world->GetQuestManager() : nullptr;
}

TSharedString LookUp(const TSharedString& label, const TSharedString& first = TSharedString())
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    return strings ? strings->GetString(label, first, "", "", "", "") : TSharedString("#####");
}

void Show(TWindow* window, bool show)
{
    if (show)
        window->AddFlags(kWinEnabled | kWinVisible);
    else
        window->RemoveFlags(kWinEnabled | kWinVisible);
}
} // namespace

TWindow* TProgressBar::Create()
{
    return new TProgressBar();
}

TClassId TProgressBar::ClassId()
{
    return MakeClassId(&TProgressBar::Create);
}

bool TProgressBar::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TProgressBar::PostChildrenInit(TWindowStyle& style)
{
    m_meterSpeed = static_cast<float>(style.GetNumber("meterspeed", 1.0));
    TWindow::PostChildrenInit(style);
    m_meter = DynamicCastMeterWindow(FindChild("progressmeter"));
    m_text = WindowCast<TText>(FindChild("progresstext"));
    m_icon = WindowCast<TImage>(FindChild("progressicon"));
    m_iconRollover = WindowCast<TRolloverWindow>(FindChild("progressiconrollover"));
    RefreshMedal();
    Refresh(0, false);
}

// Medals are indexed from 0 but saved from 1, so index 0 reads the preference numbered 1. The
// first gap wins: with medals 1 and 3 saved and 2 not, the result is 1. Without settings the first
// medal counts as not won.
int TProgressBar::GetCurrentMedal() const
{
    TQuestManager* quests = QuestManager();
    const int count = quests ? quests->GetNumProgressMedals() : 0;
    TUserSettings* settings = TUserSettings::Get();
    for (int i = 0; i < count; ++i)
        if (!settings || settings->GetIntPreference(FormatString(questkeys::kProgressMedal, i + 1), 0) == 0)
            return i;
    return count;
}

void TProgressBar::RefreshMedal()
{
    m_currentMedal = GetCurrentMedal();
    // Making the two equal ends the pending win; a later call sees a new win only when they differ
    // again.
    m_shownMedal = m_currentMedal;
    if (!m_icon)
        return;
    TQuestManager* quests = QuestManager();
    const int count = quests ? quests->GetNumProgressMedals() : 0;
    // Once all of five medals are won the current index is 5, so the picture stays on index 4,
    // "medal_5_small". With no medals this would be -1, which the next test keeps from being used.
    const int shown = m_currentMedal < count ? m_currentMedal : count - 1;
    if (count == 0)
    {
        Show(m_icon, false);
        return;
    }
    Show(m_icon, true);
    m_icon->SetTexture(GetTexture(FormatString("ui/quest/medal_%d_small", shown + 1)), m_icon->GetScale());
    if (!m_iconRollover)
        return;
    if (m_icon->GetTexture())
    {
        Show(m_iconRollover, true);
        m_iconRollover->SetText(LookUp(FormatString("progress_medal_%d_off", shown + 1)));
    }
    else
    {
        m_iconRollover->OnMouseLeave();
        Show(m_iconRollover, false);
    }
}

void TProgressBar::Refresh(unsigned elapsedMs, bool animate)
{
    m_currentMedal = GetCurrentMedal();
    TQuestManager* quests = QuestManager();
    const float target = quests ? quests->GetProgressMedalFraction(m_currentMedal) : 1.0f;
    AnimateMeter(target, elapsedMs, animate);
    if (m_text)
    {
        const int completed = quests ? quests->GetCompletedCount() : 0;
        m_text->SetText(LookUp(completed == 1 ? "progressbar_complete_singular" : "progressbar_complete",
                               FormatString("%d", completed)));
    }
}

void TProgressBar::AnimateMeter(float target, unsigned elapsedMs, bool animate)
{
    if (!m_meter)
        return;
    if (!animate)
    {
        // Without animation there is no sweep to wait for, so the new picture is chosen at once.
        if (m_currentMedal != m_shownMedal)
            RefreshMedal();
        m_meter->SetValue(target);
        return;
    }
    // The real target is kept because target may be raised to 1.0 below, and the end of the sweep
    // has to know where the meter is really going.
    const float asked = target;
    float current = m_meter->GetValue();
    // A medal won since the picture was last chosen also finishes the sweep, even when the next medal's
    // progress is not below the meter (a medal of one chore won from an empty meter).
    const bool won = m_currentMedal != m_shownMedal;
    // For example, with the meter at 0.8 and a win whose next medal stands at 0.1, the target
    // becomes 1.0. The meter fills, the picture changes and the value drops to 0, and later calls
    // climb to 0.1.
    if (target < current || (won && current < 1.0f))
    {
        if (current == 1.0f && !won)
        {
            // A new medal starts from empty.
            RefreshMedal();
            current = 0.0f;
        }
        else
        {
            // The meter first fills up to finish the medal just won.
            target = 1.0f;
        }
    }
    // At a speed of 0.5, 100 ms adds 0.05. The minimum yields the target itself on arrival, so the
    // exact comparison with 1.0 below holds.
    current = std::min(current + static_cast<float>(elapsedMs) / 1000.0f * m_meterSpeed, target);
    if (current == 1.0f)
    {
        RefreshMedal();
        // A target of 1.0 leaves the meter full instead of starting it again.
        if (asked < 1.0f)
            current = 0.0f;
    }
    m_meter->SetValue(current);
}
