// Where the game's picture lies in the window the system shows, and the way back for the mouse.
#pragma once

namespace TS50
{
// The back buffer is shown in the system's window scaled evenly and centred, with black bars where the
// shapes differ. The picture is drawn through ToOutput and the mouse comes back through ToBuffer, so
// whatever size the system really gives the window (windowed, full screen with or without a window
// manager, letterboxed) the pointer lands on what is drawn under it.
struct TScreenMapping
{
    // The picture's rectangle in output pixels.
    int x = 0, y = 0, width = 0, height = 0;
    // The back buffer's size.
    int bufferWidth = 0, bufferHeight = 0;

    // outputWidth x outputHeight is the window's real size in the pixels its events and its drawing
    // use; a size of 0 in either leaves the buffer unscaled at the origin.
    static TScreenMapping Compute(int outputWidth, int outputHeight, int bufferWidth, int bufferHeight);

    // An output point (a mouse position) in back-buffer pixels; outside the picture it lies outside
    // 0..size-1, as the pointer past a window's edge does.
    void ToBuffer(int outX, int outY, int* bufX, int* bufY) const;
    // The output pixel under a back-buffer pixel's centre.
    void ToOutput(int bufX, int bufY, int* outX, int* outY) const;
};
} // namespace TS50
