// npcart: draws the villagers' pictures of the sample content: the friendship meter's back and bar, the quest
// marker's speech bubble and the mini map's three villager marks, and writes them as PNG files.
//
//   npcart [interface folder] [mini map folder]   (defaults "assets/ui" and "assets/minimap")
//
// The pictures are drawn from a few shapes so they can be remade at any time with the same result.

#include "common/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
const TColour kBorder{60, 44, 28, 255};

// The meter's frame: a dark rounded slot the bar is drawn into, 7 pixels in from the left and 3 from the top.
TPicture MeterBack()
{
    TPicture p(140, 22);
    p.RoundRect(0, 0, 140, 22, 6, {120, 92, 60, 255}, {80, 58, 36, 255}, kBorder);
    p.RoundRect(6, 2, 134, 20, 4, {40, 30, 22, 255}, {60, 46, 32, 255}, kBorder);
    return p;
}

// The bar, as wide as the slot's inside; its x scale shows the friendship fraction.
TPicture MeterFront()
{
    TPicture p(126, 16);
    p.RoundRect(0, 0, 126, 16, 4, {255, 150, 170, 255}, {210, 70, 100, 255}, {150, 40, 70, 255});
    for (int x = 3; x < 123; ++x)
        p.Set(x, 3, {255, 210, 220, 255});
    return p;
}

// The marker's bubble: a round white cloud with its tail at the bottom centre, where it stands.
TPicture Bubble()
{
    TPicture p(44, 52);
    p.Tail(22, 34, 8, 18, {255, 255, 250, 255}, kBorder);
    p.Disc(22, 21, 20, {255, 255, 250, 255}, kBorder);
    return p;
}

TPicture MapMark(const TColour& fill)
{
    TPicture p(14, 14);
    p.Disc(7, 7, 6.5, fill, {40, 30, 20, 255});
    return p;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string ui = argc > 1 ? argv[1] : "assets/ui";
    const std::string map = argc > 2 ? argv[2] : "assets/minimap";
    bool ok = MeterBack().Write(ui + "/npc_meter_back.png");
    ok = MeterFront().Write(ui + "/npc_meter_front.png") && ok;
    ok = Bubble().Write(ui + "/npc_bubble.png") && ok;
    ok = MapMark({255, 210, 40, 255}).Write(map + "/npc_havequest.png") && ok;
    ok = MapMark({230, 80, 60, 255}).Write(map + "/npc_needitems.png") && ok;
    ok = MapMark({90, 200, 90, 255}).Write(map + "/npc_haveitems.png") && ok;
    return ok ? 0 : 1;
}
