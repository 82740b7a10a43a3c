// The push, toggle and radio button.
#include "core/window/button.h"

#include "core/base/formatstring.h"
#include "core/script/luaobjectwrapper.h"
#include "core/script/luastate.h"
#include "core/sound/sound.h"
#include "core/window/image.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

namespace TS50
{
namespace
{
// Runs the push, toggle and radio button from mouse input to queued messages. The mouse handlers
// move the button between its looks, SetState turns a look and the on state into the layer shown,
// and a release over a pressed button goes through Click to SendPress, which queues the press and
// runs the action. Capture is taken when the mouse moves the look away from normal and given back
// in OnMouseLeave, so resets go through that method. An action may detach the button's window
// tree, so code after SendPress checks the result before it touches the toggle state.
void Queue(TMessage* message)
{
    if (TWindowManager* manager = GetWindowManager())
        manager->QueueMessage(message);
    else
        delete message;
}

// The first pass of a radio group: the last window up to and including the button that starts a group.
class TRadioButtonSpider : public TWindowSpider
{
public:
    // A null groupStart selects the search pass; a window found by that pass selects the pass that
    // turns buttons off.
    TRadioButtonSpider(TButton* button, TWindow* groupStart) : m_button(button), m_groupStart(groupStart) {}

    bool Visit(TWindow* window) override
    {
        if (!m_groupStart)
        {
            // Finding the start.
            if (window->GetFlags() & kWinBeginGroup)
                m_found = window;
            // The walk ends at the button itself, so a group that starts after it is not taken.
            // With A (begins group), B, C (begins group), D and the button D, m_found goes from A
            // to C and stays there.
            return window != m_button;
        }
        // Turning the group off.
        if (window == m_groupStart)
        {
            m_inGroup = true;
        }
        else if (m_inGroup && (window->GetFlags() & kWinBeginGroup))
        {
            // The next window that begins a group ends this one. The start window itself also
            // carries the flag, which is why it is compared first.
            return false;
        }
        // The group start is not skipped: it can be a radio button that has to go off too. Windows
        // of other classes inside the group are passed over.
        if (m_inGroup && window != m_button)
            if (TButton* other = WindowCast<TButton>(window))
                other->SetToggleState(false);
        return true;
    }

    TWindow* m_found = nullptr;

private:
    TButton* m_button;
    TWindow* m_groupStart;
    bool m_inGroup = false;
};

// Climbs to the topmost ancestor and compares it with the root. The root itself does not count,
// and neither does a tree that has been cut off, whose topmost window is some other window.
bool IsAttachedBelowRoot(const TWindow* window)
{
    TWindowManager* manager = GetWindowManager();
    if (!manager || !manager->GetRootWindow() || window == manager->GetRootWindow())
        return false;
    const TWindow* top = window;
    while (top->GetParent())
        top = top->GetParent();
    return top == manager->GetRootWindow();
}

// Answers false for a window that is not a button, so callers may pass any window class.
bool OpsClick(TWindow* window)
{
    TButton* button = WindowCast<TButton>(window);
    return button && button->Click();
}

bool OpsSendPress(TWindow* window)
{
    TButton* button = WindowCast<TButton>(window);
    return button && button->SendPress();
}
} // namespace

void RegisterButtonOps()
{
    // Every button constructor comes here, so a table already set for this class is left alone.
    if (GetButtonOps().classId == TButton::ClassId())
        return;
    TButtonOps ops;
    ops.classId = TButton::ClassId();
    ops.click = &OpsClick;
    ops.sendPress = &OpsSendPress;
    SetButtonOps(ops);
}

// ---- the Lua command ----

TButton::LuaAction::LuaAction(TLuaFunction* function) : m_function(function) {}

TButton::LuaAction::~LuaAction() = default;

void TButton::LuaAction::Do(TButton* button)
{
    // A null button is accepted and gives an empty name, so the message text is then just the
    // prefix.
    const TSharedString name = button ? button->GetName() : TSharedString();
    auto* message = new TMessage(kMsgCommandOnly, TSharedString("LuaAction:") + name, nullptr);
    TWindowManager* manager = GetWindowManager();
    if (!manager)
    {
        delete message;
        return;
    }
    // The command asks "GetButtonName" which button ran it.
    if (TWindowScriptLink* script = manager->GetWindowScript())
        SetLuaGlobalStringFunction(script->GetLuaState(), "GetButtonName", name);
    // Each run gets a fresh copy of the function, because the action keeps its own for the next
    // click.
    manager->OnScriptMessage(message, m_function ? new TLuaFunction(*m_function) : nullptr);
}

// ---- the button ----

TButton::TButton() : TLayeredWindow(4)
{
    RegisterButtonOps();
}

TButton::~TButton()
{
    // Gives back a capture the button may still hold before its members go. The call is qualified
    // because an override in a derived class is already out of reach here.
    TButton::OnMouseLeave();
    m_mask.clear();
    m_action.reset();
    m_clickSound.reset();
    m_rolloverSound.reset();
}

TWindow* TButton::Create()
{
    return new TButton();
}

TClassId TButton::ClassId()
{
    return MakeClassId(&TButton::Create);
}

const char* TButton::GetClassName() const
{
    return "TButton";
}

bool TButton::IsKindOf(TClassId id) const
{
    return id == ClassId() || TLayeredWindow::IsKindOf(id);
}

bool TButton::Activate()
{
    SetLook(kLookNormal);
    return true;
}

void TButton::Init(TWindowStyle& style)
{
    TLayeredWindow::Init(style);

    const TSharedString sound = style.GetString("sound", "");
    const TSharedString rollover = style.GetString("rolloversound", "");
    const TSharedString mask = style.GetString("mask", "");
    // The type comes before "on" and "graphics": SetToggleState looks at it to treat radio buttons
    // as a group, and it decides how many layers are filled.
    SetType(style.GetInt("type", kPush));
    const float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    uint32_t flags = 0;
    if (style.GetBool("sendToParent", false))
        flags |= kWinSendToParent;
    if (style.GetBool("beginGroup", false))
        flags |= kWinBeginGroup;
    if (style.GetBool("close", false))
        flags |= kWinClose;
    if (style.GetBool("default", false))
        flags |= kWinDefault;
    if (style.GetBool("cancel", false))
        flags |= kWinCancel;
    if (style.GetBool("on", false))
        SetToggleState(true);
    AddFlags(flags);

    if (sound.NotEmpty())
        LoadSound(kClickSound, sound);
    if (rollover.NotEmpty())
        LoadSound(kRolloverSound, rollover);
    if (mask.NotEmpty())
        SetMask(TImage::FetchTexture(mask));

    if (std::unique_ptr<TLuaTable> graphics = style.GetTable("graphics"))
    {
        const bool hflip = style.GetBool("hflip", false);
        const bool vflip = style.GetBool("vflip", false);
        const bool rotate = style.GetBool("rotate", false);
        int32_t drawFlags = 0;
        if (hflip || vflip)
            drawFlags =
                kDrawFlipInPlace | (hflip ? uint32_t(kDrawFlipX) : 0u) | (vflip ? uint32_t(kDrawFlipY) : 0u);
        // A push button uses normal, pressed and rollover; toggles and radios add a fourth picture
        // for rollover while on.
        const int layers = m_type == kPush ? 3 : 4;
        TImage* last = nullptr;
        for (int i = 0; i < layers; ++i)
        {
            SelectLayer(i);
            // Lua tables count from 1, so layer 0 takes entry 1.
            const TSharedString name = graphics->GetStringAt(i + 1, "");
            if (name.NotEmpty())
            {
                auto* image = new TImage(true);
                image->SetName(FormatString("image%d", i));
                image->SetDrawFlags(drawFlags);
                image->SetRotated(rotate);
                image->SetTexture(TImage::FetchTexture(name), scale);
                if (AddChild(image, true))
                    last = image;
            }
            else if (last)
            {
                // An empty name shows the previous picture again by adding the same image window
                // to this layer. With "a", "", "b" on a push button, layers 0 and 1 share a and
                // layer 2 shows b. Empty names before the first picture leave their layers without
                // one.
                AddChild(last, true);
            }
        }
        FitToChildren();
    }

    if (std::unique_ptr<TLuaFunction> command = style.GetFunction("command"))
        SetAction(new LuaAction(command.release()));

    SelectLayer(-1);
}

void TButton::PostChildrenInit(TWindowStyle& style)
{
    TLayeredWindow::PostChildrenInit(style);
    // Init ends with no look's layer chosen, so this picks the first one to show: layer 0, or
    // layer 1 for a toggle or radio that starts on.
    SetLook(kLookNormal);
}

void TButton::SetLook(int look)
{
    // The old look is saved first because SetState needs both to decide on the rollover sound, and
    // overrides of SetState may already read the new one from GetLook.
    const int previous = m_look;
    m_look = static_cast<uint8_t>(look & 0x7);
    SetState(m_look, previous);
}

void TButton::SetState(int newLook, int oldLook)
{
    // The rollover sounds on entering that look, except straight after a click. Passing the same
    // look twice, as the toggle methods do, only picks the layer and stays silent.
    if (newLook != oldLook && newLook != kLookPressed && oldLook != kLookClicked && IsEnabledAndVisible())
        if (newLook == kLookRollover)
            PlaySound(m_rolloverSound);

    // The clicked look has no column in the table below, so the layer already showing stays.
    if (m_type > kRadio || newLook == kLookClicked)
        return;
    // Rows are off and on, columns normal, pressed and rollover. While on, normal shows layer 1
    // and pressed shows layer 0, so a held button previews the state a click leads to; rollover
    // while on shows layer 3.
    static const int kLayers[2][3] = {{0, 1, 2}, {1, 0, 3}};
    if (newLook < 0 || newLook > kLookRollover)
        return;
    const bool on = m_type != kPush && m_on;
    SelectLayer(kLayers[on ? 1 : 0][newLook]);
}

void TButton::PlaySound(const std::shared_ptr<TSound>& sound)
{
    if (sound)
        sound->Play(false, 0.0f);
}

void TButton::SetToggleState(bool on)
{
    // The others are turned off through SetToggleState(false), which skips this branch, so the
    // calls do not recurse through the group.
    if (on && m_type == kRadio)
        TurnOffGroup();
    m_on = on ? 1 : 0;
    SetState(m_look, m_look);
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

void TButton::TurnOffGroup()
{
    TWindow* parent = GetParent();
    if (!parent)
        return;
    TRadioButtonSpider find(this, nullptr);
    parent->WalkChildren(find);
    // Without a window that begins a group at or before the button there is no known range, and
    // the other buttons keep their state.
    if (!find.m_found)
        return;
    TRadioButtonSpider turnOff(this, find.m_found);
    parent->WalkChildren(turnOff);
}

void TButton::Toggle()
{
    // Flips only this button: unlike SetToggleState it neither touches a radio group nor
    // invalidates the manager.
    m_on = m_on ? 0 : 1;
    SetState(m_look, m_look);
}

void TButton::SetAction(Action* action)
{
    m_action.reset(action);
}

void TButton::SetMask(const TTexturePtr& texture)
{
    if (!texture)
        return;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!texture->Lock(&pixels, &pitch, 1) || !pixels)
        return;
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    // The mask is copied so hit tests need no texture lock. A null texture or a failed lock
    // returns earlier and keeps the previous mask.
    std::vector<uint32_t> copy(static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            copy[static_cast<size_t>(row) * width + column] =
                pixels[static_cast<size_t>(row) * pitch + column];
    texture->Unlock();
    m_mask.swap(copy);
    m_maskWidth = width;
    m_maskHeight = height;
}

void TButton::LoadSound(int which, const TSharedString& name)
{
    std::shared_ptr<TSound> sound = TSound::Get(name + "?inmemory", false);
    if (which == kRolloverSound)
        m_rolloverSound = sound;
    else
        m_clickSound = sound;
}

std::shared_ptr<TSound> TButton::GetSound(int which) const
{
    return which == kRolloverSound ? m_rolloverSound : m_clickSound;
}

// More than a test: when the point is outside, it also resets the look and releases the capture
// through OnMouseLeave. Callers must not expect the look they set before to survive a true result.
bool TButton::IsOutsideMask(const TPoint& point)
{
    const TRect client = GetClientRect();
    if (!client.Contains(point))
    {
        OnMouseLeave();
        return true;
    }
    if (!HasMask())
        return false;
    // The mask is stretched over the client area. With a client width of 200 and a mask width of
    // 50, a cell is 4 wide, and a point 130 from the left falls in column 32.
    const float cellWidth = static_cast<float>(client.right - client.left) / m_maskWidth;
    const float cellHeight = static_cast<float>(client.bottom - client.top) / m_maskHeight;
    const int column = cellWidth > 0 ? static_cast<int>((point.x - client.left) / cellWidth) : -1;
    const int row = cellHeight > 0 ? static_cast<int>((point.y - client.top) / cellHeight) : -1;
    if (column >= 0 && column < m_maskWidth && row >= 0 && row < m_maskHeight)
    {
        const uint32_t pixel = m_mask[static_cast<size_t>(row) * m_maskWidth + column];
        const uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
        // One colour channel of 20 or more makes the pixel part of the button; darker pixels are
        // outside. Alpha plays no part.
        if (red > 19 || green > 19 || blue > 19)
            return false;
    }
    OnMouseLeave();
    return true;
}

bool TButton::OnMouseDown(const TPoint& point)
{
    // In any other look the capture was already taken, by OnMouseMove for the rollover.
    if (m_look == kLookNormal)
        SetCapture(true);
    SetLook(kLookPressed);
    // Tested last, so that a press outside the mask undoes both the pressed look and the capture.
    IsOutsideMask(point);
    return true;
}

bool TButton::OnMouseMove(const TPoint& point)
{
    if (IsOutsideMask(point))
        return false;
    if (m_look != kLookNormal)
        return true;
    SetLook(kLookRollover);
    SetCapture(true);
    return true;
}

bool TButton::OnMouseUp(const TPoint& point)
{
    // A normal look means the pointer left after the press, so the release does not click.
    if (m_look == kLookNormal || IsOutsideMask(point))
        return true;
    // When Click answers false it has already reset the look and the capture, and the rollover
    // look must not come back.
    if (m_look == kLookPressed && !Click())
        return true;
    if (IsEnabledAndVisible())
        SetLook(kLookRollover);
    else
        OnMouseLeave();
    return true;
}

bool TButton::OnMouseLeave()
{
    if (m_look != kLookNormal)
        SetCapture(false);
    SetLook(kLookNormal);
    return true;
}

// Returns true when the button is still in place under the same top modal window, and false after
// it has reset itself with OnMouseLeave.
bool TButton::Click()
{
    // The clicked look keeps the layer and keeps the release from sounding the rollover.
    m_look = kLookClicked;
    SetState(kLookClicked, kLookPressed);
    if (IsEnabledAndVisible())
        PlaySound(m_clickSound);

    // Read before SendPress, because the action may detach the button from its modal window.
    TModalWindow* modal = GetModalParent();
    if (!SendPress())
    {
        // The state changes after the action's Do has been called, so during that call IsOn still
        // gives the old value. A radio button only ever goes on by a click; a toggle flips.
        if (m_type == kRadio)
            SetToggleState(true);
        else if (m_type == kToggle)
            Toggle();
        TWindowManager* manager = GetWindowManager();
        if (manager && manager->GetTopModal() == modal)
            return true;
    }
    OnMouseLeave();
    return false;
}

bool TButton::SendPress()
{
    TWindowManager* manager = GetWindowManager();
    const uint32_t flags = GetFlags();
    if (flags & kWinClose)
    {
        if (TModalWindow* modal = GetModalParent())
        {
            // The close message is queued ahead of the press message, and the script's
            // gReturnValue names the button that closed the window.
            Queue(new TMessage(kMsgCloseWindow, modal->GetIdText(), nullptr));
            if (TWindowScriptLink* script = manager ? manager->GetWindowScript() : nullptr)
                SetLuaGlobalString(script->GetLuaState(), "gReturnValue", GetName());
        }
    }

    TWindow* target = GetParent();
    if (flags & kWinSendToParent)
    {
        TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
        target = top ? top->GetParent() : nullptr;
    }
    // The name and target are fixed before the action runs, since afterwards the parent or the top
    // modal window may have changed.
    auto* press = new TMessage(kMsgButtonPress, GetName(), target);
    if (!m_action)
    {
        Queue(press);
        return false;
    }
    m_action->Do(this);
    // Reads the button after its action has run, so an action may detach the button but the object
    // has to outlive the call.
    if (IsAttachedBelowRoot(this))
    {
        Queue(press);
        return false;
    }
    // The command tore the button's tree down: only a press meant for the parent still has somewhere to go.
    if (flags & kWinSendToParent)
        Queue(press);
    else
        delete press;
    return true;
}
} // namespace TS50

namespace TS50
{
void SetChildLabel(TWindow* window, const TSharedString& text)
{
    // A null window is accepted and ignored.
    if (TText* label = window ? WindowCast<TText>(window->FindChild("label")) : nullptr)
        label->SetText(text);
}

TSharedString GetChildLabel(TWindow* window)
{
    if (TText* label = window ? WindowCast<TText>(window->FindChild("label")) : nullptr)
        return label->GetText();
    // An empty result can mean a null window, no text child of that name, or a label with empty
    // text.
    return TSharedString();
}
} // namespace TS50
