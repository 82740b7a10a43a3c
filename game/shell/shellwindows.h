// Stand-in: the shell's window classes that later issues build, as plain windows for now.
#pragma once

#include "shell/plainwindow.h"

// The game window: a plain window until it is built, that deletes the level's world on its way out, as the game
// window does, so that the next level can load. It hands mouse moves to the world and draws the world's
// overlays after its children.
class TGame : public TPlainWindow<TGame>
{
public:
    static constexpr const char* kClassName = "TGame";
    ~TGame() override;
    bool OnMouseMove(const TS50::TPoint& point) override;
    void PostDraw() override;
};
DECLARE_PLAIN_WINDOW(TMeterWindow);
DECLARE_PLAIN_WINDOW(TProgressBar);
