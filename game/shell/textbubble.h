// Stand-in for the text bubble: only its shared table of textures, until the real bubble lands.
#pragma once

#include "core/render/texture.h"

#include <map>
#include <string>

class TTextBubble
{
public:
    // The bubbles' shared textures by name.
    static std::map<std::string, TS50::TTexturePtr>& SharedTextures();
    // Empties the shared table (and would remove the device-refresh listener).
    static void ReleaseSharedTextures();
};
