// The engine's main program: start-up in its fixed order, the frame loop and teardown.
#include "platform/platformmain.h"

#include "core/app/engineapp.h"
#include "core/asset/rendermutex.h"
#include "core/base/config.h"
#include "core/base/log.h"
#include "core/base/mersennetwister.h"
#include "core/files/fileindex.h"
#include "core/gamestate/dllgamestate.h"
#include "core/gamestate/gamestate.h"
#include "core/online/portalbridge.h"
#include "core/render/gfxdevice.h"
#include "core/render/renderer.h"
#include "core/sound/soundmanager.h"
#include "core/window/windowmanager.h"
#include "platform/gfxframeworkadapter.h"
#include "platform/host/hostchannel.h"
#include "platform/host/webkitpages.h"
#include "platform/inet/curlinternet.h"
#include "platform/platformdata.h"
#include "platform/renderersetup.h"
#include "platform/sound/sounddevice.h"
#include "platform/window/posixservices.h"
#include "platform/window/windowsystembase.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace TS50
{
namespace
{
const char* g_keptCommandLine = "";
std::string g_headlessReason;
constexpr int kHeadlessFrameLimit = 600;

bool Contains(const std::string& line, const char* text)
{
    return line.find(text) != std::string::npos;
}

} // namespace

void SetKeptCommandLine(const char* commandLine)
{
    g_keptCommandLine = commandLine ? commandLine : "";
}

const char* GetKeptCommandLine()
{
    return g_keptCommandLine;
}

bool IsPortalQueryMode()
{
    return std::strstr(g_keptCommandLine, "-pq=") != nullptr;
}

unsigned MakeStartupSeed(uint32_t milliseconds)
{
    return unsigned(uint32_t(milliseconds * 8627u) % 104729u);
}

void RunTestHarness(const char** commandLine)
{
    const char* path = std::getenv("VT_HARNESS");
    if (!path || !*path)
        return;
    void* module = OpenModule(path);
    if (!module)
        return;
    using THookFn = void (*)(const char**);
    if (auto hook = reinterpret_cast<THookFn>(FindModuleSymbol(module, "TestHook")))
        hook(commandLine);
}

void StoreCommandLineOptions(const char* commandLine)
{
    const std::string line = commandLine ? commandLine : "";
    const size_t at = line.find("options=");
    if (at == std::string::npos)
        return;
    std::string rest = line.substr(at + 8);
    while (!rest.empty() && rest[0] != ' ')
    {
        const size_t eq = rest.find('=');
        if (eq == std::string::npos)
            break;
        const std::string key = rest.substr(0, eq);
        rest = rest.substr(eq + 1);
        size_t end = rest.find('&');
        if (end == std::string::npos)
            end = rest.find(' ');
        const std::string value = end == std::string::npos ? rest : rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
        SetConfig(key.c_str(), value.c_str());
    }
}

bool FindCheatCode(const char* commandLine, std::string* code)
{
    const std::string line = commandLine ? commandLine : "";
    const size_t at = line.find("--cheat");
    if (at == std::string::npos)
        return false;
    code->clear();
    if (at + 8 < line.size())
    {
        const std::string rest = line.substr(at + 8);
        *code = rest.substr(0, rest.find(' '));
    }
    return true;
}

bool FindHostWindow(const char* commandLine, uintptr_t* handle)
{
    const char* at = std::strstr(commandLine ? commandLine : "", "-wnd=");
    if (!at)
        return false;
    *handle = uintptr_t(std::strtoull(at + 5, nullptr, 16));
    return true;
}

TPlatformData* CreatePlatformData(void*, void*, const char* commandLine, int showFlag, bool allowMultiple,
                                  std::unique_ptr<IWindowSystem> windows)
{
    InstallPosixSystem();
    InstallCurlInternet();
    InstallWebKitPages();
    // A replayed run (see SetFixedRandomSeed) seeds the C library's generator, which scripts draw from,
    // with its fixed seed too.
    uint32_t fixedSeed = 0;
    std::srand(GetFixedRandomSeed(&fixedSeed) ? fixedSeed : MakeStartupSeed(MonotonicMilliseconds()));
    if (!windows)
    {
        g_headlessReason.clear();
        // SDL falls back to an off-screen driver when there is no display; a window nobody can see is no
        // window. A driver named in SDL_VIDEODRIVER is taken as asked.
        const auto set = [](const char* name) { return std::getenv(name) && *std::getenv(name); };
        const bool noDisplay = !set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
        if (noDisplay && !IsEnabled("gfxnull"))
        {
            windows = CreateWindowSystem(true, nullptr);
            g_headlessReason = "no display";
        }
        else
            windows = CreateWindowSystem(IsEnabled("gfxnull"), &g_headlessReason);
    }
    // The "gfxnull" path makes no device at all; otherwise frames are drawn by the software device, into
    // the window when there is one and into memory when headless.
    std::unique_ptr<IGraphicsDriver> driver;
    if (!IsEnabled("gfxnull"))
    {
        // "rasterthreads" fixes the device's threads; 0 or none leaves them to the processors it may use.
        GfxSystemOptions options;
        options.rasterThreads = uint32_t(std::max(0, std::atoi(GetConfig("rasterthreads", "0").CStr())));
        driver = std::make_unique<TGfxFrameworkDriver>(CreateSoftwareGfxSystem(options));
    }
    auto* platform =
        new TPlatformData(commandLine, showFlag, allowMultiple, std::move(windows), std::move(driver));
    if (platform->IsOtherInstanceRunning())
    {
        delete platform;
        std::exit(0);
    }
    return platform;
}

int PlatformMain(void* instance, void* previousInstance, const char* commandLine, int showFlag,
                 TGameInitFn init, TGameEventFn event, TGameDrawFn draw, TGameUpdateFn update,
                 TGameShutdownFn shutdown, bool allowMultiple, std::unique_ptr<IWindowSystem> windows)
{
    RegisterDxErrorTexts(&GfxResultName, &GfxResultDescription, "GFXERR_UNKNOWN");
    RegisterDxErrorTexts(&GetSoundResultName, &GetSoundResultDescription, "SOUND_E_UNKNOWN");
    const char* line = commandLine ? commandLine : "";
    RunTestHarness(&line);
    SetKeptCommandLine(line);
    const std::string text = line;
    // The command line's settings hold from the start: whatever the platform object, the window layer, the
    // device and the application object read while they are built follows them. They are stored again
    // after the application object's own values, which they overwrite.
    StoreCommandLineOptions(line);

    uintptr_t hostWindow = 0;
    const bool hostedByWindow = FindHostWindow(line, &hostWindow);
    if (hostedByWindow || Contains(text, "--multiple"))
        allowMultiple = true;
    // The host passes a connected socket; a value that names none ends the program before anything is
    // built.
    std::unique_ptr<THostChannel> hostChannel;
    if (hostedByWindow)
    {
        if (hostWindow != 0 && hostWindow <= uintptr_t(INT_MAX))
            hostChannel = THostChannel::Open(int(hostWindow));
        if (!hostChannel)
            return -1;
    }

    TPlatformData* platform =
        CreatePlatformData(instance, previousInstance, line, showFlag, allowMultiple, std::move(windows));
    TPlatformData::TCallbacks callbacks;
    callbacks.draw = draw;
    callbacks.update = update;
    callbacks.event = event;
    callbacks.shutdown = shutdown;
    platform->SetCallbacks(callbacks);

    if (hostedByWindow)
    {
        platform->SetHostWindow(hostWindow);
        platform->SetHostChannel(std::move(hostChannel));
        platform->SetHosted(true);
        SetConfig("activex", "1");
    }
    if (Contains(text, "--axtest"))
    {
        platform->SetTestMode(true);
        platform->SetHosted(true);
    }

    platform->SetupFolders(platform->GetGameName());
    if (!(platform->IsHosted() && !IsPortalQueryMode()))
        SetLogFolder(platform->GetUserFolder());
    // Logged before the log was open; written again now so it is not lost.
    if (platform->GetWorkingFolderSwitch().NotEmpty())
        LogMessage("Switching current directory to: %s", platform->GetWorkingFolderSwitch());
    if (platform->GetWindowSystem()->IsHeadless())
    {
        const TSharedString message = TSharedString::Printf(
            "Running headless: %s.", g_headlessReason.empty() ? "no window layer" : g_headlessReason.c_str());
        std::fprintf(stderr, "%s\n", message.CStr());
        LogMessage(message);
    }

    auto* app = new TEngineApp(std::unique_ptr<TPlatformData>(platform));
    // After the version line the application writes, so that the log opens with what is running.
    const TSharedString settingsProblem = TakeSettingsFileProblem();
    if (settingsProblem.NotEmpty())
        LogMessage(settingsProblem);
    if (platform->IsTestMode())
    {
        platform->SetHostWindow(0);
        SetConfig("activex", "1");
    }
    // The portal bridges join the game state's chain first, once the application exists to hold it.
    if (Contains(text, "-vop"))
        CreateVopBridge();
    if (Contains(text, "-quarn"))
        CreateQuarnBridge();
    if (Contains(text, "-orvel"))
        CreateOrvelBridge();
    TRenderer* renderer = CreateRenderer(platform);
    // A stepped device moves only when its owner advances it, and that owner runs the manager's passes
    // with it: a thread of its own would update the sounds at moments nobody chose.
    new TSoundManager(GetDefaultSoundDeviceOptions().kind != TSoundDeviceKind::Stepped);

    SetConfig("installkey", GetShortPath(platform->GetProgramFolder()));
    SetConfig("startupdir", platform->GetStartFolder());
    std::string cheat;
    if (FindCheatCode(line, &cheat))
        SetConfig("cheatcode", cheat.c_str());
    StoreCommandLineOptions(line);
    if (IsPortalQueryMode())
        CreateVopBridge();

    TGameState* state = TGameState::Get();
    InstallGameStateModules();
    state->SetState("cmdline", line);
    state->SetState("commondatadir", platform->GetCommonFolder());
    state->SetState("userdatadir", platform->GetUserFolder());

    TFramework* framework = platform->GetFramework();
    platform->RegisterFrameworkCallbacks();
    // Of the framework's own keys only Pause acts: Escape never closes, and Alt+Enter is the window
    // procedure's.
    framework->SetHotkeyHandling(false, false, true);
    framework->SetCursorSettings(true, true);

    // A run without a display ends by itself after "quitafterframes" frames (600 when the setting is
    // absent); with a window the setting is only obeyed when given. 0 means no limit.
    const TSharedString limit = GetConfig("quitafterframes", "");
    if (limit.NotEmpty())
        platform->SetFrameLimit(limit.ToInt());
    else if (platform->GetWindowSystem()->IsHeadless())
        platform->SetFrameLimit(kHeadlessFrameLimit);
    LogMessage("Frame limit %d.", platform->GetFrameLimit());

    // Without a display no window layer turns an interrupt or termination into a close request: the game's
    // own close path saves and shuts down, as the window's close button would.
    const bool catchSignals = platform->GetWindowSystem()->IsHeadless();
    if (catchSignals)
        TWindowSystemBase::CatchCloseSignals(true);
    if (init && init(line))
    {
        renderer->PushViewport(renderer->GetViewport());
        framework->MainLoop();
    }
    else
        LogMessage("vtInit returned FALSE: going to immediate shutdown.");
    LogMessage("Frame loop ended after %d frames.", platform->GetFrameCount());
    // The game shuts down while its device and windows still exist; the window trees go before the game
    // state, and the framework's shutdown (which stores "shutdown" and releases the device) comes last.
    if (shutdown)
        shutdown();
    if (TWindowManager* windows = platform->GetWindowManager())
        windows->Teardown();
    TGameState::Destroy();
    framework->Shutdown();
    const int exitCode = framework->GetExitCode();
    delete app;
    if (catchSignals)
        TWindowSystemBase::CatchCloseSignals(false);
    return exitCode;
}
} // namespace TS50
