// Stand-in for the text bubbles' shared table.
#include "shell/textbubble.h"

std::map<std::string, TS50::TTexturePtr>& TTextBubble::SharedTextures()
{
    static std::map<std::string, TS50::TTexturePtr> table;
    return table;
}

void TTextBubble::ReleaseSharedTextures()
{
    SharedTextures().clear();
}
