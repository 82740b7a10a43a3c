// TFBUI_Response ("FBUI_Response"): turns the outcome of one queued social request into one Lua callback.
#pragma once

#include "core/online/facebookrequest.h"
#include "core/window/window.h"

namespace TSFacebook
{
class TFBUI_Response : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TClassId ClassId();
    const char* GetClassName() const override { return "TFBUI_Response"; }
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    ~TFBUI_Response() override;

    // Style: "requestid" (the request watched), "removerequest" (default true).
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    bool OnTimer() override;

    const TFacebookRequestPtr& GetRequest() const { return m_request; }

private:
    TFacebookRequestPtr m_request;
    bool m_removeRequest = true;
};
} // namespace TSFacebook
