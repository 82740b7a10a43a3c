// The engine's application object, composed from core and the platform.
#include "core/app/engineapp.h"

#include "core/anim/animatedtexture.h"
#include "core/asset/assetloader.h"
#include "core/asset/assetmanager.h"
#include "core/asset/rendermutex.h"
#include "core/base/clock.h"
#include "core/base/config.h"
#include "core/base/log.h"
#include "core/base/mersennetwister.h"
#include "core/base/mutex.h"
#include "core/base/system.h"
#include "core/base/task.h"
#include "core/files/fileindex.h"
#include "core/files/stringtable.h"
#include "core/model/containerfile.h"
#include "core/online/portalbridge.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"
#include "core/render/surfacetexture.h"
#include "core/render/texture.h"
#include "core/script/scriptcode.h"
#include "core/sound/computerid.h"
#include "core/sound/oggdatasource.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "core/text/vtminivecdraw.h"
#include "core/window/screen.h"
#include "core/window/windowhost.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscript.h"
#include "platform/platformdata.h"
#include "platform/platformmain.h"
#include "platform/renderersetup.h"
#include "platform/window/urlopener.h"

#include <cstring>
#include <mutex>
#include <string>

namespace TS50
{
namespace
{
// Builds the running engine around one platform object, answers requests by passing them to that
// object, the window system or the renderer, and takes it all down again. The constructor
// publishes the object through g_app and installs process-wide hooks; these carry no object of
// their own, so they look the application up in g_app and check it first. Timer readings go
// through g_suspendedTime, which takes off the time a portal held the game. The destructor removes
// windows, tasks, loader, renderer and sound while g_app and the hooks still stand, then clears
// those and frees the platform object.
TEngineApp* g_app = nullptr;
TUrlOpener::TSpawner g_urlSpawner; // tests replace the program start

// Set as the hook before the constructor's first SetConfig call, so the settings made there, from
// "memorymax" on, can reach the platform object too.
void ForwardConfigChange(const TSharedString& key, const TSharedString& value)
{
    if (g_app && g_app->GetPlatform())
        g_app->GetPlatform()->OnConfigChanged(key, value);
}

// What the window system asks of the application: its per-frame task list (where the window script
// runs), the device state, quitting, web pages and key names.
class TAppWindowHost : public TWindowHost
{
public:
    TTaskList* GetTaskList() override { return g_app ? g_app->GetTaskList() : nullptr; }
    bool IsDeviceOk() override { return g_app && g_app->IsDeviceOk(); }
    void Quit(int exitCode) override
    {
        if (g_app)
            g_app->Quit(exitCode);
    }
    void OpenUrl(const TSharedString& address) override
    {
        if (g_app)
            g_app->OpenUrl(address);
    }
    TSharedString GetKeyName(int keyCode) override { return TEngineApp::GetKeyName(keyCode); }
};

TAppWindowHost g_windowHost;

// The time a portal host kept the game suspended, left out of the application timer as it passes: the timer
// stands still while the host holds the game and goes on from the same value afterwards, so no clock or
// task ever sees time run backwards or has to wait for it to catch up. Measured on the timer's own clock.
class TSuspendedTime
{
public:
    // A second Hold during a running suspension keeps the first start time, so the listener and
    // the constructor's own check may both report the same suspension without losing part of it.
    void Hold(uint32_t now)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_held)
            return;
        m_held = true;
        m_heldSince = now;
    }
    // A Release without a Hold before it changes nothing. Hold(1000) followed by Release(1600)
    // adds 600 to what is left out.
    void Release(uint32_t now)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_held)
            return;
        m_held = false;
        // Unsigned subtraction stays right when the millisecond counter wraps: held since
        // 0xFFFFFFF0 and released at 0x10 gives 0x20, that is 32 ms.
        m_leftOut += now - m_heldSince;
    }
    // A new application object starts with nothing left out.
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
        m_heldSince = m_leftOut = 0;
    }
    // Everything left out up to now, the running suspension included.
    uint32_t LeftOut(uint32_t now)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With 600 already left out and a hold since 4800, a reading at 5000 gives 800 and one at
        // 5100 gives 900. The timer shows 4200 both times, which is how it stands still.
        return m_leftOut + (m_held ? now - m_heldSince : 0u);
    }

private:
    // Guards the three fields as one, so that no reading sees m_held already cleared while the
    // finished span is not yet in m_leftOut.
    std::mutex m_mutex;
    bool m_held = false;
    // Has a meaning only while m_held is set; Release leaves the old value behind.
    uint32_t m_heldSince = 0;
    uint32_t m_leftOut = 0;
};

TSuspendedTime g_suspendedTime;

// Puts the word together from single bytes, so the result does not depend on the machine's byte
// order or on alignment: 78 56 34 12 gives 0x12345678. Each byte is widened to unsigned before its
// shift, as a shift by 24 could otherwise run into the sign bit of an int.
uint32_t ReadLittleEndian(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
} // namespace

// Counts for the OpenUrl calls that follow; an empty spawner brings back the default opener.
void SetUrlSpawnerForTest(TUrlOpener::TSpawner spawner)
{
    g_urlSpawner = std::move(spawner);
}

// Without an application or platform object the reading comes from the system's monotonic clock,
// with nothing left out. Values taken before the constructor has run, or after g_app is cleared,
// must therefore not be compared with those taken between.
int GetTimer()
{
    if (!g_app || !g_app->GetPlatform())
        return int(GetSystem().MonotonicMilliseconds());
    // One reading serves both the total and the part left out. Two readings would let the timer
    // creep during a suspension, where the two uses of now must cancel out exactly.
    const uint32_t now = g_app->GetPlatform()->GetElapsedMilliseconds();
    return int(now - g_suspendedTime.LeftOut(now));
}

// A file that already exists under this name takes precedence over the built-in picture.
void InstallSystemCursorFile()
{
    if (FileExists("__systemcursor__.png"))
        return;
    uint32_t size = 0;
    // Needs a statement of its own: the call also fills size, which has to be known before the
    // file is registered.
    const unsigned char* png = GetSystemCursorPng(&size);
    RegisterMemoryFile("__systemcursor__.png", png, size);
}

// Takes ownership of the platform object, which must not be null, as the body uses it unchecked.
TEngineApp::TEngineApp(std::unique_ptr<TPlatformData> platform) : m_platform(std::move(platform))
{
    // Comes before the hooks are set, since they find the application through this pointer and do
    // nothing, or fall back, while it is null.
    g_app = this;
    SetApplication(this);
    SetWindowHost(&g_windowHost);
    InstallAppGameWindow(true);
    SetConfigChangedHook(&ForwardConfigChange);
    SetTimerSource(&GetTimer);
    // Has to come before the listener is set; a reset afterwards could wipe out a suspension
    // already reported.
    g_suspendedTime.Reset();
    SetPortalSuspensionListener(
        [](bool suspended)
        {
            if (!g_app || !g_app->GetPlatform())
                return;
            const uint32_t now = g_app->GetPlatform()->GetElapsedMilliseconds();
            if (suspended)
                g_suspendedTime.Hold(now);
            else
                g_suspendedTime.Release(now);
        });
    // The host may have suspended the game before the listener was in place, so the present state
    // is asked for once as well.
    if (IsPortalSuspended())
        g_suspendedTime.Hold(m_platform->GetElapsedMilliseconds());

    SetConfig("memorymax", "100000000");
    if (std::strstr(m_platform->GetCommandLine(), "--stringtest"))
        SetConfig("stringtest", "1");

    // A fixed seed, where there is one, makes the random stream repeatable, and the GUID key below
    // is then skipped.
    if (!SeedFromFixedSeed(&m_platform->GetRandom(), kRandomStreamApplication))
    {
        uint32_t key[12];
        // Three GUIDs of 16 bytes give four words each and so fill the 12-word key: g = 2 and w =
        // 3 write key[11] from bytes 12 to 15 of the last GUID.
        for (int g = 0; g < 3; ++g)
        {
            TGuid guid;
            MakeGuid(&guid);
            for (int w = 0; w < 4; ++w)
                key[g * 4 + w] = ReadLittleEndian(guid.bytes + w * 4);
        }
        m_platform->GetRandom().InitByArray(key, 12);
    }
    // The manager hands the script to the per-frame task list, which owns it from then on.
    CreateWindowScript(GetWindowManager());

    SetConfig("computerid", ComputeComputerId());
    SetFolderRoots(m_platform->GetUserFolder(), m_platform->GetCommonFolder(),
                   m_platform->GetDesktopFolder());
    BuildFileIndex();
    InstallSystemCursorFile();

    if (m_platform->GetStringTable()->LoadStartupFiles())
        GetWindowManager()->SetLabelTranslation(true);

    SetConfig("buildtag", m_platform->GetInternalName());
    LogMessage("%s, version %s.", m_platform->GetGameName(), m_platform->GetVersion());
    SetConfig("gamename", m_platform->GetGameName());
    SetConfig("version", m_platform->GetVersion());

    RegisterOggDataSource();
    RegisterSoundAssetFactory();
    RegisterScriptCodeAssetFactory();
    RegisterTextureFactories();
    InstallAssetLoader();
    RegisterAnimationFactories();
    RegisterContainerFactories();
    // Runs once the factories and the loader above are registered, so this first update already
    // finds them.
    GetAssetManager()->Update();

    if (IsEnabled("noflipcenter"))
        TTexture::SetNoFlipCenter(true);
}

// The order matters: g_app and the hooks stay valid through the first half, because windows, tasks
// and renderer may still ask for the application or the time while they are destroyed.
TEngineApp::~TEngineApp()
{
    m_platform->DeleteWindowManager();
    m_platform->GetTaskList().Clear();
    // Only the loader stops here. The manager itself lives until the renderer and the sound
    // manager are gone.
    if (TAssetManager* assets = m_platform->GetAssetManager())
        assets->ShutdownLoader();
    DestroyRenderer();
    delete GetSoundManager();

    g_app = nullptr;
    // Compared first, so that another application object or window host installed in the meantime
    // is left in place.
    if (GetApplication() == this)
        SetApplication(nullptr);
    if (GetWindowHost() == &g_windowHost)
        SetWindowHost(nullptr);
    InstallAppGameWindow(false);
    SetConfigChangedHook(nullptr);
    SetTimerSource(nullptr);
    SetPortalSuspensionListener(nullptr);

    m_platform->DeleteStringTableAndAssetManager();
    // Freed here and not with the other members after the body, so the settings and the file index
    // still exist while the platform object is destroyed.
    m_platform.reset();
    ClearConfig();
    ClearFileIndex();
}

// Null before the constructor has run and again from the middle of the destructor, so callers have
// to check it.
TEngineApp* TEngineApp::Get()
{
    return g_app;
}

void TEngineApp::Sleep(uint32_t milliseconds)
{
    GetSystem().SleepMilliseconds(milliseconds);
}

bool TEngineApp::IsHeadless() const
{
    return m_platform && m_platform->GetWindowSystem()->IsHeadless();
}

// Posts the exit code as a message and returns, so the caller goes on running after this call.
void TEngineApp::Quit(int exitCode)
{
    m_platform->GetWindowSystem()->PostQuitMessage(exitCode);
}

// Gives the opener's answer, or false for an address that is refused. Only a hosted game with
// "-host=" on its command line hands the address to that program; otherwise the default way of
// opening is used.
bool TEngineApp::OpenUrl(const TSharedString& address)
{
    TUrlOpener opener = g_urlSpawner ? TUrlOpener(g_urlSpawner) : TUrlOpener();
    const std::string url = address.CStr();
    // Stands before both ways of opening, so neither the host program nor the default opener is
    // started with anything else.
    if (!TUrlOpener::IsWebAddress(url))
    {
        LogMessage("Refused to open a non-web address: %s", address);
        return false;
    }
    if (!m_platform->IsHosted())
        return opener.OpenUrl(url);
    const char* host = std::strstr(m_platform->GetCommandLine(), "-host=");
    if (!host)
        return opener.OpenUrl(url);
    std::string program;
    // Skips the six characters of "-host=" and reads up to the first blank, tab or line break:
    // "-host=/opt/portal -x" gives "/opt/portal".
    for (const char* p = host + 6; *p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n'; ++p)
    {
        if (program.size() >= 259)
            break;
        program += *p;
    }
    return opener.OpenUrlWith(program, url);
}

bool TEngineApp::StringToClipboard(const TSharedString& text)
{
    // UTF-8 text, so that what is pasted elsewhere reads as it was written.
    return m_platform->GetWindowSystem()->SetClipboardText(text.CStr());
}

TSharedString TEngineApp::GetClipboardText()
{
    return m_platform->GetWindowSystem()->GetClipboardText().c_str();
}

void TEngineApp::MakeGuid(TGuid* out)
{
    if (!GetSystem().GetRandomBytes(out->bytes, sizeof(out->bytes)))
    {
        // No system randomness: time and address still make the value differ between calls.
        const uint64_t now = GetSystem().MonotonicMicroseconds();
        const uintptr_t address = reinterpret_cast<uintptr_t>(out);
        std::memcpy(out->bytes, &now, sizeof(now));
        // Copies no more than the eight bytes left in the GUID, and fewer where a pointer is
        // smaller, so neither side is overrun.
        std::memcpy(out->bytes + 8, &address, sizeof(address) < 8 ? sizeof(address) : 8);
    }
    // Marks the value as a random GUID of version 4: the high half of byte 6 becomes 4 and the top
    // two bits of byte 8 become 10. For example 0xAB turns into 0x4B, and in byte 8 0xFF turns
    // into 0xBF.
    out->bytes[6] = uint8_t((out->bytes[6] & 0x0F) | 0x40);
    out->bytes[8] = uint8_t((out->bytes[8] & 0x3F) | 0x80);
}

uint32_t TEngineApp::Random()
{
    return m_platform->GetRandom().Next();
}

double TEngineApp::RandomReal53()
{
    return m_platform->GetRandom().NextReal53();
}

// The table is searched first, so 13 gives "Enter" and not a control character. Other positive
// codes are taken as Unicode code points: 65 gives "A".
TSharedString TEngineApp::GetKeyName(int32_t code)
{
    struct TName
    {
        int32_t code;
        const char* name;
    };
    static const TName kNames[] = {
        {13, "Enter"},      {27, "Escape"},     {9, "Tab"},           {8, "Backspace"}, {-128, "Up"},
        {-127, "Down"},     {-126, "Left"},     {-125, "Right"},      {-124, "Paste"},  {-123, "PageUp"},
        {-122, "PageDown"}, {-121, "ShiftKey"}, {-120, "ControlKey"}, {-119, "AltKey"}, {-1, "Delete"},
    };
    for (const TName& n : kNames)
        if (n.code == code)
            return n.name;
    // Zero, negative codes missing from the table, surrogates and values past the end of Unicode
    // have no character of their own and give an empty string.
    if (code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return TSharedString();
    return TSharedString(TCodePoint(code));
}

// Null once the platform object is gone, as with the three getters below. Random, AddTask and
// RemoveTask make no such check and need a live platform object.
TWindowManager* TEngineApp::GetWindowManager() const
{
    return m_platform ? m_platform->GetWindowManager() : nullptr;
}

TAssetManager* TEngineApp::GetAssetManager() const
{
    return m_platform ? m_platform->GetAssetManager() : nullptr;
}

TStringTable* TEngineApp::GetStringTable() const
{
    return m_platform ? m_platform->GetStringTable() : nullptr;
}

TTaskList* TEngineApp::GetTaskList() const
{
    return m_platform ? &m_platform->GetTaskList() : nullptr;
}

void TEngineApp::AddTask(TTask* task)
{
    m_platform->GetTaskList().Add(task);
}

void TEngineApp::RemoveTask(TTask* task)
{
    m_platform->GetTaskList().Remove(task);
}

// These tasks sit in a list of the application's own, apart from the per-frame one, and run when
// RunRefreshListeners is called.
void TEngineApp::AddRefreshListener(TTask* task)
{
    m_refreshListeners.Add(task);
}

void TEngineApp::RemoveRefreshListener(TTask* task)
{
    m_refreshListeners.Remove(task);
}

void TEngineApp::RunRefreshListeners()
{
    m_refreshListeners.Run(0);
}

// Serves the first start and later mode changes alike: the root screen is made only when there is
// none, while the game window is set up on each call.
void TEngineApp::CreateScreen(int width, int height, bool fullScreen, bool keepDesktopAspect, int multisample)
{
    // Held to the end, so that no thread taking the same mutex works with the renderer while
    // window and clip area change.
    TMutexLock renderLock(GetRenderMutex());
    m_platform->MarkLoaderReset();
    TWindowManager* manager = GetWindowManager();
    if (manager && !manager->GetRootWindow())
    {
        auto* screen = new TScreen();
        manager->PushRootWindow(screen);
        screen->SetSize(width, height);
    }
    m_platform->CreateGameWindow(width, height, fullScreen, keepDesktopAspect, multisample);
    if (TRenderer* renderer = GetFrontRenderer())
    {
        renderer->SetOption("initcache", "1");
        renderer->SetOption("width", TSharedString::Printf("%d", width));
        renderer->SetOption("height", TSharedString::Printf("%d", height));
        // Swaps the clip area for one of the new size and keeps the stack as deep as before. With
        // the old one left in place, going from 800x600 to 1024x768 would still clip to 800x600.
        renderer->PopClipRect();
        renderer->PushClipRect(TRect(0, 0, width, height));
    }
    TVtMiniVecDraw::Get();
}

// Any of the pointers may be null when that value is not wanted. Width and height are the
// requested ones, not measured from the window.
void TEngineApp::GetScreenMode(int* width, int* height, bool* fullScreen, bool* keepAspect,
                               int* multisample) const
{
    if (width)
        *width = m_platform->GetRequestedWidth();
    if (height)
        *height = m_platform->GetRequestedHeight();
    // Portal query mode counts as windowed, whatever the framework says.
    if (fullScreen)
        *fullScreen = !IsPortalQueryMode() && !m_platform->GetFramework()->IsWindowed();
    if (keepAspect)
        *keepAspect = m_platform->GetKeepDesktopAspect();
    if (multisample)
    {
        const TFramework* f = m_platform->GetFramework();
        // The back buffer description is read only when a device exists. Counts other than 2, 4
        // and 6 are reported as 0, so 8 gives 0.
        const uint32_t m = f->GetDevice() ? f->GetBackBufferDesc().multiSampleType : 0;
        *multisample = (m == 2 || m == 4 || m == 6) ? int(m) : 0;
    }
}

bool TEngineApp::IsFullScreen() const
{
    bool fullScreen = false;
    GetScreenMode(nullptr, nullptr, &fullScreen, nullptr, nullptr);
    return fullScreen;
}

// Keeps the requested size and aspect setting but passes 0 for multisampling, not the count now in
// use.
bool TEngineApp::SetFullScreen(bool fullScreen)
{
    CreateScreen(m_platform->GetRequestedWidth(), m_platform->GetRequestedHeight(), fullScreen,
                 m_platform->GetKeepDesktopAspect(), 0);
    return true;
}

bool TEngineApp::IsDeviceOk() const
{
    TRendererImpl* renderer = TRendererImpl::Get();
    return renderer && renderer->IsDeviceOk();
}

// The framework's flag is set first and stays set even if the device is missing or refuses; the
// return value speaks for the device alone.
bool TEngineApp::SetDialogBoxMode(bool on)
{
    if (TFramework* framework = m_platform->GetFramework())
        framework->SetDialogMode(on);
    TRendererImpl* impl = TRendererImpl::Get();
    IGfxDevice* device = impl ? impl->GetDevice() : nullptr;
    if (!device)
        return false;
    GfxResult result = device->SetDialogBoxMode(on);
    if (GfxSucceeded(result))
        return true;
    LogMessage("pd3dDevice->SetDialogBoxMode(%d) failed", int(on));
    TRenderer* renderer = GetFrontRenderer();
    if (renderer && renderer->IsDrawing())
    {
        // The mode cannot change inside a frame: step out of it and back in.
        LogMessage("Trying again while not IN DRAW");
        renderer->EndDraw();
        result = device->SetDialogBoxMode(on);
        // Runs before the result is looked at, so the interrupted frame is open again for the
        // caller whether the retry worked or not.
        renderer->BeginDraw();
        if (GfxSucceeded(result))
            return true;
        LogMessage("pd3dDevice->SetDialogBoxMode(%d) still failed", int(on));
    }
    // Looks at the latest result, which is that of the retry if there was one.
    if (result == GFXERR_OUTOFVIDEOMEMORY)
        OnOutOfVideoMemory();
    LogMessage(FormatDxErrorLine("DX Error: %s (0x%x), File %s, Line %d", GetDxErrorText(result).CStr(),
                                 long(uint32_t(result)), "engineapp", __LINE__));
    return false;
}

// Calls that change nothing stop here, so the device is touched only on a real change; the stored
// state is what the next call compares with.
void TEngineApp::ShowCursor(bool show)
{
    if (show == m_platform->IsCursorShown())
        return;
    m_platform->SetCursorShown(show);
    m_platform->ShowDeviceCursor(show);
}

// The texture and hot spot are stored before ApplyCursor, which takes no arguments. The stored
// values also let the game window bring this cursor back later.
void TEngineApp::SetCursor(const TSharedString& texture, int hotSpotX, int hotSpotY)
{
    m_platform->GetWindowSystem()->ShowSystemCursor(false);
    m_platform->SetCurrentCursor(texture, hotSpotX, hotSpotY);
    m_platform->ApplyCursor();
}
} // namespace TS50
