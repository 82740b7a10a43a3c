// Window messages and their listeners.
#include "core/window/message.h"

namespace TS50
{
// Stores a message's type, text and target, and answers kind queries by comparing class ids, which
// a derived class extends by overriding IsKindOf.
TMessage::TMessage(int type, const TSharedString& text, TWindow* target)
    : m_type(type), m_text(text), m_target(target)
{
}

TMessage::~TMessage() = default;

TClassId TMessage::ClassId()
{
    return MakeClassId(&TMessage::ClassId);
}

const char* TMessage::GetClassName() const
{
    return "TMessage";
}

bool TMessage::IsKindOf(TClassId id) const
{
    return id == ClassId();
}
} // namespace TS50
