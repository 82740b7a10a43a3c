// A refresh listener's registration with the application, undone when the owner goes.
#pragma once

namespace TS50
{
class TEngineApp;
class TTask;
} // namespace TS50

// The application's refresh list owns a listener while it is registered; the owner of this registration
// takes it out and deletes it again, unless that application (and its list, with the listener) is gone.
class TRefreshRegistration
{
public:
    TRefreshRegistration() = default;
    ~TRefreshRegistration() { Remove(); }
    TRefreshRegistration(const TRefreshRegistration&) = delete;
    TRefreshRegistration& operator=(const TRefreshRegistration&) = delete;

    // Registers the listener (taking it); without an application it is deleted at once.
    void Add(TS50::TTask* listener);
    void Remove();
    bool IsRegistered() const { return m_listener != nullptr; }

private:
    TS50::TTask* m_listener = nullptr;
    TS50::TEngineApp* m_app = nullptr;
};
