// The stock window that shows marked-up text.
#include "core/window/text.h"

#include "core/base/application.h"
#include "core/base/log.h"
#include "core/files/stringtable.h"
#include "core/render/renderer.h"
#include "core/script/luaobjectwrapper.h"
#include "core/text/textlayout.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

namespace TS50
{
// Shows a label through a TTextLayout that Init creates from the window's style. Until that layout
// exists, and after an Init that found no size, the methods here do nothing or return empty
// results. Text changes, scrolling and link hovering are passed to the layout, with the window
// manager told to redraw where needed. Links work across two events: mouse down remembers the
// link, and mouse up over the same link presses the button of that name in the enclosing modal
// window.
TText::TText() = default;
TText::~TText() = default;

TWindow* TText::Create()
{
    return new TText();
}

TClassId TText::ClassId()
{
    return MakeClassId(&TText::Create);
}

const char* TText::GetClassName() const
{
    return "TText";
}

bool TText::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

// Turns a label into the text to show. With translation on, "#Play" becomes "Play" without a
// lookup, "3.5" stays as it is, and other labels go to the string table. With no application or no
// table the label itself is returned.
TSharedString TText::TranslateLabel(const TSharedString& label, bool translate)
{
    if (!translate || label.IsEmpty())
        return label;
    if (label.CharAt(0) == '#')
        return label.Substring(1);
    bool number = true;
    // Only digits and dots count as a number, so "-5" is looked up like a word.
    for (const char* p = label.CStr(); *p; ++p)
        if (!((*p >= '0' && *p <= '9') || *p == '.'))
            number = false;
    if (number)
        return label;
    IApplication* app = GetApplication();
    TStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetString(label) : label;
}

void TText::Init(TWindowStyle& style)
{
    TSharedString face("__DEFAULT");
    int size = 16;
    TColor colour(0, 1, 0, 1);
    // The font table is read by position: face, size, colour. Each entry falls back to the default
    // above it, so a missing size stays 16.
    if (std::unique_ptr<TLuaTable> font = style.GetTable("font"))
    {
        face = font->GetStringAt(1, face);
        size = static_cast<int>(font->GetNumberAt(2, size));
        colour = font->GetColorAt(3, colour);
    }
    // An explicit size of 0 means 12, not the default of 16.
    if (size == 0)
        size = 12;

    const TSharedString name = style.GetString("name", "");
    TSharedString label = style.GetString("label", "");
    bool translate = false;
    if (TWindowManager* manager = GetWindowManager())
    {
        // The setter returns the previous setting, so the current one is read by switching it off
        // and putting it straight back.
        translate = manager->SetLabelTranslation(false);
        manager->SetLabelTranslation(translate);
    }
    label = TranslateLabel(label, translate);

    const int defFlags = style.GetInt("defflags", 0);
    // The defflags value applies only where the style gives no flags of its own; the two aren't
    // combined.
    const int flags = style.GetInt("flags", defFlags);
    const int padding = style.GetInt("padding", 0);
    const float rotation = static_cast<float>(style.GetNumber("rotation", 0));
    int originX = style.GetInt("rotationOriginX", 0);
    int originY = style.GetInt("rotationOriginY", 0);
    const int rotationAlign = style.GetInt("rotationAlign", 0);

    TWindow::Init(style);

    // The base Init above has to run first, since it sets the size tested here. Returning leaves
    // the window without a layout, which the other methods check for.
    if (GetWidth() == 0 || GetHeight() == 0)
    {
        LogMessage("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'", name,
                   label);
        return;
    }
    CreateLayout(GetWidth(), GetHeight(), flags, face, size, colour, label);
    m_layout->SetLinePadding(padding);
    if (rotation != 0.0f)
    {
        int width = GetWidth(), height = GetHeight();
        // The low two bits of rotationAlign steer the horizontal origin and the next two the
        // vertical one: 6 sets the second flag for x and the first for y. The origins are then
        // passed on negated.
        ResolveAxis(originX, width, (rotationAlign & 1) != 0, (rotationAlign & 2) != 0, false);
        ResolveAxis(originY, height, (rotationAlign & 4) != 0, (rotationAlign & 8) != 0, true);
        SetRotation(rotation, -originX, -originY);
    }
}

void TText::CreateLayout(int width, int height, int flags, const TSharedString& face, int size,
                         const TColor& colour, const TSharedString& label)
{
    // The layout starts empty and gets its label through SetText, the same path later changes
    // take. An existing layout is replaced, along with its padding and rotation.
    m_layout = std::make_unique<TTextLayout>(TSharedString(), width, height, flags, face, size, colour);
    SetSize(width, height);
    SetText(label);
}

void TText::SetText(const TSharedString& text)
{
    // Setting the same text again costs nothing: neither a redraw nor a new layout pass.
    if (!m_layout || m_layout->GetText() == text)
        return;
    if (m_layout->GetText().NotEmpty())
        if (TWindowManager* manager = GetWindowManager())
            manager->Invalidate();
    m_layout->SetText(text);
}

TSharedString TText::GetText() const
{
    return m_layout ? m_layout->GetText() : TSharedString();
}

TRect TText::GetTextExtent() const
{
    return m_layout ? m_layout->GetBounds(1.0f) : TRect();
}

int TText::GetLineCount() const
{
    return m_layout ? m_layout->GetLineCount() : 0;
}

void TText::SetRotation(float degrees, int originX, int originY)
{
    if (m_layout)
        m_layout->SetRotation(degrees, originX, originY);
}

void TText::SetScale(float fraction, float)
{
    if (!m_layout)
        return;
    const float maxScroll = static_cast<float>(m_layout->GetMaxScroll(m_scale));
    const float first = (maxScroll + m_scrollBias) * fraction;
    if (first != static_cast<float>(m_layout->GetLineCount()))
    {
        m_layout->SetFirstShownLine(first);
        if (TWindowManager* manager = GetWindowManager())
            manager->Invalidate();
    }
}

void TText::Draw()
{
    if (!m_layout)
        return;
    // The window tree's drawing has moved the viewport to this window, so its corner is (0, 0) here.
    TRender2dScope scope(GetFrontRenderer());
    m_layout->Draw(0.0f, 0.0f, GetHeight(), m_scale, m_alpha);
}

bool TText::OnMouseDown(const TPoint& point)
{
    if (!m_layout)
        return false;
    // The link is kept for OnMouseUp to compare. A press beside any link leaves it empty and isn't
    // consumed, so other windows can have it.
    m_pressedLink = m_layout->GetLinkAt(point);
    return m_pressedLink.NotEmpty();
}

bool TText::OnMouseUp(const TPoint& point)
{
    if (!m_layout || m_pressedLink.IsEmpty())
        return false;
    // Releasing elsewhere cancels the press, yet the event is still consumed because the press
    // was.
    if (m_layout->GetLinkAt(point) == m_pressedLink)
    {
        TModalWindow* modal = GetModalParent();
        // The link's text is a window name, searched for within the enclosing modal window. A
        // missing window or one that isn't a button is only logged.
        TWindow* target = modal ? modal->FindChild(m_pressedLink, -1) : nullptr;
        if (!target)
            LogMessage("ERROR: Command window %s not found", m_pressedLink);
        else if (!IsButton(target))
            LogMessage("ERROR: Command window %s not a derived class of TButton", m_pressedLink);
        else if (GetButtonOps().sendPress)
            GetButtonOps().sendPress(target);
    }
    // Forgotten whether or not it was followed, so a release without a new press does nothing.
    m_pressedLink = TSharedString();
    return true;
}

bool TText::OnMouseMove(const TPoint& point)
{
    if (!m_layout)
        return false;
    // The layout's answer decides both the capture and whether the move is consumed; the redraw is
    // requested either way.
    const bool changed = m_layout->SetHoverLink(&point);
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    SetCapture(changed);
    return changed;
}

bool TText::OnMouseLeave()
{
    if (!m_layout)
        return false;
    // A null point clears the highlighted link, since the pointer is no longer over the text.
    m_layout->SetHoverLink(nullptr);
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    SetCapture(false);
    return true;
}
} // namespace TS50
