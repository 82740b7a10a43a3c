// Stand-in window classes: a plain window under a class's own name, until the issue that builds it lands.
#pragma once

#include "core/window/classid.h"
#include "core/window/window.h"

// A window that does nothing of its own but answers its class's name and kind test, so that scripts can
// create it by type name. TSelf names itself with kClassName.
template <class TSelf> class TPlainWindow : public TS50::TWindow
{
public:
    static TS50::TWindow* Create() { return new TSelf(); }
    static TS50::TClassId ClassId() { return TS50::MakeClassId(&TPlainWindow::Create); }
    const char* GetClassName() const override { return TSelf::kClassName; }
    bool IsKindOf(TS50::TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
};

// Declares class Name as a plain stand-in window.
#define DECLARE_PLAIN_WINDOW(Name)                                                                         \
    class Name : public TPlainWindow<Name>                                                                 \
    {                                                                                                      \
    public:                                                                                                \
        static constexpr const char* kClassName = #Name;                                                  \
    }
