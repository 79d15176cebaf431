/*
 * Runs programs on a private X display with a throwaway home folder, then watches and drives their
 * windows as an ordinary X client. The display name that StartXvfb returns fits both
 * PrivateHome::ProgramEnv, which builds a child's environment, and XClient::Open. Child holds one
 * process at a time and ends it when destroyed. Xlib and XTest are loaded at run time through
 * function pointers, so XClient::Open must succeed before windows are listed, closed or captured.
 */
#include "support/x_session.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <type_traits>

// Last: Xlib's macros (None, Bool, Status, ...) must not meet other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace velmora::testing {

static_assert(std::is_same_v<Window, unsigned long>, "XWindow::id holds an X window");

using namespace std::chrono_literals;

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With "/usr/bin:/bin" the first pass takes characters 0 to 7 and the second starts at 9;
    // start then becomes 14, past the length of 13, and the loop ends.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::string();
}

// Asked to end first, so an X server removes its lock and socket.
Child::~Child() {
    // A failed start or a reaped child leaves -1 here, and kill(-1, ...) would signal every
    // process the user may reach.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // WaitUntil reaps a child that ends within five seconds. Otherwise SIGKILL follows, and the
    // blocking waitpid keeps it from staying a zombie.
    if (!WaitUntil(Clock::now() + 5s)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool Child::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& folder,
                  const std::string& output) {
    // These arrays only borrow the characters of argv and env, which outlive the spawn call; both
    // must end with a null pointer.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Error output shares the open file of standard output, so the two streams append in turn
        // instead of overwriting each other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    // File actions run in the order they were added: a relative output path is opened from the
    // caller's folder, before the change to the new one.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // Forgets the result of an earlier run, which WaitUntil would otherwise return for this one.
    status_.reset();
    const int rc = posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
    return rc == 0;
}

// Polls every 20 ms and gives the raw wait status, to be read with WIFEXITED and the like, or
// nothing if the child still runs at the deadline. The status is kept, so later calls return it at
// once. The child is checked before the clock, so even a deadline already past gets one look.
std::optional<int> Child::WaitUntil(Clock::time_point deadline) {
    while (pid_ > 0) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = status;
            break;
        }
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(20ms);
    }
    return status_;
}

void Child::Signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
}

// Xvfb picks a free display number itself and writes it to the pipe once it is ready, so a
// returned name can be connected to at once. An empty string means failure.
std::string StartXvfb(Child& xvfb, const std::string& xvfb_path, const std::vector<std::string>& options,
                      const std::string& output) {
    int fds[2];
    if (::pipe(fds) != 0) return std::string();
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);  // fds[1] is inherited: Xvfb writes the number there
    std::vector<std::string> argv = {xvfb_path, "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp"};
    argv.insert(argv.end(), options.begin(), options.end());
    const bool started = xvfb.Start(argv, {"PATH=/usr/bin:/bin"}, "", output);
    ::close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + 20s;
    while (started && Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        // The short poll lets the loop look at the 20 s deadline again while nothing arrives.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        // The parent's copy of the write end is closed by now, so if Xvfb exits early the read
        // returns 0 and the wait ends at once.
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    // "99\n" has lost its newline by here and becomes ":99".
    return number.empty() ? std::string() : ":" + number;
}

PrivateHome::PrivateHome(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real name. On failure path_
    // stays empty, which tells the destructor that there is nothing to remove.
    if (::mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    for (const char* sub : {"config", "documents", "runtime", "tmp"}) std::filesystem::create_directories(path_ / sub);
    ::chmod((path_ / "runtime").c_str(), 0700);
}

PrivateHome::~PrivateHome() {
    if (path_.empty()) return;
    // With an error code, remove_all reports a failed removal without throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> PrivateHome::ProgramEnv(const std::string& display) const {
    // This is the whole environment, not an addition to the caller's: Child::Start passes on just
    // what it is given.
    std::vector<std::string> env = {
        "DISPLAY=" + display,
        "SDL_VIDEODRIVER=x11",
        "SDL_AUDIODRIVER=dummy",
        "HOME=" + path_.string(),
        "XDG_CONFIG_HOME=" + (path_ / "config").string(),
        "XDG_DOCUMENTS_DIR=" + (path_ / "documents").string(),
        "XDG_RUNTIME_DIR=" + (path_ / "runtime").string(),
        "TMPDIR=" + (path_ / "tmp").string(),
        "PATH=/usr/bin:/bin",
    };
    // The X and D-Bus libraries that SDL loads keep some memory to the end
    // and are unloaded before the leak check can name them; leaks of the
    // engine's own are the unit tests' to find.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Comes last because the sanitizer lets a later option override an earlier one: "a=1" becomes
    // "a=1:detect_leaks=0".
    env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                  "detect_leaks=0");
    if (const char* v = std::getenv("UBSAN_OPTIONS")) env.push_back(std::string("UBSAN_OPTIONS=") + v);
    return env;
}

std::string OutputTail(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Keeps the last 2000 bytes, where the reason for a failure usually stands. A file that can't
    // be opened reads as empty and gives an empty string.
    if (text.size() > 2000) text = "..." + text.substr(text.size() - 2000);
    return text.empty() ? std::string() : "\nits output:\n" + text;
}

// The loaded libraries, the connection and the entry points. dlsym gives untyped addresses, so
// each pointer's signature must match the Xlib declaration exactly; the compiler can't check it.
struct XClient::Lib {
    template <typename F>
    bool Load(F& f, const char* name) {
        f = reinterpret_cast<F>(::dlsym(handle, name));
        return f != nullptr;
    }

    // Tries the UTF-8 title first, then the older WM_NAME in whatever type it has. A missing,
    // empty or differently typed property falls through to the next name. The length of 1024
    // counts 32-bit units, so up to 4096 bytes are read.
    std::string Title(Window w) {
        Atom utf8 = intern_atom(display, "UTF8_STRING", False);
        Atom names[] = {intern_atom(display, "_NET_WM_NAME", False), XA_WM_NAME};
        for (Atom name : names) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (get_property(display, w, name, 0, 1024, False, name == XA_WM_NAME ? AnyPropertyType : utf8, &type,
                             &format, &count, &after, &data) == Success &&
                data != nullptr) {
                std::string s(reinterpret_cast<char*>(data), count);
                xfree(data);
                if (!s.empty()) return s;
            }
        }
        return std::string();
    }

    // Lists a window before its children, depth first. A window that vanishes midway keeps the
    // default size and adds no children.
    void Walk(Window w, std::vector<XWindow>& out) {
        XWindow found;
        found.id = w;
        found.title = Title(w);
        XWindowAttributes a{};
        if (get_attributes(display, w, &a) != 0) {
            found.width = a.width;
            found.height = a.height;
            // IsViewable also requires every ancestor to be mapped, so a mapped window inside a
            // hidden one doesn't count.
            found.viewable = a.map_state == IsViewable;
        }
        out.push_back(found);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (query_tree(display, w, &root, &parent, &children, &count) == 0) return;
        // Copied so that Xlib's list can be freed before the recursion; a window without children
        // gives a null list and a count of 0.
        std::vector<Window> kids(children, children + count);
        if (children != nullptr) xfree(children);
        for (Window c : kids) Walk(c, out);
    }

    void* handle = nullptr;
    Display* display = nullptr;
    Display* (*open_display)(const char*) = nullptr;
    int (*close_display)(Display*) = nullptr;
    Window (*default_root)(Display*) = nullptr;
    Status (*query_tree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    int (*xfree)(void*) = nullptr;
    Status (*get_attributes)(Display*, Window, XWindowAttributes*) = nullptr;
    Atom (*intern_atom)(Display*, const char*, Bool) = nullptr;
    int (*get_property)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                        unsigned char**) = nullptr;
    Status (*send_event)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush)(Display*) = nullptr;
    XImage* (*get_image)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    XErrorHandler (*set_error_handler)(XErrorHandler) = nullptr;
    KeyCode (*keysym_to_keycode)(Display*, KeySym) = nullptr;
    // The test extension, loaded on first use.
    void* xtst = nullptr;
    Bool (*fake_key)(Display*, unsigned, Bool, unsigned long) = nullptr;
    Bool (*fake_motion)(Display*, int, int, int, unsigned long) = nullptr;

    bool LoadTest() {
        if (xtst == nullptr) {
            xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
            if (xtst == nullptr) return false;
            fake_key = reinterpret_cast<decltype(fake_key)>(::dlsym(xtst, "XTestFakeKeyEvent"));
            fake_motion = reinterpret_cast<decltype(fake_motion)>(::dlsym(xtst, "XTestFakeMotionEvent"));
        }
        return fake_key != nullptr && fake_motion != nullptr;
    }
};

XClient::XClient() : lib_(std::make_unique<Lib>()) {}

XClient::~XClient() {
    // The connection closes first, as close_display is code inside the library that is unloaded
    // below.
    if (lib_->display != nullptr) lib_->close_display(lib_->display);
    if (lib_->xtst != nullptr) ::dlclose(lib_->xtst);
    if (lib_->handle != nullptr) ::dlclose(lib_->handle);
}

bool XClient::Open(const std::string& display_name) {
    Lib& x = *lib_;
    x.handle = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x.handle == nullptr) return false;
    const bool ok = x.Load(x.open_display, "XOpenDisplay") && x.Load(x.close_display, "XCloseDisplay") &&
                    x.Load(x.default_root, "XDefaultRootWindow") && x.Load(x.query_tree, "XQueryTree") &&
                    x.Load(x.xfree, "XFree") && x.Load(x.get_attributes, "XGetWindowAttributes") &&
                    x.Load(x.intern_atom, "XInternAtom") && x.Load(x.get_property, "XGetWindowProperty") &&
                    x.Load(x.send_event, "XSendEvent") && x.Load(x.flush, "XFlush") &&
                    x.Load(x.get_image, "XGetImage") && x.Load(x.set_error_handler, "XSetErrorHandler") &&
                    x.Load(x.keysym_to_keycode, "XKeysymToKeycode");
    if (!ok) return false;
    // Windows come and go while the tree is walked; a vanished one is not an error.
    x.set_error_handler([](Display*, XErrorEvent*) { return 0; });
    // The handler set above holds for the whole process and replaces Xlib's default, which prints
    // the error and exits.
    x.display = x.open_display(display_name.c_str());
    return x.display != nullptr;
}

std::vector<XWindow> XClient::Windows() {
    std::vector<XWindow> out;
    lib_->Walk(lib_->default_root(lib_->display), out);
    return out;
}

std::vector<XWindow> XClient::NamedWindows() {
    std::vector<XWindow> out;
    for (XWindow& w : Windows()) {
        if (!w.title.empty()) out.push_back(std::move(w));
    }
    return out;
}

// Asks the program to close its window, as a window manager's close button does. The program
// decides what follows, so the window may still exist on return.
void XClient::Close(unsigned long window) {
    Lib& x = *lib_;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = x.intern_atom(x.display, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(x.intern_atom(x.display, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    x.send_event(x.display, window, False, NoEventMask, &ev);
    // Xlib buffers requests; without the flush the message could sit in this process until a later
    // call.
    x.flush(x.display);
}

bool XClient::HoldControl(bool down) { return Key(XK_Control_L, down); }

// Sends one half of a key stroke: a key pressed with down true stays held until a second call with
// false. Fails if the keyboard has no key for the keysym.
bool XClient::Key(unsigned long keysym, bool down) {
    Lib& x = *lib_;
    if (x.display == nullptr || !x.LoadTest()) return false;
    KeyCode code = x.keysym_to_keycode(x.display, keysym);
    if (code == 0 || !x.fake_key(x.display, code, down ? True : False, CurrentTime)) return false;
    x.flush(x.display);
    return true;
}

bool XClient::MovePointer(int x_pos, int y_pos) {
    Lib& x = *lib_;
    // Screen -1 means the one the pointer is on; the position counts from the root window's
    // corner, not from a program's window.
    if (x.display == nullptr || !x.LoadTest() || !x.fake_motion(x.display, -1, x_pos, y_pos, CurrentTime)) return false;
    x.flush(x.display);
    return true;
}

std::vector<u32> XClient::Screenshot(unsigned long window, int width, int height) {
    // The server refuses an area that reaches outside the window or the screen. The error handler
    // swallows that error, and the null image becomes an empty result.
    XImage* image = lib_->get_image(lib_->display, window, 0, 0, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<u32> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Rows run top-down: at width 800, pixel (3, 2) lands at index 1603. The mask drops whatever
    // lies above the 24 colour bits.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * width + x] = static_cast<u32>(image->f.get_pixel(image, x, y)) & 0xFFFFFF;
    // The image carries its own functions, which is why none had to be loaded for reading pixels
    // or freeing it.
    image->f.destroy_image(image);
    return out;
}

}  // namespace velmora::testing
