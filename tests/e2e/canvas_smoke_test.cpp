// The real program in a real window (SDL on Xvfb) shows exactly the canvas
// the engine composes: the same program run in-process on the headless
// backend, on the same sample game and for the same time, gives the picture
// that a screenshot of the real window must match pixel for pixel.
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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frame/startup.h"
#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/headless/headless.h"
#include "support/engine_env.h"

// Last: Xlib's macros (None, Bool, Status, ...) must not meet other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// How long both runs idle before their pictures are compared.
constexpr velmora::u32 kIdleMs = 3000;

std::string FindProgram(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        std::string path = std::string(dir) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return std::string();
}

// A started program, ended (TERM, then KILL) when the test leaves.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (!Ended(Clock::now() + 5s)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& folder,
               const std::string& output) {
        std::vector<char*> args, envp;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        const int rc = posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid_ = -1;
        return rc == 0;
    }

    // Whether it has ended by the deadline.
    bool Ended(Clock::time_point deadline) {
        while (pid_ > 0) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

private:
    pid_t pid_ = -1;
};

// The Xlib calls the test needs, loaded at run time.
class Screenshots {
public:
    ~Screenshots() {
        if (display_ != nullptr) close_(display_);
        if (lib_ != nullptr) ::dlclose(lib_);
    }

    bool Open(const std::string& name) {
        lib_ = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (lib_ == nullptr) return false;
        if (!Load(open_, "XOpenDisplay") || !Load(close_, "XCloseDisplay") || !Load(root_, "XDefaultRootWindow") ||
            !Load(tree_, "XQueryTree") || !Load(free_, "XFree") || !Load(attributes_, "XGetWindowAttributes") ||
            !Load(get_image_, "XGetImage") || !Load(on_error_, "XSetErrorHandler"))
            return false;
        on_error_([](Display*, XErrorEvent*) { return 0; });  // windows may vanish while we look
        display_ = open_(name.c_str());
        return display_ != nullptr;
    }

    // The first shown window of the canvas size, at any depth.
    Window FindCanvasWindow() { return Find(root_(display_)); }

    // The window's pixels as 0x00RRGGBB, rows top-down; empty when it cannot
    // be read.
    std::vector<velmora::u32> Take(Window w, int width, int height) {
        XImage* image = get_image_(display_, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                   AllPlanes, ZPixmap);
        if (image == nullptr) return {};
        std::vector<velmora::u32> out(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out[static_cast<size_t>(y) * width + x] =
                    static_cast<velmora::u32>(image->f.get_pixel(image, x, y)) & 0xFFFFFF;
        image->f.destroy_image(image);
        return out;
    }

private:
    template <typename F>
    bool Load(F& f, const char* name) {
        f = reinterpret_cast<F>(::dlsym(lib_, name));
        return f != nullptr;
    }

    Window Find(Window w) {
        XWindowAttributes a{};
        if (attributes_(display_, w, &a) != 0 && a.map_state == IsViewable && a.width == 800 && a.height == 600)
            return w;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (tree_(display_, w, &root, &parent, &children, &count) == 0) return 0;
        std::vector<Window> kids(children, children + count);
        if (children != nullptr) free_(children);
        for (Window c : kids)
            if (Window found = Find(c)) return found;
        return 0;
    }

    void* lib_ = nullptr;
    Display* display_ = nullptr;
    Display* (*open_)(const char*) = nullptr;
    int (*close_)(Display*) = nullptr;
    Window (*root_)(Display*) = nullptr;
    Status (*tree_)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    int (*free_)(void*) = nullptr;
    Status (*attributes_)(Display*, Window, XWindowAttributes*) = nullptr;
    XImage* (*get_image_)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    XErrorHandler (*on_error_)(XErrorHandler) = nullptr;
};

// Xvfb on a display of its own choosing (a white root, so that a window
// that shows nothing does not pass for a black canvas); its name, or empty.
std::string StartXvfb(Process& xvfb, const std::string& path, const std::string& output) {
    int fds[2];
    if (::pipe(fds) != 0) return std::string();
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const bool started = xvfb.Start({path, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-wr",
                                     "-nolisten", "tcp"},
                                    {"PATH=/usr/bin:/bin"}, "", output);  // fds[1] is inherited
    ::close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + 20s;
    while (started && Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    return number.empty() ? std::string() : ":" + number;
}

std::string Tail(const fs::path& file) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > 1500) text = "..." + text.substr(text.size() - 1500);
    return text.empty() ? std::string() : "\nits output:\n" + text;
}

// The headless backend of the twin run: once the engine has run for
// kIdleMs of virtual time or pumped kIdlePolls times (a wait that does not
// sleep yet), it keeps the main window's picture and asks the program to
// end, as the session would.
class TwinBackend : public velmora::platform::HeadlessBackend {
public:
    void PollEvents(std::vector<velmora::platform::RawEvent>& out) override {
        if (!taken_ && (Now() >= kIdleMs || polls() >= kIdlePolls)) {
            taken_ = true;
            if (const velmora::platform::WindowPicture* p = velmora::platform::GetWindowPicture(velmora::MainWindow))
                picture = *p;
            velmora::platform::RawEvent quit;
            quit.kind = velmora::platform::RawEvent::Kind::Quit;
            Schedule(Now(), quit);
        }
        HeadlessBackend::PollEvents(out);
    }

    velmora::platform::WindowPicture picture;

private:
    static constexpr velmora::u64 kIdlePolls = 50000;
    bool taken_ = false;
};

TEST(CanvasSmoke, RealWindowShowsTheComposedCanvas) {
    const std::string xvfb_path = FindProgram("Xvfb");
    if (xvfb_path.empty()) GTEST_SKIP() << "Xvfb is not installed";
    const fs::path game = VELMORA_BINARY_DIR "/sample-game";
    if (!fs::exists(game / "sall.snl")) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    const std::string binary = VELMORA_BINARY_DIR "/velmora";
    ASSERT_EQ(::access(binary.c_str(), X_OK), 0) << binary;

    // The twin: the same game folder, in-process on the headless backend.
    velmora::platform::WindowPicture expected;
    {
        velmora::testing::EngineEnv env;
        fs::copy_file(game / "sall.snl", fs::path(env.game_folder()) / "sall.snl");
        TwinBackend twin;
        velmora::platform::SetBackend(&twin);
        velmora::WinMain("");
        velmora::platform::SetBackend(&env.backend());
        expected = twin.picture;
        velmora::platform::ResetCanvas();
    }
    ASSERT_EQ(expected.width, 800);
    ASSERT_EQ(expected.height, 600);

    char pattern[] = "/tmp/velmora-canvas-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path home = pattern;
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } cleanup{home};
    for (const char* sub : {"config", "documents", "runtime", "tmp"}) fs::create_directories(home / sub);
    ::chmod((home / "runtime").c_str(), 0700);

    Process xvfb;
    const std::string display = StartXvfb(xvfb, xvfb_path, (home / "xvfb.txt").string());
    ASSERT_FALSE(display.empty()) << "Xvfb did not start" << Tail(home / "xvfb.txt");
    Screenshots x;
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
        // What the X and D-Bus libraries keep to the end is not the engine's.
        "ASAN_OPTIONS=detect_leaks=0",
    };
    const fs::path output = home / "output.txt";
    Process program;
    ASSERT_TRUE(program.Start({binary}, env, game.string(), output.string())) << "cannot start " << binary;

    Window window = 0;
    for (auto deadline = Clock::now() + 20s; window == 0 && Clock::now() < deadline;) {
        ASSERT_FALSE(program.Ended(Clock::now())) << "the program ended early" << Tail(output);
        window = x.FindCanvasWindow();
        if (window == 0) std::this_thread::sleep_for(100ms);
    }
    ASSERT_NE(window, 0u) << "no 800 x 600 window appeared" << Tail(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
    ASSERT_FALSE(program.Ended(Clock::now())) << "the program ended early" << Tail(output);

    // The window may still be catching up with its first paints.
    size_t mismatches = 0;
    std::string first;
    for (auto deadline = Clock::now() + 10s;;) {
        const std::vector<velmora::u32> shot = x.Take(window, 800, 600);
        ASSERT_EQ(shot.size(), expected.pixels.size()) << "cannot read the window";
        mismatches = 0;
        first.clear();
        for (size_t i = 0; i < shot.size(); ++i) {
            const velmora::u32 want = expected.pixels[i] & 0xFFFFFF;
            if (shot[i] == want) continue;
            if (mismatches++ == 0)
                first = "at " + std::to_string(i % 800) + "," + std::to_string(i / 800) + ": shown " +
                        std::to_string(shot[i]) + ", composed " + std::to_string(want);
        }
        if (mismatches == 0 || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(mismatches, 0u) << first << Tail(output);
}

}  // namespace
