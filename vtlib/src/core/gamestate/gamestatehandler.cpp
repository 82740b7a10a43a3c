// A watcher of the game state that sees, and may take over, its writes and reads.
#include "core/gamestate/gamestatehandler.h"

namespace TS50
{
TSharedString TGameStateHandler::GetState(const char*, const char* value)
{
    return TSharedString(value);
}
} // namespace TS50
