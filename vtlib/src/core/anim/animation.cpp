// The animation assets' class identifiers and container item names.
#include "core/anim/animation.h"

namespace TS50
{
void TAnimation::ClassId() {}
void T2dAnimation::ClassId() {}

TSharedString GetContainerItemName(const TSharedString& name)
{
    const int open = name.FindChar('<');
    if (open < 0)
        return TSharedString();
    const int close = name.FindChar('>');
    if (close <= open)
        return TSharedString();
    return name.Substring(open + 1, close - open - 1);
}
} // namespace TS50
