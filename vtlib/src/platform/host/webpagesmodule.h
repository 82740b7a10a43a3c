// The boundary between the program and its web module: plain C records and functions only.
#pragma once
// The web engine (WebKitGTK and the toolkit under it) is large and slow to load, and a player who never
// opens a page never needs it, so the web-page layer lives in a module of its own, "vtwebpages.so" in the
// program folder, opened when the first page opens. The program and the module meet only through these
// records: the module's entry function takes the program's services and answers the module's functions.

#include <cstddef>
#include <cstdint>

extern "C"
{

    // A page to open; positions and sizes are in the game window's client coordinates.
    struct TVtWebPageRequest
    {
        const char* url;
        void* gameWindow; // the game's SDL window
        int clientWidth, clientHeight;
        int cancelButton; // 0: none
        int buttonX, buttonY, buttonWidth, buttonHeight;
        const char* caption;
        const char* dataFolder; // "" keeps nothing on disk
        // Called on the main thread when the cancel button is pressed or the window system closes the page.
        void (*onCancel)(void* context);
        void* cancelContext;
    };

    // What the program offers the module.
    struct TVtWebPagesHost
    {
        void (*log)(const char* line);
        // Non-zero for an http or https address.
        int (*isWebPageAddress)(const char* url);
    };

    // What the module offers the program.
    struct TVtWebPagesModule
    {
        uint32_t version;
        // The page (to close with close), or null with the reason written into error (errorSize bytes).
        void* (*open)(const TVtWebPageRequest* request, char* error, size_t errorSize);
        // Writes the page's current address (NUL-terminated, cut to size) and answers its whole length.
        size_t (*currentUrl)(void* page, char* buffer, size_t size);
        void (*close)(void* page);
        // Runs the engine's pending events, or waits up to that long for them; nothing before it started.
        void (*pump)(uint32_t waitMilliseconds);
    };

    // The module's one exported function, by the name kVtWebPagesEntry.
    typedef const TVtWebPagesModule* (*TVtWebPagesEntry)(const TVtWebPagesHost* host);
}

namespace TS50
{
constexpr uint32_t kVtWebPagesVersion = 1;
constexpr const char kVtWebPagesEntry[] = "VtWebPagesModule";
constexpr const char kVtWebPagesFile[] = "vtwebpages.so";
} // namespace TS50
