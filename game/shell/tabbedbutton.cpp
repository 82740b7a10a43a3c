// The tabbed button: selecting the tab brings it to the front and turns its sibling buttons off.
#include "shell/tabbedbutton.h"

using namespace TS50;

namespace
{
// Skips the first child (the selected tab, now in front) and switches every later button off.
class TTabbedButtonSpider : public TWindowSpider
{
public:
    bool Visit(TWindow* window) override
    {
        if (m_first)
        {
            m_first = false;
            return true;
        }
        if (TButton* button = WindowCast<TButton>(window))
            button->SetToggleState(false);
        return true;
    }

private:
    bool m_first = true;
};
} // namespace

TTabbedButton::TTabbedButton()
{
    SetPixelHitTest(true);
}

TWindow* TTabbedButton::Create()
{
    return new TTabbedButton();
}

TClassId TTabbedButton::ClassId()
{
    return MakeClassId(&TTabbedButton::Create);
}

const char* TTabbedButton::GetClassName() const
{
    return "TTabbedButton";
}

bool TTabbedButton::IsKindOf(TClassId id) const
{
    return id == ClassId() || TOverlappingButton::IsKindOf(id);
}

void TTabbedButton::SetState(int newLook, int oldLook)
{
    TButton::SetState(newLook, oldLook);
    if (IsOn())
        SelectTab();
}

bool TTabbedButton::Click()
{
    const bool result = TButton::Click();
    SelectTab();
    return result;
}

void TTabbedButton::SelectTab()
{
    TWindow* parent = GetParent();
    if (!parent)
        return;
    MoveInParent(1);
    TTabbedButtonSpider spider;
    parent->WalkChildren(spider);
}
