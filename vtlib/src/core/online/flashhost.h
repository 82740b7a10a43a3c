// TFlashHost: one movie from the game's assets played in a movie-player control over the game area.
#pragma once

#include "core/base/sharedstring.h"

#include <functional>
#include <memory>
#include <vector>

namespace TS50
{
// A value handed to or taken from the player control.
struct TFlashValue
{
    enum class TKind
    {
        None,
        Text,
        Bool,
        Int,
    };
    TKind kind = TKind::None;
    TSharedString text;
    bool boolean = false;
    int integer = 0;

    static TFlashValue Text(const TSharedString& value);
    static TFlashValue Bool(bool value);
    static TFlashValue Int(int value);
};

// The player control, through its methods and properties by name. Every call answers false when the
// name is unknown or the control refused it.
class IFlashControl
{
public:
    virtual ~IFlashControl() = default;
    // A method call with up to two text arguments; *result (when given) receives what it answered.
    virtual bool CallMethod(const TSharedString& name, const std::vector<TSharedString>& arguments,
                            TFlashValue* result) = 0;
    virtual bool GetProperty(const TSharedString& name, TFlashValue* value) = 0;
    virtual bool PutProperty(const TSharedString& name, const TFlashValue& value) = 0;
};

// Makes the player control over the area (x, y, width, height) of the game's window; null when it cannot.
using TFlashControlFactory =
    std::function<std::unique_ptr<IFlashControl>(int x, int y, int width, int height)>;
// The platform's player, when it has one; this platform has none. An empty function removes it.
void SetFlashControlFactory(TFlashControlFactory factory);
// Whether a movie player is installed.
bool IsFlashInstalled();

// The player's major version (bits 16 to 23 of what "FlashVersion" answers), 0 when it does not say.
int GetFlashVersion(IFlashControl& control);
// A method call with zero, one or two text arguments; its text result, when it gave one, into *result.
bool FlashCallMethod(IFlashControl& control, const TSharedString& name,
                     const std::vector<TSharedString>& arguments, TSharedString* result = nullptr);

struct TFlashHostRecord;

// One movie over the game area. While it plays the device is in dialog-box mode, the engine cursor is
// hidden and, when exclusive, the game's mouse is blocked (the movie's right button too); otherwise a
// left click on the movie ends it. Main thread only.
class TFlashHost
{
public:
    // name: the movie's file name relative to the assets folder.
    explicit TFlashHost(const TSharedString& name);
    ~TFlashHost();
    TFlashHost(const TFlashHost&) = delete;
    TFlashHost& operator=(const TFlashHost&) = delete;

    // Creates the control over the game area, loads the movie and starts it; with textVariables the movie
    // gets its texts from the string table first. False when there is no player, under "dxbroken", for a
    // player older than needed, a missing movie or a refused call, with nothing left behind.
    bool Open(bool loop, bool textVariables, bool exclusive);
    // Whether the movie still plays; a click on the blocker ends it.
    bool IsPlaying();
    // Removes the control and repaints one clean frame; harmless when nothing is open.
    void Close();

    bool IsOpen() const;
    const TSharedString& GetName() const { return m_name; }

private:
    bool LoadMovie(bool loop, bool textVariables);

    TSharedString m_name;
    std::unique_ptr<TFlashHostRecord> m_record;
};
} // namespace TS50
