// TFBUI_Response: polls its request every 20 ms and calls the dialog script back once.
#include "core/online/fbuiresponse.h"

#include "core/base/formatstring.h"
#include "core/online/facebookinterface.h"
#include "core/online/facebooksession.h"
#include "core/window/windowstyle.h"

namespace TSFacebook
{
using namespace TS50;

namespace
{
// Watches one session request and reports its outcome to the window's script. PostChildrenInit
// finds the request by id and starts the timer; each tick reads the status, and a final one runs a
// single script statement and ends the timer by returning false.
constexpr int kPollMs = 20;
} // namespace

TWindow* TFBUI_Response::Create()
{
    return new TFBUI_Response;
}

TClassId TFBUI_Response::ClassId()
{
    return MakeClassId(&TFBUI_Response::Create);
}

bool TFBUI_Response::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

TFBUI_Response::~TFBUI_Response()
{
    // With "removerequest" false the request stays in the session, where another window such as
    // the friend picker can still find it by id.
    if (m_request && m_removeRequest)
        if (TFacebookSession* session = TFacebookSession::Peek())
            session->RemoveRequest(m_request->GetRequestId());
    m_request.reset();
}

void TFBUI_Response::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    const int id = static_cast<int>(style.GetNumber("requestid", 0.0));
    m_removeRequest = style.GetBool("removerequest", true);
    m_request = TFacebookSession::Get()->FindRequest(id);
    SetTimer(kPollMs, kScheduleFromRunTime);
}

bool TFBUI_Response::OnTimer()
{
    // An id the session does not know is reported as a network error, from the timer like the
    // other outcomes.
    if (!m_request)
    {
        RunScriptStatement("OnFBNetworkError();");
        return false;
    }
    // 0 is success, 2 a protocol error whose code goes into the statement, as in
    // "OnFBProtocolError(5);", and 3 a network error.
    switch (m_request->GetStatus())
    {
    case 0:
        RunScriptStatement("OnFBResponseReceived();");
        return false;
    case 2:
        RunScriptStatement(FormatString("OnFBProtocolError(%d);", m_request->GetErrorCode()));
        return false;
    case 3:
        RunScriptStatement("OnFBNetworkError();");
        return false;
    default:
        // Pending, or cancelled: a cancelled request never calls back.
        return true;
    }
}
} // namespace TSFacebook
