// The score-submission window: the dialog's setup statements, the submission and its 20 ms poll.
#pragma once

#include "core/base/sharedstring.h"
#include "core/window/window.h"

namespace TS50
{
class TVtHiscores;
class TWindowManager;
} // namespace TS50

// Window type "SubmitWindow". The dialog script calls "SubmitToServer" (bound by the window built last,
// a no-op once it is gone); the window then polls the hiscore client every 20 ms, shows its error text or
// closes the dialog with gReturnValue set to 'qualified' or 'success'.
class TServerSubmit : public TS50::TWindow
{
public:
    TServerSubmit();
    ~TServerSubmit() override;
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;

    // Registers "SubmitWindow" and the Lua global "GetLuaServerSubmitSetupVars".
    static void Register(TS50::TWindowManager* manager);

    bool OnMessage(TS50::TMessage* message) override;
    bool OnTimer() override;

    void SubmitToServer(const TS50::TSharedString& name, const TS50::TSharedString& account,
                        const TS50::TSharedString& password, bool remember, bool medalsOnly);

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    static void RegisterSetupLuaApi();
    void ShowError(const TS50::TSharedString& text);
    // The string-table label of why the last Submit sent nothing.
    const char* NotSentLabel() const;

    TS50::TVtHiscores* m_hiscores = nullptr;
};

// The dialog's starting values as Lua assignments; every text is quoted, so whatever the player typed
// stays a value.
TS50::TSharedString GetLuaServerSubmitSetupVars(bool medalsMode);
