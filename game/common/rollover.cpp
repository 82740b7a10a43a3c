// The hover-text service: a bubble that fades in beside the object under the mouse, plus pinned bubbles.
#include "common/rollover.h"

#include "common/levellink.h"
#include "core/app/engineapp.h"
#include "core/base/application.h"
#include "core/files/stringtable.h"
#include "core/files/xmlnode.h"
#include "core/render/renderer.h"
#include "core/window/windowmanager.h"

#include <cstdlib>
#include <string>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// Fetches a bubble's text, anchor and style from the object that owns it, fades it in and draws
// it. A task on the application's list measures the time since its last run and passes it to
// Update, which drops an unclaimed current bubble and then refreshes the current and pinned
// entries from their owners. Draw works from what that refresh stored. Claims are counted in the
// current entry's holdCount: Release lowers it, Show raises it, and Update reads and resets it.
int ReadInt(const TXmlNode* element, const char* child)
{
    return std::atoi(element->GetChildValue(child).CStr());
}

// Colour parts are scaled from 0-255 to 0-1, so 51 becomes 0.2, and alpha is fixed at 1. Text that
// is not a number counts as 0.
void ReadFont(const TXmlNode* element, TSharedString* path, int* size, TColor* colour)
{
    *path = TSharedString("fonts/") + element->GetChildValue("font") + ".mvec";
    *size = ReadInt(element, "size");
    *colour = TColor(float(ReadInt(element, "r")) / 255.0f, float(ReadInt(element, "g")) / 255.0f,
                     float(ReadInt(element, "b")) / 255.0f, 1.0f);
}

// The text with its first "$PETSPECIES$" replaced by the string of the player's pet's species.
TSharedString WithPetSpecies(const TSharedString& text)
{
    static const std::string kPlaceholder = "$PETSPECIES$";
    std::string s = text.CStr();
    const size_t at = s.find(kPlaceholder);
    if (at == std::string::npos)
        return text;
    ILevelLink* level = GetLevelLink();
    const TSharedString species = level ? level->GetPetSpeciesText() : TSharedString();
    s.replace(at, kPlaceholder.size(), species.CStr());
    return TSharedString(s.c_str());
}
} // namespace

// The answer points into root, so root must outlive its use.
const TXmlNode* ParseTextSettings(TXmlNode& root)
{
    if (!TS34::ParseXmlFile("config/textsettings.xml", root))
        return nullptr;
    return root.GetName() == TSharedString("textsettings") ? &root : root.FindChild("textsettings");
}

TRolloverEntry::TRolloverEntry(const TSharedString& fontPath, int fontSize, const TColor& colour,
                               const TSharedString& noFontPath, int noFontSize, const TColor& noColour,
                               bool keep)
    : keepOnScreen(keep)
{
    bubbles[0] = std::make_unique<TTextBubble>("ui/rollover_yes_top", "ui/rollover_yes_middle",
                                               "ui/rollover_yes_bottom", fontPath, fontSize, colour);
    bubbles[1] = std::make_unique<TTextBubble>("ui/rollover_no_top", "ui/rollover_no_middle",
                                               "ui/rollover_no_bottom", noFontPath, noFontSize, noColour);
    bubbles[2] = std::make_unique<TTextBubble>("ui/rollover_wide_yes_top", "ui/rollover_wide_yes_middle",
                                               "ui/rollover_wide_yes_bottom", fontPath, fontSize, colour);
}

TTextBubble* TRolloverEntry::GetBubble() const
{
    return bubbleIndex >= 0 && bubbleIndex < 3 ? bubbles[bubbleIndex].get() : bubbles[0].get();
}

TRolloverUpdate::TRolloverUpdate(TRollover* rollover) : m_rollover(rollover)
{
    Schedule(16, kScheduleFromRunTime);
}

bool TRolloverUpdate::Animate()
{
    const unsigned now = unsigned(GetTimer());
    // The first run just notes the time, so the wait before it does not count towards a fade.
    if (!m_started)
    {
        m_started = true;
        m_previous = now;
        return true;
    }
    // Unsigned subtraction stays right when the timer wraps: from 0xFFFFFFF0 to 0x10 gives 32.
    const unsigned elapsed = now - m_previous;
    m_previous = now;
    m_rollover->Update(elapsed);
    return true;
}

TRollover::TRollover(const TXmlNode* settings)
{
    if (settings)
    {
        if (const TXmlNode* first = settings->FindChild("rollover"))
        {
            ReadFont(first, &m_fontPath, &m_fontSize, &m_colour);
            m_delay = ReadInt(first, "delay");
        }
        m_noFontPath = m_fontPath;
        m_noFontSize = m_fontSize;
        m_noColour = m_colour;
        if (const TXmlNode* refusal = settings->FindChild("rollover_no"))
            ReadFont(refusal, &m_noFontPath, &m_noFontSize, &m_noColour);
    }
    // Made after the settings are read, because the bubbles receive their fonts and colours on
    // construction.
    m_current = MakeEntry();
    m_task = new TRolloverUpdate(this);
    if (TEngineApp* app = TEngineApp::Get())
        app->AddTask(m_task);
    else
    {
        delete m_task;
        m_task = nullptr;
    }
}

TRollover::~TRollover()
{
    m_current.reset();
    if (m_task)
    {
        // The task keeps a raw pointer to this rollover, so it leaves the application's list and
        // is deleted before the rollover is gone. A task the list does not contain is left
        // untouched.
        TEngineApp* app = TEngineApp::Get();
        if (app && app->GetTaskList() && app->GetTaskList()->Contains(m_task))
        {
            app->RemoveTask(m_task);
            delete m_task;
        }
    }
    m_pinned.clear();
}

std::unique_ptr<TRolloverEntry> TRollover::MakeEntry() const
{
    return std::make_unique<TRolloverEntry>(m_fontPath, m_fontSize, m_colour, m_noFontPath, m_noFontSize,
                                            m_noColour, false);
}

void TRollover::Show(IClickable* owner)
{
    TRolloverEntry& entry = *m_current;
    // Raised before the Update(0) below, which would hide the new owner at once if a Release had
    // left the count at -1.
    if (entry.holdCount <= 0)
        ++entry.holdCount;
    // A repeated claim by the same owner ends here, so mouse moves do not restart the fade.
    if (entry.owner == owner)
        return;
    // The old owner's marker must leave its parent now, since the next refresh overwrites the info
    // that points to it.
    if (entry.info.marker && entry.info.marker->GetParent())
        entry.info.marker->GetParent()->RemoveChild(entry.info.marker);
    entry.owner = owner;
    entry.fade = 0.0f;
    if (owner)
    {
        entry.shown = true;
        entry.elapsed = 0;
        Update(0);
    }
    else
        entry.shown = false;
}

void TRollover::Hide(IClickable* owner)
{
    TRolloverEntry& entry = *m_current;
    // A late Hide from an earlier owner must not close its successor's bubble.
    if (!owner || entry.owner != owner)
        return;
    entry.owner = nullptr;
    entry.fade = 0.0f;
    entry.shown = false;
    if (entry.info.marker && entry.info.marker->GetParent())
        entry.info.marker->GetParent()->RemoveChild(entry.info.marker);
}

bool TRollover::IsShownFor(IClickable* owner) const
{
    return owner && m_current->owner == owner;
}

// Update leaves the count at 0. A Release makes it -1 and a Show brings it back to 0, so the
// bubble survives the next Update; without that Show it stays at -1 and Update hides the bubble.
// Further Releases stop at -1, so one Show is still enough.
void TRollover::Release()
{
    if (m_current->holdCount >= 0)
        --m_current->holdCount;
}

// Starts at full fade, because Update passes pinned entries no elapsed time and they would
// otherwise stay invisible under a non-zero delay.
void TRollover::AddPinned(IClickable* owner)
{
    std::unique_ptr<TRolloverEntry> entry = MakeEntry();
    entry->owner = owner;
    entry->shown = true;
    entry->fade = 1.0f;
    entry->elapsed = 0;
    m_pinned.push_back(std::move(entry));
    Update(0);
}

void TRollover::RemovePinnedFor(IClickable* owner)
{
    m_pinned.remove_if([owner](const std::unique_ptr<TRolloverEntry>& entry)
                       { return entry->owner == owner; });
}

void TRollover::Update(unsigned elapsedMs)
{
    if (m_current->holdCount < 0)
        Hide(m_current->owner);
    m_current->holdCount = 0;
    Refresh(*m_current, elapsedMs);
    for (auto& entry : m_pinned)
        Refresh(*entry, 0);
}

void TRollover::Refresh(TRolloverEntry& entry, unsigned elapsedMs)
{
    ILevelLink* level = GetLevelLink();
    if (entry.owner)
    {
        TRolloverInfo info;
        entry.owner->GetRollover(info);
        entry.info = info;
        // This runs on every update, so a marker that already has a parent is not added again.
        if (info.marker && !info.marker->GetParent() && level)
            level->AddGroundSprite(info.marker);
        // Set before GetBubble reads it, so the text goes to the bubble that will be drawn.
        entry.bubbleIndex = info.kind;
        TSharedString text = info.text;
        if (level)
            text = WithPetSpecies(text);
        if (TTextBubble* bubble = entry.GetBubble())
            bubble->SetText(text);
        entry.position = info.anchor;
        entry.screenSpace = info.screenSpace;
        entry.keepOnScreen = info.keepOnScreen;
        entry.icon = info.icon;
    }
    if (entry.shown && entry.fade < 1.0f)
    {
        // A delay of 0 shows the bubble at once rather than dividing by it.
        const unsigned delay = m_delay > 0 ? unsigned(m_delay) : 0u;
        // With a delay of 200, 50 ms gives a fade of 0.25. Capping elapsed at the delay ends the
        // fade at exactly 1, after which this block and its redraw requests stop.
        entry.elapsed += elapsedMs;
        if (entry.elapsed > delay)
            entry.elapsed = delay;
        entry.fade = delay == 0 ? 1.0f : float(entry.elapsed) / float(delay);
        if (entry.fade > 1.0f)
            entry.fade = 1.0f;
        if (entry.info.marker)
            entry.info.marker->GetDrawParams().alpha = entry.fade;
        if (TWindowManager* manager = GetWindowManager())
            manager->Invalidate();
    }
}

void TRollover::Draw()
{
    TRender2dScope scope(GetFrontRenderer());
    bool drawCurrent = true;
    for (const auto& entry : m_pinned)
    {
        // An owner with a pinned bubble gets no second one while hovered. Otherwise the current
        // bubble is drawn last, over the pinned ones.
        if (m_current->owner && entry->owner == m_current->owner)
            drawCurrent = false;
        DrawEntry(*entry);
    }
    if (drawCurrent)
        DrawEntry(*m_current);
}

void TRollover::DrawEntry(const TRolloverEntry& entry) const
{
    if (!entry.shown || entry.fade <= 0.0f)
        return;
    TTextBubble* bubble = entry.GetBubble();
    if (!bubble)
        return;
    TVec2 position = entry.position;
    if (entry.keepOnScreen)
        position = bubble->KeepOnScreen(position, entry.info.placement, entry.screenSpace);
    bubble->Draw(position, entry.fade, entry.info.placement, entry.screenSpace, entry.icon);
}
