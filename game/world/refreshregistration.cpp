// A refresh listener's registration with the application, undone when the owner goes.
#include "world/refreshregistration.h"

#include "core/app/engineapp.h"
#include "core/base/task.h"

using namespace TS50;

// Holds at most one listener: Add first drops the one registered before.
void TRefreshRegistration::Add(TTask* listener)
{
    Remove();
    TEngineApp* app = TEngineApp::Get();
    if (!app)
    {
        delete listener;
        return;
    }
    m_listener = listener;
    m_app = app;
    app->AddRefreshListener(listener);
}

void TRefreshRegistration::Remove()
{
    if (m_listener && TEngineApp::Get() == m_app)
    {
        m_app->RemoveRefreshListener(m_listener);
        delete m_listener;
    }
    // Cleared in both cases, so a further Remove, such as the one from the destructor, does
    // nothing.
    m_listener = nullptr;
    m_app = nullptr;
}
