// Runs of the real program on a private X server (Xvfb): child processes, the
// server itself, a private home for the program, and an X client that finds,
// closes and photographs windows. libX11 is loaded at run time, so the test
// programs link no X library of their own, and no Xlib header leaks from here.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/types.h"

namespace velmora::testing {

using Clock = std::chrono::steady_clock;

// The first executable `name` in a folder of PATH (/usr/bin:/bin when unset),
// or empty.
std::string FindOnPath(const std::string& name);

// A child process, asked to end (TERM, then KILL) if the test leaves before
// it ended.
class Child {
public:
    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // argv[0] is a full path; `env` is the whole environment. With `folder`,
    // the child starts there; with `output`, its stdout and stderr go to that
    // file. Descriptors without close-on-exec are inherited.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& folder = std::string(), const std::string& output = std::string());

    // The wait status once the child ended, polling until the deadline
    // (once ended, the same status again).
    std::optional<int> WaitUntil(Clock::time_point deadline);

    // Sends a signal to the running child.
    void Signal(int sig);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Starts Xvfb on a display it picks itself, with `options` after its own
// (-displayfd, -nolisten tcp), and waits until it accepts connections (it
// names the display only then). Returns the display name (":N"), or empty.
std::string StartXvfb(Child& xvfb, const std::string& xvfb_path, const std::vector<std::string>& options,
                      const std::string& output);

// A fresh folder under /tmp with config, documents, runtime and tmp below
// it, removed with all it holds when the test leaves; empty path() when it
// could not be made.
class PrivateHome {
public:
    explicit PrivateHome(const std::string& prefix);
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // The environment of the program on `display`: SDL on X11 with no sound,
    // and home, settings, documents, runtime and temporary folders all here.
    std::vector<std::string> ProgramEnv(const std::string& display) const;

private:
    std::filesystem::path path_;
};

// The last part of what a program wrote to `file`, led by a line saying so;
// empty when it wrote nothing.
std::string OutputTail(const std::filesystem::path& file);

// A window as the X server sees it.
struct XWindow {
    unsigned long id = 0;
    std::string title;  // empty for a window without a name
    int width = 0;
    int height = 0;
    bool viewable = false;
};

// The few Xlib calls the tests need.
class XClient {
public:
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool Open(const std::string& display_name);

    // Every window from the root down, at any depth (a window manager would
    // put the program's window inside a frame), parents before children.
    std::vector<XWindow> Windows();
    // Those of them that have a name.
    std::vector<XWindow> NamedWindows();

    // What a window manager's close button does: WM_DELETE_WINDOW.
    void Close(unsigned long window);

    // Presses (or releases) the left Ctrl key on the server, as a player
    // holding it would; false without the test extension.
    bool HoldControl(bool down);
    // Any key by its keysym, pressed or released, and the pointer moved to a
    // point of the screen; false without the test extension.
    bool Key(unsigned long keysym, bool down);
    bool MovePointer(int x, int y);

    // The window's pixels as 0x00RRGGBB, rows top-down; empty when it cannot
    // be read.
    std::vector<u32> Screenshot(unsigned long window, int width, int height);

private:
    struct Lib;
    std::unique_ptr<Lib> lib_;
};

}  // namespace velmora::testing
