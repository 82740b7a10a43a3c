// A virtual X display for the tests that need a real screen: an Xvfb of their own (or the display in
// DISPLAY when no Xvfb can be had), with the screen's pixels read back and input sent as a person would.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace TS50
{
namespace testsupport
{
class TVirtualDisplay
{
public:
    TVirtualDisplay()
    {
        if (StartXvfb())
            return;
        const char* current = std::getenv("DISPLAY");
        if (current && *current)
            Connect(current);
    }
    ~TVirtualDisplay()
    {
        if (m_display)
            XCloseDisplay(m_display);
        if (m_server > 0)
        {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
    }
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    bool IsReady() const { return m_display != nullptr; }
    // Why there is no display, for the skip message.
    const std::string& Problem() const { return m_problem; }
    const std::string& Name() const { return m_name; }
    Display* X() const { return m_display; }

    // The screen's colour at a point of the root window as 0xRRGGBB.
    unsigned long Pixel(int x, int y) const
    {
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return pixel;
    }
    // Where a window's top-left corner is on the screen.
    bool WindowOrigin(Window window, int* x, int* y) const
    {
        Window child = 0;
        return XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, x, y, &child) !=
               0;
    }

    void Click(int x, int y) const
    {
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, 0);
        XTestFakeButtonEvent(m_display, 1, True, 0);
        XTestFakeButtonEvent(m_display, 1, False, 0);
        XFlush(m_display);
    }
    // Lower-case letters, digits and spaces, as key presses.
    void Type(const std::string& text) const
    {
        for (char c : text)
        {
            const KeySym symbol = c == ' ' ? XK_space : KeySym(static_cast<unsigned char>(c));
            const KeyCode code = XKeysymToKeycode(m_display, symbol);
            if (code == 0)
                continue;
            XTestFakeKeyEvent(m_display, code, True, 0);
            XTestFakeKeyEvent(m_display, code, False, 0);
        }
        XFlush(m_display);
    }

    // One press of a key (XK_Tab, XK_Return, ...).
    void Key(KeySym symbol) const
    {
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        XTestFakeKeyEvent(m_display, code, True, 0);
        XTestFakeKeyEvent(m_display, code, False, 0);
        XFlush(m_display);
    }

private:
    // Tries a few display numbers that no server holds; each Xvfb gets a minute to take connections.
    bool StartXvfb()
    {
        const int first = 200 + int(getpid() % 500);
        for (int number = first; number < first + 8; ++number)
        {
            const std::string n = std::to_string(number);
            if (access(("/tmp/.X" + n + "-lock").c_str(), F_OK) == 0 ||
                access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) == 0)
                continue;
            m_server = fork();
            if (m_server == 0)
            {
                // The server goes with the test program, however that ends, and holds none of its pipes.
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                for (int fd = 3; fd < 1024; ++fd)
                    close(fd);
                execlp("Xvfb", "Xvfb", (":" + n).c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            if (m_server < 0)
                return false;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < end)
            {
                int status = 0;
                if (waitpid(m_server, &status, WNOHANG) == m_server)
                {
                    m_server = -1; // gone: the number was taken after all, or there is no Xvfb
                    break;
                }
                if (Connect(":" + n))
                    return true;
                usleep(50000);
            }
            if (m_server > 0)
            {
                kill(m_server, SIGTERM);
                waitpid(m_server, nullptr, 0);
                m_server = -1;
            }
        }
        m_problem = "Xvfb could not be started";
        return false;
    }
    // A window that went away between two questions is an answer, not a reason to end the test program.
    static int IgnoreError(Display*, XErrorEvent*) { return 0; }

    bool Connect(const std::string& name)
    {
        XSetErrorHandler(&IgnoreError);
        m_name = name;
        m_display = XOpenDisplay(name.c_str());
        int event = 0, error = 0, major = 0, minor = 0;
        if (m_display && !XTestQueryExtension(m_display, &event, &error, &major, &minor))
        {
            XCloseDisplay(m_display);
            m_display = nullptr;
            m_problem = "the display " + name + " has no XTest";
            return false;
        }
        if (!m_display)
            m_problem = "the display " + name + " cannot be opened";
        return m_display != nullptr;
    }

    pid_t m_server = -1;
    Display* m_display = nullptr;
    std::string m_name;
    std::string m_problem = "no Xvfb and no DISPLAY";
};
} // namespace testsupport
} // namespace TS50
