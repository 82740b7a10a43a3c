#include "core/gamestate/gamestatehandler.h"

namespace TS50
{
TSharedString TGameStateHandler::GetState(const char*, const char* value)
{
    return TSharedString(value);
}
} // namespace TS50
