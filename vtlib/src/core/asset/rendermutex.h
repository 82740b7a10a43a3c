// The renderer's recursive render mutex, shared by asset waits and texture uploads.
#pragma once

#include "core/base/mutex.h"
#include "core/base/sharedstring.h"

namespace TS50
{
// The renderer's recursive render mutex. It lives here, process-wide, so that the asset wait and the texture
// code can reach it before and without the renderer; the renderer front end locks this same mutex from draw
// begin to draw end.
TMutex& GetRenderMutex();

// The renderer's options as the asset code asks for them ("gfxnull"). The renderer installs its own query;
// until it does, the engine setting of the same name answers.
using TRendererOptionQuery = TSharedString (*)(const TSharedString& key);
void SetRendererOptionQuery(TRendererOptionQuery query);
TSharedString GetRendererOption(const TSharedString& key);
} // namespace TS50
