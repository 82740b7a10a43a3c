#pragma once

#include "core/window/platformevent.h"

// A small stand-in game that exercises the engine's start-up, frame loop and shutdown until the game's own
// shell replaces it: it opens the 800x600 screen, runs the content's "scripts/mainloop.lua" through the
// window script, draws the window tree, counts frames and quits on a close request.
//
// Without a display it stops by itself after "quitafterframes" frames (600 when the setting is absent);
// with a window the setting is only obeyed when given, 0 meaning no limit.

// The game's fixed settings.
void ConfigureGameSettings();

// The five callbacks.
bool vtInit(const char* commandLine);
bool GameOnEvent(TS50::TPlatformEvent* event);
void GameUpdate(float elapsedSeconds);
void GameDraw();
void GameShutdown();

// What the test game saw, for tests.
struct TTestGameStats
{
    int frames = 0;
    int events = 0;
    int closeRequests = 0;
    int lastMouseX = 0, lastMouseY = 0;
    int frameLimit = 0;
};
const TTestGameStats& GetTestGameStats();
