// The push, toggle and radio button.
#pragma once

#include "core/render/texture.h"
#include "core/window/layeredwindow.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50
{
class TLuaFunction;
class TSound;

// The push, toggle and radio button: a layered window whose layers hold its images (normal, pressed,
// rollover and, for toggles, the "on" variants). A click queues its press messages and runs its command.
class TButton : public TLayeredWindow
{
public:
    enum TType
    {
        kPush = 0,
        kToggle = 1,
        kRadio = 2,
    };
    enum TLook
    {
        kLookNormal = 0,
        kLookPressed = 1,
        kLookRollover = 2,
        kLookClicked = 3,
    };
    enum TWhichSound
    {
        kClickSound = 0,
        kRolloverSound = 1,
    };

    // What a click runs.
    class Action
    {
    public:
        virtual ~Action() = default;
        virtual void Do(TButton* button) { (void)button; }
    };
    // A Lua function run by the window script together with the press.
    class LuaAction : public Action
    {
    public:
        // Takes the function.
        explicit LuaAction(TLuaFunction* function);
        ~LuaAction() override;
        void Do(TButton* button) override;
        TLuaFunction* GetFunction() const { return m_function.get(); }

    private:
        std::unique_ptr<TLuaFunction> m_function;
    };

    TButton();
    ~TButton() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    bool Activate() override;
    void Init(TWindowStyle& style) override;
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;
    virtual bool Click();
    virtual void SetState(int newLook, int oldLook);
    virtual void SetLook(int look);

    // The factory registered as "Button".
    static TWindow* Create();
    static TClassId ClassId();

    int GetLook() const { return m_look; }
    int GetType() const { return m_type; }
    void SetType(int type) { m_type = static_cast<uint8_t>(type & 0xF); }
    bool IsOn() const { return m_on != 0; }
    void SetToggleState(bool on);
    void Toggle();
    // Takes the action; the previous one is deleted.
    void SetAction(Action* action);
    Action* GetAction() const { return m_action.get(); }
    void SetMask(const TTexturePtr& texture);
    bool HasMask() const { return m_maskWidth > 0 && m_maskHeight > 0; }
    void LoadSound(int which, const TSharedString& name);
    std::shared_ptr<TSound> GetSound(int which) const;
    bool IsOutsideMask(const TPoint& point);
    // Queues the press messages and runs the command; true when the command tore the button's tree down.
    bool SendPress();

private:
    void PlaySound(const std::shared_ptr<TSound>& sound);
    void TurnOffGroup();

    uint8_t m_type = kPush;
    uint8_t m_look = kLookNormal;
    uint8_t m_on = 0;
    std::unique_ptr<Action> m_action;
    std::shared_ptr<TSound> m_clickSound;
    std::shared_ptr<TSound> m_rolloverSound;
    std::vector<uint32_t> m_mask;
    int m_maskWidth = 0;
    int m_maskHeight = 0;
};

// Makes the modal window press buttons on hot keys, Enter and Escape; buttons do it when they are made.
void RegisterButtonOps();

// The text of the child named "label" anywhere below the window, when it is a text window.
void SetChildLabel(TWindow* window, const TSharedString& text);
TSharedString GetChildLabel(TWindow* window);
} // namespace TS50
