// The real program on a real X server (Xvfb) with the SDL backend: its main
// window appears with the product title and an 800 x 600 client area, and the
// program ends with status 0 when the window is closed.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/sjis.h"
#include "frame/startup.h"

// Last: Xlib's macros (None, Bool, Status, ...) must not meet other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kStartTimeout = 20s;
constexpr auto kWindowTimeout = 20s;
constexpr auto kExitTimeout = 20s;
constexpr auto kStayUp = 1s;

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::string();
}

// A child process that is killed if the test leaves before it ended.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // Asked to end first, so an X server removes its lock and socket.
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (!WaitUntil(Clock::now() + 5s)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Descriptors without close-on-exec are inherited; `close_fd` is not.
    // With `output`, stdout and stderr go to that file.
    // Sends a signal to the running child.
    void Signal(int sig) {
        if (pid_ > 0) ::kill(pid_, sig);
    }

    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& folder,
               int close_fd = -1, const std::string& output = std::string()) {
        std::vector<char*> args, envp;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);
        if (!output.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        int rc = posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid_ = -1;
        return rc == 0;
    }

    // The wait status once the child ended, polling until the deadline.
    std::optional<int> WaitUntil(Clock::time_point deadline) {
        while (pid_ > 0) {
            int status = 0;
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return status;
            }
            if (Clock::now() >= deadline) break;
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
};

// The few Xlib calls the test needs, loaded at run time (the test program
// links no X library of its own).
class XClient {
public:
    ~XClient() {
        if (display_ != nullptr) close_display_(display_);
        if (lib_ != nullptr) ::dlclose(lib_);
    }

    bool Open(const std::string& display_name) {
        lib_ = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (lib_ == nullptr) return false;
        bool ok = Load(open_display_, "XOpenDisplay") && Load(close_display_, "XCloseDisplay") &&
                  Load(default_root_, "XDefaultRootWindow") && Load(query_tree_, "XQueryTree") && Load(free_, "XFree") &&
                  Load(get_attributes_, "XGetWindowAttributes") && Load(intern_atom_, "XInternAtom") &&
                  Load(get_property_, "XGetWindowProperty") && Load(send_event_, "XSendEvent") &&
                  Load(flush_, "XFlush") && Load(set_error_handler_, "XSetErrorHandler");
        if (!ok) return false;
        // Windows come and go while the tree is walked; a vanished one is not an error.
        set_error_handler_([](Display*, XErrorEvent*) { return 0; });
        display_ = open_display_(display_name.c_str());
        return display_ != nullptr;
    }

    struct Found {
        Window window = 0;
        std::string title;
        int width = 0;
        int height = 0;
        bool viewable = false;
    };

    // Every named window under the root, at any depth (a window manager
    // would put the program's window inside a frame).
    std::vector<Found> NamedWindows() {
        std::vector<Found> out;
        Walk(default_root_(display_), out);
        return out;
    }

    // What the window manager's close button does: WM_DELETE_WINDOW.
    void Close(Window w) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = intern_atom_(display_, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(intern_atom_(display_, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        send_event_(display_, w, False, NoEventMask, &ev);
        flush_(display_);
    }

private:
    template <typename F>
    bool Load(F& f, const char* name) {
        f = reinterpret_cast<F>(::dlsym(lib_, name));
        return f != nullptr;
    }

    std::string Title(Window w) {
        Atom utf8 = intern_atom_(display_, "UTF8_STRING", False);
        Atom names[] = {intern_atom_(display_, "_NET_WM_NAME", False), XA_WM_NAME};
        for (Atom name : names) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (get_property_(display_, w, name, 0, 1024, False, name == XA_WM_NAME ? AnyPropertyType : utf8, &type,
                              &format, &count, &after, &data) == Success &&
                data != nullptr) {
                std::string s(reinterpret_cast<char*>(data), count);
                free_(data);
                if (!s.empty()) return s;
            }
        }
        return std::string();
    }

    void Walk(Window w, std::vector<Found>& out) {
        std::string title = Title(w);
        if (!title.empty()) {
            XWindowAttributes a{};
            Found f;
            f.window = w;
            f.title = title;
            if (get_attributes_(display_, w, &a) != 0) {
                f.width = a.width;
                f.height = a.height;
                f.viewable = a.map_state == IsViewable;
            }
            out.push_back(f);
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (query_tree_(display_, w, &root, &parent, &children, &count) == 0) return;
        std::vector<Window> kids(children, children + count);
        if (children != nullptr) free_(children);
        for (Window c : kids) Walk(c, out);
    }

    void* lib_ = nullptr;
    Display* display_ = nullptr;
    Display* (*open_display_)(const char*) = nullptr;
    int (*close_display_)(Display*) = nullptr;
    Window (*default_root_)(Display*) = nullptr;
    Status (*query_tree_)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    int (*free_)(void*) = nullptr;
    Status (*get_attributes_)(Display*, Window, XWindowAttributes*) = nullptr;
    Atom (*intern_atom_)(Display*, const char*, Bool) = nullptr;
    int (*get_property_)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                         unsigned char**) = nullptr;
    Status (*send_event_)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush_)(Display*) = nullptr;
    XErrorHandler (*set_error_handler_)(XErrorHandler) = nullptr;
};

// Starts Xvfb on a display it picks itself; returns the display name.
std::string StartXvfb(Child& xvfb, const std::string& xvfb_path, const std::string& output) {
    int fds[2];
    if (::pipe(fds) != 0) return std::string();
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    bool started = xvfb.Start({xvfb_path, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"},
                              {"PATH=/usr/bin:/bin"}, "", fds[0], output);
    ::close(fds[1]);
    std::string number;
    auto deadline = Clock::now() + kStartTimeout;
    while (started && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[32];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    return number.empty() ? std::string() : ":" + number;
}

std::string Describe(const std::vector<XClient::Found>& windows) {
    std::string s;
    for (const XClient::Found& f : windows) {
        s += "\n  \"" + f.title + "\" " + std::to_string(f.width) + "x" + std::to_string(f.height) +
             (f.viewable ? " shown" : " hidden");
    }
    return s.empty() ? " none" : s;
}

// The tail of what the program wrote (its boxes go there when none can be
// shown on the X server).
std::string OutputOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > 2000) text = "..." + text.substr(text.size() - 2000);
    return text.empty() ? std::string() : "\nits output:\n" + text;
}

// The folder the program starts in: the built sample game once there is one,
// else an empty folder.
std::filesystem::path GameFolder(const std::filesystem::path& home) {
    std::filesystem::path sample = VELMORA_BINARY_DIR "/sample-game";
    std::error_code ec;
    if (std::filesystem::is_directory(sample, ec)) return sample;
    return home / "game";
}

std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

TEST(Smoke, MainWindowAppearsAsksBeforeClosingAndEndsWhenAsked) {
    std::string xvfb_path = FindOnPath("Xvfb");
    if (xvfb_path.empty()) GTEST_SKIP() << "Xvfb is not installed";
    const char* named = std::getenv("VELMORA_BINARY");
    const std::string binary = named != nullptr && *named != '\0' ? named : VELMORA_BINARY_DIR "/velmora";
    ASSERT_EQ(::access(binary.c_str(), X_OK), 0) << binary;
    const std::string title = velmora::SjisToUtf8(velmora::ProductTitle());
    ASSERT_FALSE(title.empty());

    // A private home, so the run leaves nothing in the user's folders and
    // holds no lock a copy of the program running elsewhere might hold.
    char pattern[] = "/tmp/velmora-smoke-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path home = pattern;
    struct Cleanup {
        std::filesystem::path path;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } cleanup{home};
    for (const char* sub : {"game", "config", "documents", "runtime", "tmp"}) {
        std::filesystem::create_directories(home / sub);
    }
    ::chmod((home / "runtime").c_str(), 0700);

    Child xvfb;
    const std::string display = StartXvfb(xvfb, xvfb_path, (home / "xvfb.txt").string());
    ASSERT_FALSE(display.empty()) << "Xvfb did not start" << OutputOf(home / "xvfb.txt");
    XClient x;
    ASSERT_TRUE(x.Open(display)) << "cannot talk to Xvfb on " << display;

    std::vector<std::string> env = {
        "DISPLAY=" + display,
        "SDL_VIDEODRIVER=x11",
        "SDL_AUDIODRIVER=dummy",
        "HOME=" + home.string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_DOCUMENTS_DIR=" + (home / "documents").string(),
        "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
        "TMPDIR=" + (home / "tmp").string(),
        "PATH=/usr/bin:/bin",
    };
    // The X and D-Bus libraries that SDL loads keep some memory to the end
    // and are unloaded before the leak check can name them; leaks of the
    // engine's own are the unit tests' to find.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                  "detect_leaks=0");
    if (const char* v = std::getenv("UBSAN_OPTIONS")) env.push_back(std::string("UBSAN_OPTIONS=") + v);
    const std::filesystem::path output = home / "output.txt";
    Child program;
    ASSERT_TRUE(program.Start({binary}, env, GameFolder(home).string(), -1, output.string())) << "cannot start " << binary;

    std::optional<XClient::Found> main_window;
    std::vector<XClient::Found> seen;
    auto deadline = Clock::now() + kWindowTimeout;
    while (!main_window && Clock::now() < deadline) {
        seen = x.NamedWindows();
        for (const XClient::Found& f : seen) {
            if (f.title == title && f.viewable) main_window = f;
        }
        if (main_window) break;
        if (std::optional<int> status = program.WaitUntil(Clock::now())) {
            FAIL() << "the program ended before its window appeared (" << DescribeStatus(*status)
                   << "); windows:" << Describe(seen) << OutputOf(output);
        }
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(main_window) << "no window titled \"" << title << "\" appeared; windows:" << Describe(seen)
                             << OutputOf(output);
    EXPECT_EQ(main_window->width, 800);
    EXPECT_EQ(main_window->height, 600);

    // Nobody has asked it to end yet: it waits for the player.
    if (std::optional<int> status = program.WaitUntil(Clock::now() + kStayUp)) {
        FAIL() << "the program ended by itself (" << DescribeStatus(*status) << ")" << OutputOf(output);
    }

    // The close button asks whether to quit. Under Xvfb the question cannot
    // be shown, and a box that cannot be shown answers as if it were closed:
    // the game goes on.
    x.Close(main_window->window);
    if (std::optional<int> status = program.WaitUntil(Clock::now() + kStayUp)) {
        FAIL() << "the program ended without its quit question (" << DescribeStatus(*status) << ")"
               << OutputOf(output);
    }
    EXPECT_NE(OutputOf(output).find("ゲームを終了します。よろしいですか？"), std::string::npos) << OutputOf(output);

    // The session asking the program to end ends it cleanly.
    program.Signal(SIGTERM);
    std::optional<int> status = program.WaitUntil(Clock::now() + kExitTimeout);
    ASSERT_TRUE(status) << "the program did not end when the session asked it to; windows:"
                        << Describe(x.NamedWindows()) << OutputOf(output);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status) << OutputOf(output);
}

}  // namespace
