// A tab: an overlapping button that always tests its pixels and, when chosen, comes to the front.
#pragma once

#include "shell/overlappingbutton.h"

// Window type "TabbedButton". Choosing it (a click, or its state changing while it is on) moves it to the
// front of its parent and switches off every other button of that parent, tab or not.
class TTabbedButton : public TOverlappingButton
{
public:
    TTabbedButton();
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;
    bool IsInstanceOf(TS50::TClassId id) const override { return IsKindOf(id); }

    void SetState(int newLook, int oldLook) override;
    bool Click() override;
    void SelectTab();
};
