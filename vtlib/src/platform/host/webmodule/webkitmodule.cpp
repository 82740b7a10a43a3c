// The web module: the web-page layer on WebKitGTK, the engine, its pages over the game's window and its
// event loop, opened by the program when its first page opens (see webpagesmodule.h).
#include "platform/host/webpagesmodule.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace TS50
{
namespace
{
class TWebKitPage;

// The program's services, given at the entry.
TVtWebPagesHost g_host{};

[[gnu::format(printf, 1, 2)]] void LogMessage(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (g_host.log)
        g_host.log(line);
}

bool IsWebPageAddress(const char* url)
{
    return g_host.isWebPageAddress && g_host.isWebPageAddress(url) != 0;
}

// A page's request, kept by the page.
struct TWebPageRequest
{
    std::string url;
    void* gameWindow = nullptr;
    int clientWidth = 0, clientHeight = 0;
    bool cancelButton = false;
    int buttonX = 0, buttonY = 0, buttonWidth = 0, buttonHeight = 0;
    std::string caption;
    std::string dataFolder;
    void (*onCancel)(void*) = nullptr;
    void* cancelContext = nullptr;
};

// How often an open page checks that it still lies over the game's window.
constexpr auto kFollowInterval = std::chrono::milliseconds(100);

// The one web engine of the process: started at the first page, kept to process exit (the engine cannot
// be started twice in one process).
struct TWebEngine
{
    bool started = false;
    WebKitWebContext* context = nullptr;
    std::vector<TWebKitPage*> pages;
};

TWebEngine& Engine()
{
    static TWebEngine engine;
    return engine;
}

// The sandbox confines the page processes with bubblewrap; where bubblewrap cannot make its namespaces
// (a container without the rights, a kernel without user namespaces) the page processes would die at
// start, so the engine is only asked for the sandbox when a trial run of bubblewrap works.
bool CanRunSandbox(std::string* why)
{
    const char* argv[] = {
        "bwrap",     "--ro-bind", "/", "/", "--unshare-all", "--unshare-user-try", "--die-with-parent",
        "/bin/true", nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned =
        posix_spawnp(&pid, "bwrap", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        *why = "bubblewrap cannot be started";
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        *why = "bubblewrap cannot make its namespaces here";
        return false;
    }
    return true;
}

bool StartEngine(const std::string& dataFolder, std::string* error)
{
    TWebEngine& engine = Engine();
    if (engine.started)
        return true;
    // The game keeps its own locale for numbers and texts; the toolkit must not change it.
    gtk_disable_setlocale();
    // No accessibility bus is looked for: without one the toolkit would wait for it.
    setenv("NO_AT_BRIDGE", "1", 0);
    if (!gtk_init_check(nullptr, nullptr))
    {
        *error = "the web engine cannot reach the display";
        return false;
    }

    WebKitWebsiteDataManager* manager = nullptr;
    if (dataFolder.empty())
        manager = webkit_website_data_manager_new_ephemeral();
    else
    {
        mkdir(dataFolder.c_str(), 0700);
        const std::string data = dataFolder + "/data", cache = dataFolder + "/cache";
        manager = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                  cache.c_str(), nullptr);
    }
    engine.context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    if (!dataFolder.empty())
    {
        WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(engine.context);
        const std::string file = dataFolder + "/cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage(cookies, file.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
    }
    std::string why;
    if (CanRunSandbox(&why))
        webkit_web_context_set_sandbox_enabled(engine.context, TRUE);
    else
        LogMessage("Web pages: the page processes run without their sandbox (%s)", why.c_str());
    engine.started = true;
    return true;
}

// The scheme of an address, for the log (the address itself may carry keys).
std::string SchemeOf(const char* uri)
{
    const char* colon = uri ? std::strchr(uri, ':') : nullptr;
    return colon ? std::string(uri, size_t(colon - uri)) : std::string("none");
}

// Inner frames may hold empty documents of their own; every other address a page goes to must be a web
// address.
bool MayNavigate(const char* uri)
{
    if (!uri)
        return false;
    return IsWebPageAddress(uri) || std::strcmp(uri, "about:blank") == 0 ||
           std::strcmp(uri, "about:srcdoc") == 0;
}

// The X11 window of the game's SDL window now (SDL may make it anew, as when it first presents); 0 when it
// has none.
Window GameXWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

class TWebKitPage final
{
public:
    TWebKitPage(const TWebPageRequest& request, Window gameWindow)
        : m_request(request), m_gameWindow(gameWindow)
    {
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* window = GTK_WINDOW(m_window);
        gtk_window_set_decorated(window, FALSE);
        gtk_window_set_skip_taskbar_hint(window, TRUE);
        gtk_window_set_skip_pager_hint(window, TRUE);
        gtk_window_set_keep_above(window, TRUE);
        gtk_window_set_title(window, request.caption.c_str());
        g_signal_connect(m_window, "delete-event", G_CALLBACK(&TWebKitPage::OnDelete), this);

        GtkWidget* overlay = gtk_overlay_new();
        m_view = webkit_web_view_new_with_context(Engine().context);
        WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(m_view));
        // Drawn by the processor: a virtual or remote display has no graphics device to share.
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        g_signal_connect(m_view, "decide-policy", G_CALLBACK(&TWebKitPage::OnDecidePolicy), this);
        g_signal_connect(m_view, "script-dialog", G_CALLBACK(&TWebKitPage::OnScriptDialog), this);
        g_signal_connect(m_view, "permission-request", G_CALLBACK(&TWebKitPage::OnPermission), this);
        g_signal_connect(m_view, "run-file-chooser", G_CALLBACK(&TWebKitPage::OnFileChooser), this);
        g_signal_connect(m_view, "load-failed", G_CALLBACK(&TWebKitPage::OnLoadFailed), this);
        g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(&TWebKitPage::OnTerminated), this);
        gtk_container_add(GTK_CONTAINER(overlay), m_view);

        if (request.cancelButton)
        {
            m_button = gtk_button_new_with_label(request.caption.c_str());
            gtk_widget_set_halign(m_button, GTK_ALIGN_START);
            gtk_widget_set_valign(m_button, GTK_ALIGN_START);
            gtk_widget_set_can_focus(m_button, FALSE);
            g_signal_connect(m_button, "clicked", G_CALLBACK(&TWebKitPage::OnCancelClicked), this);
            gtk_overlay_add_overlay(GTK_OVERLAY(overlay), m_button);
        }
        gtk_container_add(GTK_CONTAINER(m_window), overlay);

        Follow(true);
        gtk_widget_realize(m_window);
        SetTransientFor();

        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(m_view), request.url.c_str());
        gtk_widget_show_all(m_window);
        gtk_window_present(window);
        gtk_widget_grab_focus(m_view);
        m_nextFollow = std::chrono::steady_clock::now() + kFollowInterval;
        Engine().pages.push_back(this);
    }

    ~TWebKitPage()
    {
        auto& pages = Engine().pages;
        pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
        g_signal_handlers_disconnect_by_data(m_view, this);
        g_signal_handlers_disconnect_by_data(m_window, this);
        if (m_button)
            g_signal_handlers_disconnect_by_data(m_button, this);
        webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(m_view));
        gtk_widget_destroy(m_window);
        if (m_gameGdkWindow)
            g_object_unref(m_gameGdkWindow);
        // The window leaves the screen now, not at the next frame.
        gdk_display_flush(gdk_display_get_default());
    }

    std::string GetCurrentUrl() const
    {
        const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(m_view));
        return uri ? std::string(uri) : std::string();
    }

    // Lays the page over the game window's client area again when that has moved or changed size.
    void Follow(bool force)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!force && now < m_nextFollow)
            return;
        m_nextFollow = now + kFollowInterval;
        const Window current = GameXWindow(static_cast<SDL_Window*>(m_request.gameWindow));
        if (current != 0 && current != m_gameWindow)
        {
            m_gameWindow = current;
            SetTransientFor();
        }
        GdkDisplay* display = gdk_display_get_default();
        Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
        int x = 0, y = 0;
        XWindowAttributes attributes{};
        Window child = 0;
        gdk_x11_display_error_trap_push(display);
        const bool ok = XGetWindowAttributes(xdisplay, m_gameWindow, &attributes) != 0 &&
                        XTranslateCoordinates(xdisplay, m_gameWindow, DefaultRootWindow(xdisplay), 0, 0, &x,
                                              &y, &child) != 0;
        // The game's window may be gone; the page then stays where it was until it is closed.
        if (gdk_x11_display_error_trap_pop(display) != 0 || !ok || attributes.width <= 0 ||
            attributes.height <= 0)
            return;
        if (!force && x == m_x && y == m_y && attributes.width == m_width && attributes.height == m_height)
            return;
        m_x = x;
        m_y = y;
        m_width = attributes.width;
        m_height = attributes.height;
        GtkWindow* window = GTK_WINDOW(m_window);
        gtk_window_move(window, x, y);
        gtk_window_set_default_size(window, m_width, m_height);
        gtk_window_resize(window, m_width, m_height);
        if (m_button)
        {
            // The button sits where the game's client coordinates put it, scaled like the game's picture.
            const TWebPageRequest& r = m_request;
            const int cw = std::max(1, r.clientWidth), ch = std::max(1, r.clientHeight);
            gtk_widget_set_margin_start(m_button, r.buttonX * m_width / cw);
            gtk_widget_set_margin_top(m_button, r.buttonY * m_height / ch);
            gtk_widget_set_size_request(m_button, std::max(1, r.buttonWidth * m_width / cw),
                                        std::max(1, r.buttonHeight * m_height / ch));
        }
    }

private:
    // The window system keeps the page above the game's window and moves it with it.
    void SetTransientFor()
    {
        if (m_gameGdkWindow)
            g_object_unref(m_gameGdkWindow);
        m_gameGdkWindow = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), m_gameWindow);
        if (m_gameGdkWindow)
            gdk_window_set_transient_for(gtk_widget_get_window(m_window), m_gameGdkWindow);
    }

    static void OnCancelClicked(GtkButton*, gpointer self)
    {
        auto* page = static_cast<TWebKitPage*>(self);
        if (page->m_request.onCancel)
            page->m_request.onCancel(page->m_request.cancelContext);
    }

    // The window system asked the page to close: that is the player's cancel.
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self)
    {
        OnCancelClicked(nullptr, self);
        return TRUE;
    }

    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer)
    {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        {
            // One page, no pop-ups.
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        {
            WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            if (!MayNavigate(uri))
            {
                LogMessage("Web pages: a page may not go to an address of the scheme %s",
                           SchemeOf(uri).c_str());
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            return FALSE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE &&
            !webkit_response_policy_decision_is_mime_type_supported(
                WEBKIT_RESPONSE_POLICY_DECISION(decision)))
        {
            // Nothing is downloaded.
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }

    // The page shows no dialog boxes of its own: alerts are dropped, questions answered no.
    static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer) { return TRUE; }

    static gboolean OnPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer)
    {
        webkit_permission_request_deny(request);
        return TRUE;
    }

    static gboolean OnFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer)
    {
        webkit_file_chooser_request_cancel(request);
        return TRUE;
    }

    // The engine shows its own error page; the log says why.
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer)
    {
        const bool ours = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                          g_error_matches(error, WEBKIT_POLICY_ERROR,
                                          WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
        if (!ours)
            LogMessage("Web pages: the page did not load (%s)", error ? error->message : "unknown error");
        return FALSE;
    }

    static void OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer)
    {
        LogMessage("Web pages: the page's process ended (reason %d)", int(reason));
    }

    TWebPageRequest m_request;
    Window m_gameWindow;
    GdkWindow* m_gameGdkWindow = nullptr;
    GtkWidget* m_window = nullptr;
    GtkWidget* m_view = nullptr;
    GtkWidget* m_button = nullptr;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    std::chrono::steady_clock::time_point m_nextFollow;
};

gboolean OnWaitOver(gpointer flag)
{
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
}

void Pump(uint32_t waitMilliseconds)
{
    if (!Engine().started)
        return;
    GMainContext* context = g_main_context_default();
    // A bound on one pass: a page that keeps its sources busy must not hold the frame.
    for (int i = 0; i < 200 && g_main_context_iteration(context, FALSE); ++i)
    {
    }
    if (waitMilliseconds > 0)
    {
        bool over = false;
        GSource* timer = g_timeout_source_new(waitMilliseconds);
        g_source_set_callback(timer, &OnWaitOver, &over, nullptr);
        g_source_attach(timer, context);
        while (!over)
            g_main_context_iteration(context, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
    }
    const std::vector<TWebKitPage*> pages = Engine().pages;
    for (TWebKitPage* page : pages)
        page->Follow(false);
}

void* Open(const TVtWebPageRequest* c, char* error, size_t errorSize)
{
    TWebPageRequest request;
    request.url = c->url ? c->url : "";
    request.gameWindow = c->gameWindow;
    request.clientWidth = c->clientWidth;
    request.clientHeight = c->clientHeight;
    request.cancelButton = c->cancelButton != 0;
    request.buttonX = c->buttonX;
    request.buttonY = c->buttonY;
    request.buttonWidth = c->buttonWidth;
    request.buttonHeight = c->buttonHeight;
    request.caption = c->caption ? c->caption : "";
    request.dataFolder = c->dataFolder ? c->dataFolder : "";
    request.onCancel = c->onCancel;
    request.cancelContext = c->cancelContext;

    std::string why;
    const Window window = GameXWindow(static_cast<SDL_Window*>(request.gameWindow));
    if (!request.gameWindow)
        why = "no game window";
    else if (window == 0)
        why = "the game window is not on an X11 display";
    else if (StartEngine(request.dataFolder, &why))
        return new TWebKitPage(request, window);
    if (error && errorSize > 0)
        std::snprintf(error, errorSize, "%s", why.c_str());
    return nullptr;
}

size_t CurrentUrl(void* page, char* buffer, size_t size)
{
    const std::string url = page ? static_cast<TWebKitPage*>(page)->GetCurrentUrl() : std::string();
    if (buffer && size > 0)
        std::snprintf(buffer, size, "%s", url.c_str());
    return url.size();
}

void Close(void* page)
{
    delete static_cast<TWebKitPage*>(page);
}
} // namespace
} // namespace TS50

extern "C" [[gnu::visibility("default")]] const TVtWebPagesModule*
VtWebPagesModule(const TVtWebPagesHost* host)
{
    static const TVtWebPagesModule module = {TS50::kVtWebPagesVersion, &TS50::Open, &TS50::CurrentUrl,
                                             &TS50::Close, &TS50::Pump};
    if (host)
        TS50::g_host = *host;
    return &module;
}
