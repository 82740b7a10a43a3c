/*
 * Answers false for every module name, without looking at it.
 */
#include "core/app/gamestatemodule.h"

namespace TS50
{
bool LoadGameStateModule(const TSharedString&)
{
    return false;
}
} // namespace TS50
