// TFlashHost over the player-control interface: opening, loading the movie with its texts, polling, closing.
#include "core/online/flashhost.h"

#include "core/base/application.h"
#include "core/base/config.h"
#include "core/base/log.h"
#include "core/files/stringtable.h"
#include "core/files/textconv.h"
#include "core/online/nativewindows.h"
#include "core/render/renderer.h"
#include "core/window/screen.h"
#include "core/window/windowmanager.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace TS50
{
namespace
{
// The longest movie path the player takes.
constexpr size_t kMaxPath = 260;

// Plays a movie in a player control that an installed factory lays over the game area. Open
// prepares the game window, makes the control, checks its version and loads the movie, and only
// after that takes the mouse and switches the window's modes; IsPlaying is then polled, and Close
// undoes it all. The record remembers what has to be undone. The blocker's click flag is shared by
// all hosts and cleared by each Open.
TFlashControlFactory& Factory()
{
    // Built on first use, so a factory can be installed even while other statics are still being
    // constructed.
    static TFlashControlFactory factory;
    return factory;
}

// Set by a left click on the blocker; the movie counts as ended from then on.
bool g_blockerClicked = false;

bool IsFile(const TSharedString& path)
{
    // With the error_code form, a path that cannot be examined counts as no file instead of
    // throwing.
    std::error_code error;
    return path.NotEmpty() && size_t(path.Length()) <= kMaxPath &&
           std::filesystem::is_regular_file(std::filesystem::path(path.CStr()), error);
}

TStringTable* Strings()
{
    IApplication* application = GetApplication();
    return application ? application->GetStringTable() : nullptr;
}
} // namespace

TFlashValue TFlashValue::Text(const TSharedString& value)
{
    TFlashValue v;
    v.kind = TKind::Text;
    v.text = value;
    return v;
}

TFlashValue TFlashValue::Bool(bool value)
{
    TFlashValue v;
    v.kind = TKind::Bool;
    v.boolean = value;
    return v;
}

TFlashValue TFlashValue::Int(int value)
{
    TFlashValue v;
    v.kind = TKind::Int;
    v.integer = value;
    return v;
}

void SetFlashControlFactory(TFlashControlFactory factory)
{
    Factory() = std::move(factory);
}

bool IsFlashInstalled()
{
    return static_cast<bool>(Factory());
}

int GetFlashVersion(IFlashControl& control)
{
    TFlashValue result;
    if (!control.CallMethod("FlashVersion", {}, &result) || result.kind != TFlashValue::TKind::Int)
        return 0;
    // The unsigned cast makes the shift bring in zeros even for a negative answer. 0x00060041
    // gives 6.
    return int((uint32_t(result.integer) >> 16) & 0xFF);
}

bool FlashCallMethod(IFlashControl& control, const TSharedString& name,
                     const std::vector<TSharedString>& arguments, TSharedString* result)
{
    TFlashValue value;
    if (!control.CallMethod(name, arguments, &value))
        return false;
    // An answer that is not text still counts as success and leaves *result as it was, so callers
    // should start with an empty string.
    if (result && value.kind == TFlashValue::TKind::Text)
        *result = value.text;
    return true;
}

// The movie's control and blocker; the blocker records left clicks, the control area keeps the game's
// mouse from the buttons that fall on it.
struct TFlashHostRecord final : public INativeMouseTarget
{
    // The mouse targets hold this record's address, so it has to come off before the memory goes.
    ~TFlashHostRecord() override { RemoveNativeMouseTarget(this); }

    bool OnNativeMouse(TNativeMouse button, int x, int y) override
    {
        // The right and bottom edges are outside: left 100 with width 200 takes x from 100 to 299.
        // Returning false leaves the button to the game.
        if (!control || x < left || y < top || x >= left + width || y >= top + height)
            return false;
        // The click only sets a flag. IsPlaying then answers false, and closing is left to the
        // host's owner, outside the mouse callback.
        if (blockerOpen && button == TNativeMouse::LeftDown)
            g_blockerClicked = true;
        return true;
    }

    std::unique_ptr<IFlashControl> control;
    // True only while a non-exclusive movie is open; without it a left click is swallowed but does
    // not end the movie.
    bool blockerOpen = false;
    // The cursor state to put back, by Close or by an Open that fails.
    bool savedCursorShown = true;
    // Set only after an exclusive Open has blocked the game's mouse, so Close lifts no block that
    // this host did not place.
    bool exclusive = false;
    int left = 0, top = 0;
    int width = 0, height = 0;
};

TFlashHost::TFlashHost(const TSharedString& name)
    : m_name(name), m_record(std::make_unique<TFlashHostRecord>())
{
    if (IGameWindow* window = GetGameWindow())
        m_record->savedCursorShown = window->IsEngineCursorShown();
}

TFlashHost::~TFlashHost()
{
    Close();
}

bool TFlashHost::IsOpen() const
{
    return m_record->control != nullptr;
}

bool TFlashHost::Open(bool loop, bool textVariables, bool exclusive)
{
    // Cleared before the early returns, so a click on an earlier movie cannot end this one.
    g_blockerClicked = false;
    IGameWindow* window = GetGameWindow();
    if (!IsFlashInstalled() || !window)
        return false;
    // The record is about to be reused; closing first undoes the old movie's mouse target and
    // modes while they are still known.
    if (IsOpen())
        Close();
    TFlashHostRecord& record = *m_record;
    if (!PrepareNativeOverlay(*window, exclusive, record.savedCursorShown))
        return false;

    window->GetLetterboxOffset(&record.left, &record.top);
    window->GetRequestedSize(&record.width, &record.height);
    // The configuration can raise the required version but not lower it: with texts the minimum is
    // 6, so "8" makes it 8 and "5" leaves it at 6.
    int minimum = textVariables ? 6 : 4;
    const TSharedString wanted = GetConfig("flashmajorversion", "");
    if (wanted.NotEmpty() && wanted.ToInt() > minimum)
        minimum = wanted.ToInt();

    if (!exclusive)
        record.blockerOpen = true;
    record.control = Factory()(record.left, record.top, record.width, record.height);
    bool opened = false;
    // The version is tested first, so a player that is too old is never handed the movie.
    if (record.control)
        opened = GetFlashVersion(*record.control) >= minimum && LoadMovie(loop, textVariables);
    if (!opened)
    {
        // Resetting these two is enough here: the mouse target, dialog-box mode and mouse block
        // are set further down, only on success.
        record.control.reset();
        record.blockerOpen = false;
    }

    record.exclusive = false;
    if (opened)
    {
        // The record lives on the heap and the host cannot be copied, so this address stays valid
        // until the target is removed.
        AddNativeMouseTarget(&record);
        window->SetDialogBoxMode(true);
        if (exclusive)
        {
            record.exclusive = true;
            if (TWindowManager* windows = GetWindowManager())
                windows->SetMouseBlocked(true);
        }
    }
    else
        window->ShowEngineCursor(record.savedCursorShown);

    // Tested last, so that Close can undo a movie that did open, including its mouse block.
    if (IsDxBroken())
    {
        Close();
        return false;
    }
    return opened;
}

// Looks for the movie under "assets/" first, then by its name alone. The first refused call that
// matters returns false, and Open then drops the control.
bool TFlashHost::LoadMovie(bool loop, bool textVariables)
{
    IFlashControl& control = *m_record->control;
    std::string relative = std::string("assets/") + m_name.CStr();
    relative.resize(std::min(relative.size(), kMaxPath));
    TSharedString path = GetFullPath(TSharedString(relative.c_str()));
    if (!IsFile(path))
    {
        path = GetFullPath(m_name);
        if (!IsFile(path))
            return false;
    }
    if (!control.PutProperty("Movie", TFlashValue::Text(path)) ||
        !control.PutProperty("Loop", TFlashValue::Bool(loop)))
        return false;
    if (!textVariables)
        return true;
    // The movie is held still while its texts are set; Play at the end starts it with them in
    // place.
    if (!FlashCallMethod(control, "Stop", {}))
        return false;

    TStringTable* strings = Strings();
    TSharedString names;
    if (FlashCallMethod(control, "GetVariable", {"textvarnames"}, &names) && names.NotEmpty())
    {
        // Each name ends with ";"; a last one without it is left out.
        const std::string list = names.CStr();
        size_t start = 0;
        // Cuts the list at each ";". For "TITLE;EXIT;" start goes from 0 to 6, giving TITLE and
        // EXIT.
        for (size_t end = list.find(';'); end != std::string::npos;
             start = end + 1, end = list.find(';', start))
        {
            const TSharedString name(list.substr(start, end - start).c_str());
            // Without a string table the variable is set to an empty text. A refused SetVariable
            // is ignored, so one bad name does not stop the movie.
            const TSharedString text = strings ? strings->GetString(name) : TSharedString();
            FlashCallMethod(control, "SetVariable", {name, text});
        }
    }
    if (strings)
    {
        std::vector<TSharedString> labels;
        strings->ListFlashLabels(labels);
        // The six-character prefix is cut off to get the variable's name, so FLASH_TITLE sets
        // TITLE. Labels without it are skipped, as Substring(6) would maim them.
        for (const TSharedString& label : labels)
            if (std::string(label.CStr()).compare(0, 6, "FLASH_") == 0)
                FlashCallMethod(control, "SetVariable", {label.Substring(6), strings->GetString(label)});
    }
    return FlashCallMethod(control, "Play", {});
}

bool TFlashHost::IsPlaying()
{
    if (g_blockerClicked || !m_record->control)
        return false;
    TFlashValue playing;
    // A player that refuses the question, or answers with something other than a bool, counts as
    // finished, so a caller that waits for the end cannot hang on it.
    if (!m_record->control->GetProperty("Playing", &playing) || playing.kind != TFlashValue::TKind::Bool)
        return false;
    const TFlashHostRecord& record = *m_record;
    IGameWindow* window = GetGameWindow();
    // Polling also repairs the window: if a full-screen, active, unhosted window has a client area
    // smaller than the movie's, say 640x480 against 800x600, it is moved to the corner and
    // enlarged. The answer is not affected.
    if (window && record.width > 0 && record.height > 0 && window->IsFullScreen() && !window->IsHosted() &&
        window->IsActive())
    {
        int clientWidth = 0, clientHeight = 0;
        window->GetClientSize(&clientWidth, &clientHeight);
        if (clientWidth < record.width || clientHeight < record.height)
        {
            LogMessage("TFlashHost::IsPlaying: Resizing platform hwnd to %dx%d from %dx%d", record.width,
                       record.height, clientWidth, clientHeight);
            window->MoveGameWindow(0, 0, record.width, record.height);
        }
    }
    return playing.boolean;
}

// Each mode is undone only if the record says it was set, so repeated calls do no harm. The
// repaint and the cursor's return happen on every call.
void TFlashHost::Close()
{
    TFlashHostRecord& record = *m_record;
    IGameWindow* window = GetGameWindow();
    TWindowManager* windows = GetWindowManager();
    if (record.control)
    {
        record.control.reset();
        RemoveNativeMouseTarget(&record);
        if (windows && window)
            window->SetDialogBoxMode(false);
    }
    if (record.blockerOpen)
    {
        record.blockerOpen = false;
        if (window)
            window->FocusGameWindow();
    }
    // One clean frame over the movie's last picture.
    TRenderer* renderer = GetFrontRenderer();
    TModalWindow* root = windows ? windows->GetRootWindow() : nullptr;
    if (root && renderer && renderer->BeginDraw())
    {
        // Black unless the root window is a TScreen, which has a background colour of its own.
        TColor colour(0.0f, 0.0f, 0.0f, 1.0f);
        if (root->IsKindOf(TScreen::ClassId()))
            colour = static_cast<TScreen*>(root)->GetBackgroundColor();
        renderer->FillRect(root->GetScreenRect(), colour);
        renderer->EndDraw();
    }
    if (record.exclusive)
    {
        record.exclusive = false;
        if (windows)
            windows->SetMouseBlocked(false);
    }
    if (window)
        window->ShowEngineCursor(record.savedCursorShown);
}
} // namespace TS50
