// uiart: draws the sample content's small interface pictures (button looks in several sizes, toggle and
// radio looks, the slider's rail and thumb, two panel backdrops, the reward dialog's column trays, the splash
// still, the mouse cursor, the hover bubbles' three pieces, the plant timer's quarter-circle pieces, two
// pairs of irregular tabs, the avatar creator's choice frames, the bag's slot frame and a text field), the
// ten colour-keyed cursor modes and the particle effects' pictures (a glint, a dust puff and the four-frame
// star sheet), and writes them as PNG files.
//
//   uiart [interface folder] [effects folder] [cursor folder]   (defaults "assets/ui", "assets/fx" and
//                                                                "assets/cursor")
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
const TColour kBorder{30, 40, 60, 255};
const TColour kWhite{255, 255, 255, 255};

// A quarter of the plant timer's ring: the picture's bottom-left corner is the dial's centre, and the quarter
// reaches up and to the right between the two radii.
TPicture Quarter(int size, double inner, double outer, const TColour& fill, const TColour& border)
{
    TPicture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const double d = std::hypot(x + 0.5, size - (y + 0.5));
            if (d < inner || d > outer)
                continue;
            p.Set(x, y, (d < inner + 1.0 || d > outer - 1.0) ? border : fill);
        }
    return p;
}

// A folder tab: a rounded top and sides that slant outwards, so neighbouring tabs overlap only where
// their pictures are clear.
TPicture Tab(int w, int h, const TColour& top, const TColour& bottom)
{
    TPicture p(w, h);
    const int slant = h / 2;
    for (int y = 0; y < h; ++y)
    {
        const int inset = slant - (y * slant) / h;
        for (int x = inset; x < w - inset; ++x)
        {
            const bool edge = x == inset || x == w - inset - 1 || y == 0;
            p.Set(x, y, edge ? kBorder : Mix(top, bottom, double(y) / std::max(1, h - 1)));
        }
    }
    return p;
}

TPicture Button(const TColour& top, const TColour& bottom, int w = 140, int h = 40)
{
    TPicture p(w, h);
    p.RoundRect(0, 0, w, h, std::min(8, std::min(w, h) / 4), top, bottom, kBorder);
    return p;
}

// A tick in the left part of a toggle look.
void Tick(TPicture& p, const TColour& c)
{
    for (int i = 0; i < 7; ++i)
        for (int t = 0; t < 3; ++t)
            p.Set(12 + i, 18 + i + t, c);
    for (int i = 0; i < 12; ++i)
        for (int t = 0; t < 3; ++t)
            p.Set(18 + i, 24 - i + t, c);
}

TPicture Radio(bool on, bool over)
{
    TPicture p(28, 28);
    p.Disc(14, 14, 13, over ? TColour{235, 240, 250, 255} : TColour{210, 215, 225, 255}, kBorder);
    if (on)
        p.Disc(14, 14, 6, TColour{40, 110, 200, 255}, TColour{40, 110, 200, 255});
    return p;
}

// The arrow pointer: white with a dark outline, its tip at (1, 1), inside 32 x 32.
TPicture Cursor()
{
    TPicture p(32, 32);
    const TColour dark{20, 20, 20, 255};
    for (int y = 1; y < 22; ++y)
    {
        const int width = y < 16 ? y : 16 - (y - 16);
        for (int x = 1; x <= 1 + std::max(0, width); ++x)
        {
            const bool edge = x == 1 || x == 1 + width || y == 21 || (y >= 16 && x == 1 + width);
            p.Set(x, y, edge ? dark : kWhite);
        }
    }
    // The tail.
    for (int y = 14; y < 28; ++y)
        for (int x = 7 + (y - 14) / 3; x < 11 + (y - 14) / 3; ++x)
            p.Set(x, y, (x == 7 + (y - 14) / 3 || x == 10 + (y - 14) / 3 || y == 27) ? dark : kWhite);
    return p;
}
// A cursor mode on the magenta colour key: a small arrow with its tip at (1, 1) and the mode's sign drawn
// by sign(picture) in the lower right.
template <class F> TPicture KeyedCursor(F sign)
{
    TPicture p(32, 32);
    const TColour key{255, 0, 255, 255}, dark{20, 20, 20, 255};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            p.Set(x, y, key);
    for (int y = 1; y < 13; ++y)
        for (int x = 1; x <= 1 + std::min(y, 13 - y); ++x)
            p.Set(x, y, x == 1 || x == 1 + std::min(y, 13 - y) ? dark : kWhite);
    sign(p);
    return p;
}

// The open hand of the pick-up cursor, in the lower right beside the arrow: a palm, four fingers spread
// upwards and a thumb to the left, in skin with a dark outline so it reads on grass and on panels alike.
void OpenHand(TPicture& p)
{
    bool mask[32][32] = {};
    auto fill = [&](double cx, double cy, double rx, double ry)
    {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0)
                    mask[y][x] = true;
            }
    };
    auto finger = [&](double x, double top, double bottom)
    {
        for (double y = top; y <= bottom; y += 0.5)
            fill(x, y, 1.8, 1.8);
    };
    fill(21.5, 24.5, 6.5, 6.0);
    finger(16.5, 13.5, 22.0);
    finger(20.0, 10.5, 21.0);
    finger(23.5, 10.5, 21.0);
    finger(27.0, 13.5, 22.0);
    for (double t = 0; t <= 1.0; t += 0.1)
        fill(15.0 - 4.0 * t, 25.0 - 5.0 * t, 1.9, 1.9);
    const TColour skin{245, 205, 165, 255}, shade{220, 170, 130, 255}, dark{70, 40, 25, 255};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            if (!mask[y][x])
                continue;
            const bool edge = x == 0 || y == 0 || x == 31 || y == 31 || !mask[y - 1][x] || !mask[y + 1][x] ||
                              !mask[y][x - 1] || !mask[y][x + 1];
            p.Set(x, y, edge ? dark : (y > 27 ? shade : skin));
        }
    // The creases between the fingers, down to the palm.
    for (int x : {18, 22, 25})
        for (int y = 15; y < 20; ++y)
            p.Set(x, y, shade);
}

// One piece of a hover bubble: the top cap's rounded upper corners, the plain middle that is stretched, or
// the bottom cap's rounded lower corners with the tip below its centre.
TPicture BubblePiece(int w, int piece, const TColour& fill, const TColour& border)
{
    const int h = piece == 0 ? 10 : (piece == 1 ? 8 : 18);
    TPicture p(w, h);
    if (piece == 0)
        p.RoundRect(0, 0, w, 20, 8, fill, fill, border);
    else if (piece == 1)
        p.RoundRect(0, -10, w, 20, 8, fill, fill, border);
    else
    {
        p.RoundRect(0, -10, w, 10, 8, fill, fill, border);
        for (int y = 9; y < h; ++y)
        {
            const int half = h - y;
            for (int x = w / 2 - half; x <= w / 2 + half; ++x)
                p.Set(x, y, x == w / 2 - half || x == w / 2 + half ? border : fill);
        }
    }
    return p;
}

// A white blob whose alpha falls from the centre to the rim: the particle takes its colour from the
// effect.
TPicture Glow(int size, double power)
{
    TPicture p(size, size);
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const double d = std::hypot(x + 0.5 - r, y + 0.5 - r) / r;
            if (d < 1.0)
                p.Set(x, y, {255, 255, 255, static_cast<int>(std::lround(255 * std::pow(1.0 - d, power)))});
        }
    return p;
}

// Four-pointed stars of growing size side by side: 8, 12, 16 and 20 pixels, each centred in its frame.
TPicture StarSheet()
{
    TPicture p(56, 20);
    const int sizes[4] = {8, 12, 16, 20};
    int left = 0;
    for (int size : sizes)
    {
        const double c = size / 2.0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const double dx = std::fabs(x + 0.5 - c) / c, dy = std::fabs(y + 0.5 - c) / c;
                // Bright along the two axes, a soft core between them.
                const double ray =
                    std::max(0.0, 1.0 - dx * 6.0) * (1.0 - dy) + std::max(0.0, 1.0 - dy * 6.0) * (1.0 - dx);
                const double core = std::max(0.0, 1.0 - std::hypot(dx, dy) * 2.0);
                const int a = static_cast<int>(std::lround(255 * std::min(1.0, ray + core)));
                if (a > 0)
                    p.Set(left + x, y, {255, 255, 255, a});
            }
        left += size;
    }
    return p;
}
} // namespace

// The splash still shown where a movie would play: a meadow panel with three thistle heads on their stems,
// the screen's size, since the splash scales its picture to the screen's height.
TPicture Splash()
{
    TPicture p(800, 600);
    p.RoundRect(0, 0, 800, 600, 24, {170, 215, 240, 255}, {90, 170, 90, 255}, kBorder);
    const TColour stem{40, 110, 50, 255}, head{150, 70, 170, 255}, rim{90, 40, 110, 255};
    const int xs[3] = {240, 400, 560};
    const int tops[3] = {240, 165, 270};
    for (int i = 0; i < 3; ++i)
    {
        for (int y = tops[i]; y < 555; ++y)
            for (int x = xs[i] - 5; x <= xs[i] + 5; ++x)
                p.Set(x, y, stem);
        p.Disc(xs[i] + 0.5, tops[i], 40, head, rim);
    }
    return p;
}

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "assets/ui";
    bool ok = true;
    auto write = [&](const TPicture& p, const char* name) { ok = p.Write(folder + "/" + name) && ok; };

    write(Button({120, 170, 235, 255}, {50, 90, 170, 255}), "button_normal.png");
    write(Splash(), "splash.png");
    write(Button({60, 100, 180, 255}, {110, 160, 230, 255}), "button_down.png");
    write(Button({160, 205, 255, 255}, {80, 130, 210, 255}), "button_over.png");

    // A button takes the size of its pictures, so the buttons of other sizes have pictures of their own
    // ("button_w<width>_<look>.png", 32 high): the hiscore table's arrows, its paging and its wide buttons.
    for (const int w : {28, 40, 100, 210})
    {
        const std::string stem = "button_w" + std::to_string(w) + "_";
        write(Button({120, 170, 235, 255}, {50, 90, 170, 255}, w, 32), (stem + "normal.png").c_str());
        write(Button({60, 100, 180, 255}, {110, 160, 230, 255}, w, 32), (stem + "down.png").c_str());
        write(Button({160, 205, 255, 255}, {80, 130, 210, 255}, w, 32), (stem + "over.png").c_str());
    }

    // The small square of a bag slot's corner: the "x" that takes a worn piece off.
    write(Button({120, 170, 235, 255}, {50, 90, 170, 255}, 16, 16), "button_16x16_normal.png");
    write(Button({60, 100, 180, 255}, {110, 160, 230, 255}, 16, 16), "button_16x16_down.png");
    write(Button({160, 205, 255, 255}, {80, 130, 210, 255}, 16, 16), "button_16x16_over.png");

    TPicture toggleOff = Button({200, 200, 205, 255}, {140, 140, 150, 255});
    TPicture toggleOffOver = Button({225, 225, 230, 255}, {165, 165, 175, 255});
    TPicture toggleOn = Button({130, 215, 130, 255}, {50, 150, 60, 255});
    Tick(toggleOn, kWhite);
    write(toggleOff, "toggle_off.png");
    write(toggleOffOver, "toggle_over.png");
    write(toggleOn, "toggle_on.png");

    write(Radio(false, false), "radio_off.png");
    write(Radio(false, true), "radio_over.png");
    write(Radio(true, false), "radio_on.png");

    // The rail is drawn upright (across it left to right, along it top to bottom): rounded ends and a
    // middle stretched along the slider; a horizontal slider lays it on its side.
    TPicture railStart(10, 8), railMiddle(10, 8), railEnd(10, 8);
    railStart.RoundRect(0, 0, 10, 16, 4, {90, 95, 110, 255}, {90, 95, 110, 255}, kBorder);
    railMiddle.RoundRect(0, -8, 10, 16, 4, {90, 95, 110, 255}, {90, 95, 110, 255}, kBorder);
    railEnd.RoundRect(0, -8, 10, 8, 4, {90, 95, 110, 255}, {90, 95, 110, 255}, kBorder);
    write(railStart, "slider_rail_start.png");
    write(railMiddle, "slider_rail_middle.png");
    write(railEnd, "slider_rail_end.png");

    TPicture thumb(20, 30), thumbOver(20, 30);
    thumb.RoundRect(0, 0, 20, 30, 5, {235, 235, 240, 255}, {170, 175, 190, 255}, kBorder);
    thumbOver.RoundRect(0, 0, 20, 30, 5, {255, 250, 220, 255}, {230, 200, 120, 255}, kBorder);
    write(thumb, "slider_thumb.png");
    write(thumbOver, "slider_thumb_over.png");

    // The panel is drawn at twice its size.
    TPicture panel(300, 240);
    panel.RoundRect(0, 0, 300, 240, 10, {250, 246, 236, 255}, {222, 214, 196, 255}, {110, 90, 60, 255});
    write(panel, "panel.png");
    // The reward dialog's column trays: a cap with rounded upper corners, a middle of plain sides for one to
    // four rows (the tray takes its picture's size: a 22-pixel heading and 50 pixels a row) and the bottom
    // with rounded lower corners. All are 196 wide.
    {
        const TColour fill{255, 248, 228, 255}, edge{150, 118, 76, 255};
        TPicture top(196, 12), bottom(196, 12);
        top.RoundRect(0, 0, 196, 24, 8, fill, fill, edge);
        bottom.RoundRect(0, -12, 196, 12, 8, fill, fill, edge);
        write(top, "reward_tray_top.png");
        write(bottom, "reward_tray_bot.png");
        for (int rows = 1; rows <= 4; ++rows)
        {
            const int h = 22 + rows * 50;
            TPicture middle(196, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < 196; ++x)
                    middle.Set(x, y, x == 0 || x == 195 ? edge : fill);
            write(middle, ("reward_tray_mid" + std::to_string(rows) + ".png").c_str());
        }
    }
    // The bag's taller panel, drawn at its own size.
    TPicture tallPanel(300, 360);
    tallPanel.RoundRect(0, 0, 300, 360, 10, {250, 246, 236, 255}, {222, 214, 196, 255}, {110, 90, 60, 255});
    write(tallPanel, "panel_tall.png");
    // Panels drawn at their own sizes for the windows that hold them ("panel_<w>x<h>.png"), so no window
    // cuts off its backdrop's edge nor shows a second backdrop's edge across its middle: the seed menu, the
    // social network's login and post panels.
    const int kPanelSizes[][2] = {{300, 300}, {360, 160}};
    for (const auto& size : kPanelSizes)
    {
        TPicture sized(size[0], size[1]);
        sized.RoundRect(0, 0, size[0], size[1], 10, {250, 246, 236, 255}, {222, 214, 196, 255},
                        {110, 90, 60, 255});
        write(sized, ("panel_" + std::to_string(size[0]) + "x" + std::to_string(size[1]) + ".png").c_str());
    }

    write(Cursor(), "cursor.png");

    // The plant timer: a dark ring, green and red fills inside it, a hand from the centre upwards and a
    // small cap over the centre.
    const TColour timerBorder{40, 50, 40, 255};
    write(Quarter(24, 14.0, 24.0, {70, 70, 80, 200}, timerBorder), "plant_timer_back.png");
    write(Quarter(24, 15.0, 23.0, {90, 200, 80, 255}, {60, 150, 50, 255}), "plant_timer_front_green.png");
    write(Quarter(24, 15.0, 23.0, {220, 70, 60, 255}, {160, 40, 30, 255}), "plant_timer_front_red.png");
    TPicture hand(4, 22);
    hand.RoundRect(0, 0, 4, 22, 1, {250, 250, 240, 255}, {200, 200, 190, 255}, timerBorder);
    write(hand, "plant_timer_hand.png");
    TPicture cap(12, 12);
    cap.Disc(6.0, 6.0, 5.5, {250, 240, 200, 255}, timerBorder);
    write(cap, "plant_timer_overlay.png");

    // Two tabs of the gallery's tab panel.
    write(Tab(140, 36, {250, 220, 150, 255}, {220, 170, 90, 255}), "tab_gold.png");
    write(Tab(140, 36, {170, 220, 250, 255}, {90, 150, 220, 255}), "tab_blue.png");

    // The avatar creator's choice frames, the size of a choice slot: a pale card with a blue edge, and the
    // one worn with a broad gold edge, so the small figure inside stays in view.
    TPicture choice(120, 130), choiceGold(120, 130);
    choice.RoundRect(0, 0, 120, 130, 10, {90, 150, 220, 255}, {90, 150, 220, 255}, kBorder);
    choice.RoundRect(3, 3, 117, 127, 8, {246, 250, 255, 255}, {214, 228, 244, 255}, {90, 150, 220, 255});
    choiceGold.RoundRect(0, 0, 120, 130, 10, {230, 180, 60, 255}, {200, 140, 40, 255}, {120, 80, 20, 255});
    choiceGold.RoundRect(6, 6, 114, 124, 7, {255, 250, 228, 255}, {246, 228, 180, 255}, {200, 150, 50, 255});
    write(choice, "choice_frame.png");
    write(choiceGold, "choice_frame_gold.png");

    // A button takes the size of its pictures, so each tab size has its own ("tab_<w>x<h>_<colour>.png"):
    // the bag's tabs, the workbench's kinds, clothing slots and recipe slots.
    const int kTabSizes[][2] = {{100, 26}, {90, 26}, {58, 22}, {80, 22}, {150, 42}};
    for (const auto& size : kTabSizes)
    {
        const std::string stem = "tab_" + std::to_string(size[0]) + "x" + std::to_string(size[1]) + "_";
        if (size[1] >= 40)
        {
            // A recipe slot holds an icon at its left edge: a rounded card rather than a slanted tab.
            TPicture gold(size[0], size[1]), blue(size[0], size[1]);
            gold.RoundRect(0, 0, size[0], size[1], 6, {250, 225, 160, 255}, {230, 185, 100, 255}, kBorder);
            blue.RoundRect(0, 0, size[0], size[1], 6, {205, 230, 250, 255}, {150, 190, 230, 255}, kBorder);
            write(gold, (stem + "gold.png").c_str());
            write(blue, (stem + "blue.png").c_str());
            continue;
        }
        write(Tab(size[0], size[1], {250, 220, 150, 255}, {220, 170, 90, 255}), (stem + "gold.png").c_str());
        write(Tab(size[0], size[1], {170, 220, 250, 255}, {90, 150, 220, 255}), (stem + "blue.png").c_str());
    }
    // The frame around each bag slot: only an edge, so the item's picture inside it shows whole, and a pale
    // plate in its bottom-right corner on which the stack's count stands out in dark ink, whatever the
    // picture or the panel behind it.
    TPicture slotFrame(48, 48);
    slotFrame.RoundRect(0, 0, 48, 48, 6, {150, 130, 100, 255}, {120, 100, 70, 255}, {90, 70, 45, 255});
    for (int y = 3; y < 45; ++y)
        for (int x = 3; x < 45; ++x)
            slotFrame.Set(x, y, {0, 0, 0, 0});
    slotFrame.RoundRect(24, 31, 46, 46, 4, {255, 250, 232, 255}, {244, 232, 200, 255}, {90, 70, 45, 255});
    write(slotFrame, "bag_slot.png");

    // A text field: white, sunk into a dark edge. The name dialog's is "text_field.png"; fields of other
    // sizes (the gallery's and the widget page's names, the score form, the developer console's line) have
    // "text_field_<w>x<h>.png".
    const int kFieldSizes[][2] = {{260, 34}, {230, 32}, {240, 32}, {244, 30}, {380, 30}};
    for (const auto& size : kFieldSizes)
    {
        TPicture field(size[0], size[1]);
        field.RoundRect(0, 0, size[0], size[1], 5, {236, 236, 232, 255}, {255, 255, 255, 255},
                        {90, 80, 60, 255});
        const std::string name =
            size[0] == 260 ? std::string("text_field.png")
                           : "text_field_" + std::to_string(size[0]) + "x" + std::to_string(size[1]) + ".png";
        write(field, name.c_str());
    }

    // Hover bubbles: the normal and wide ones pale, the refusal one reddish.
    const struct
    {
        const char* style;
        int width;
        TColour fill;
    } bubbles[] = {{"yes", 140, {255, 250, 225, 255}},
                   {"no", 140, {250, 205, 195, 255}},
                   {"wide_yes", 240, {255, 250, 225, 255}}};
    const char* pieces[] = {"top", "middle", "bottom"};
    for (const auto& b : bubbles)
        for (int piece = 0; piece < 3; ++piece)
        {
            const std::string name = std::string("rollover_") + b.style + "_" + pieces[piece] + ".png";
            ok = BubblePiece(b.width, piece, b.fill, {110, 90, 60, 255}).Write(folder + "/" + name) && ok;
        }

    const std::string cursors = argc > 3 ? argv[3] : "assets/cursor";
    const TColour dark{20, 20, 20, 255};
    auto box = [](TPicture& p, int x0, int y0, int x1, int y1, const TColour& c)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                p.Set(x, y, c);
    };
    auto cross = [&](TPicture& p)
    {
        for (int i = 0; i < 12; ++i)
            for (int t = 0; t < 2; ++t)
            {
                p.Set(18 + i + t, 18 + i, {200, 30, 30, 255});
                p.Set(29 - i + t, 18 + i, {200, 30, 30, 255});
            }
    };
    TPicture arrow = KeyedCursor([](TPicture&) {});
    ok = arrow.Write(cursors + "/cursor.png") && ok;
    ok = KeyedCursor(
             [&](TPicture& p)
             {
                 box(p, 14, 12, 28, 30, {200, 150, 60, 255});
                 box(p, 16, 16, 26, 22, {90, 160, 60, 255});
             })
             .Write(cursors + "/seedpacket.png") &&
         ok;
    ok = KeyedCursor(
             [&](TPicture& p)
             {
                 box(p, 12, 18, 26, 30, {70, 130, 210, 255});
                 box(p, 26, 14, 30, 20, {70, 130, 210, 255});
             })
             .Write(cursors + "/wateringcan.png") &&
         ok;
    ok = KeyedCursor(OpenHand).Write(cursors + "/open.png") && ok;
    ok = KeyedCursor(
             [&](TPicture& p)
             {
                 box(p, 19, 10, 22, 22, {130, 90, 50, 255});
                 box(p, 14, 22, 27, 31, {150, 150, 160, 255});
             })
             .Write(cursors + "/shovel.png") &&
         ok;
    ok = KeyedCursor([&](TPicture& p) { p.Disc(21, 20, 9, kWhite, dark); })
             .Write(cursors + "/talkbubble.png") &&
         ok;
    ok = KeyedCursor(
             [&](TPicture& p) {
                 p.Disc(21, 21, 9, {220, 60, 40, 255}, dark);
             })
             .Write(cursors + "/attack.png") &&
         ok;
    ok = KeyedCursor(
             [&](TPicture& p) {
                 p.Disc(21, 21, 9, {240, 200, 40, 255}, {150, 110, 20, 255});
             })
             .Write(cursors + "/sell.png") &&
         ok;
    ok = KeyedCursor(
             [&](TPicture& p)
             {
                 box(p, 19, 10, 22, 22, {130, 90, 50, 255});
                 cross(p);
             })
             .Write(cursors + "/nodig.png") &&
         ok;
    ok = KeyedCursor(
             [&](TPicture& p)
             {
                 box(p, 14, 12, 17, 30, {130, 90, 50, 255});
                 box(p, 25, 12, 28, 30, {130, 90, 50, 255});
                 cross(p);
             })
             .Write(cursors + "/noclimb.png") &&
         ok;

    const std::string fx = argc > 2 ? argv[2] : "assets/fx";
    ok = Glow(16, 1.5).Write(fx + "/spark.png") && ok;
    ok = Glow(24, 0.8).Write(fx + "/puff.png") && ok;
    ok = StarSheet().Write(fx + "/twinkle.png") && ok;
    return ok ? 0 : 1;
}
