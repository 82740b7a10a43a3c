// The custom text edit: its edit filter with typing sounds, first-use clearing and the enable window.
#include "shell/customtextedit.h"

#include "common/gameutils.h"
#include "core/base/formatstring.h"
#include "core/sound/sound.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

using namespace TS50;

namespace
{
constexpr TCodePoint kBackspace = 8;
// The names must match those TypingSoundName builds for 1 to kTypingSoundCount. The null closes
// the list, which is handed over without a count.
const char* const kTypingSounds[] = {
    "audio/sfx/sfx_typing_01.ogg?group=0", "audio/sfx/sfx_typing_02.ogg?group=0",
    "audio/sfx/sfx_typing_03.ogg?group=0", "audio/sfx/sfx_typing_04.ogg?group=0", nullptr};
} // namespace

TCustomTextEdit::TCustomTextEdit()
{
    m_sounds.AddAssets(kTypingSounds);
}

TWindow* TCustomTextEdit::Create()
{
    return new TCustomTextEdit();
}

TClassId TCustomTextEdit::ClassId()
{
    return MakeClassId(&TCustomTextEdit::Create);
}

const char* TCustomTextEdit::GetClassName() const
{
    return "TCustomTextEdit";
}

bool TCustomTextEdit::IsKindOf(TClassId id) const
{
    return id == ClassId() || TTextEdit::IsKindOf(id);
}

TSharedString TCustomTextEdit::TypingSoundName(int n)
{
    return FormatString("audio/sfx/sfx_typing_%02d.ogg?group=0", n);
}

void TCustomTextEdit::Init(TWindowStyle& style)
{
    // Stored inverted: without "clearinitial" the field counts as already cleared, so no click or
    // key ever empties it.
    m_cleared = !style.GetBool("clearinitial", false);
    m_enableWindow = style.GetString("enablewindow", "");
    TTextEdit::Init(style);
}

// The click that empties the field is used up by that; the next one reaches the text's own
// handling.
bool TCustomTextEdit::OnMouseUp(const TPoint& point)
{
    if (!m_cleared)
    {
        m_cleared = true;
        SetText("");
        return true;
    }
    return TText::OnMouseUp(point);
}

bool TCustomTextEdit::AcceptChar(int kind, TCodePoint code)
{
    bool justCleared = false;
    // This runs before the base filter is asked, so even a key it refuses empties the initial
    // text.
    if (!m_cleared)
    {
        m_cleared = true;
        SetText("");
        justCleared = true;
    }
    if (kind == kTyped)
    {
        // The base filter decides first: a refused character plays no sound and leaves the enable
        // window alone.
        if (!TTextEdit::AcceptChar(kind, code))
            return false;
        const int n = RandomInt(m_random, 1, kTypingSoundCount);
        m_lastSound = n;
        if (std::shared_ptr<TSound> sound = m_sounds.GetSound(TypingSoundName(n)))
            sound->Play(false, 0.0f);
        // The character is not in the text yet, hence the +1: in an empty field 0 + 1 > 0 shows
        // the window.
        UpdateEnableWindow(+1);
        return true;
    }
    if (!TTextEdit::AcceptChar(kind, code))
        return false;
    // Only Backspace counts as an erased character here: with one character left, 1 - 1 = 0 hides
    // the window. Other moves and deletions leave the window as it is.
    if (kind == kMoveOrDelete && code == kBackspace)
        UpdateEnableWindow(-1);
    // The field was just emptied under the caret the edit is about to move or delete at.
    if (justCleared && kind == kMoveOrDelete)
        return false;
    return true;
}

void TCustomTextEdit::UpdateEnableWindow(int delta)
{
    if (m_enableWindow.IsEmpty())
        return;
    // The search starts at the modal parent, so the named window may sit anywhere in the dialog,
    // not just beside the field.
    TModalWindow* modal = GetModalParent();
    TWindow* target = modal ? modal->FindChild(m_enableWindow, -1) : nullptr;
    if (!target)
        return;
    // The delta counts the character about to be inserted or deleted.
    if (GetText().Length() + delta > 0)
        target->AddFlags(kWinEnabled | kWinVisible);
    else
        target->RemoveFlags(kWinEnabled | kWinVisible);
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}
