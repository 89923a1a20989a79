// Times live pickers from outside: from a pointer move to the new colour on their swatch.
//
//   pick_probe [options] --target LABEL=KIND:PROGRAM ...
//
// KIND is "tintora" (the program: a right press on its preview, then moves with the button
// held and the magnifier shown), "dialog" (bench/dialog_picker: Qt's colour dialog picking
// from the screen) or "bare" (bench/bare_picker: one GetImage and one FillRectangle per motion
// event). Each target runs on an Xvfb of its own without a window manager: a pointer grab is
// the server's one, so pickers that each hold it cannot share a server. The probe draws a scene
// of its own on every server (a window whose background the server repaints itself, so nothing
// but the picker works while it is timed), moves the pointer there with XTest, and watches the
// picker's window with XDamage: after every repaint of the swatch it reads one pixel of it.
// The targets take turns move by move, in a new order every round, so that whatever else
// loads the machine falls on all alike.
//
// Two runs, one after the other:
//  - latency: moves of 5 physical pixels back and forth across a colour edge, one every
//    --interval ms per target; each is timed until the swatch shows the colour across.
//  - rate: sweeps of 255 moves of one pixel at --rate moves a second over 256 columns of
//    distinct colours; counts the columns the swatch showed, and whether it ends on the last.
// CPU per move is the picker's own (all its threads) and its X server's, from
// /proc/PID/task/*/schedstat over each run, divided by the moves.
// The X server sends the damage event once it has done with what the picker sent so far, as
// it sends any event, so a colour counts as shown when a compositor would learn of it.
// --xtrace FOLDER runs each picker's connection through xtrace (bench/trace_moves.sh counts
// the requests and round trips of each move), --hold S waits before the runs for a debugger
// or profiler to attach to the pids it prints, --env LABEL:NAME=VALUE sets a variable for one
// target (a bare NAME unsets it).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <numeric>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Options {
    int moves = 1000;
    double interval = 10; // ms between two moves of one target
    double timeout = 500; // ms a move may take before it counts as missed
    double settle = 3;    // ms after a move is seen before the next target's
    int rate = 1000;      // moves a second in the rate run; 0 leaves the run out
    int sweeps = 6;
    double scale = 1; // QT_SCALE_FACTOR of the Qt pickers
    std::string screen = "2560x1600x24";
    bool poll = false;        // polling instead of XDamage
    std::string xtraceFolder; // each target's connection through xtrace, logged there
    int hold = 0;             // seconds to wait once everything runs, for a debugger to attach
    std::string rawFile;      // every latency, one line each
};

// The scene, in the server's pixels.
constexpr int SceneLeft = 40;
constexpr int SceneTop = 40;
constexpr int SceneWidth = 420;
constexpr int SceneHeight = 300;
constexpr int EdgeX = 240; // red left of it, 123456 from it on
constexpr int EdgeBottom = 180;
constexpr int MoveY = 100;
constexpr int LeftOfEdge = EdgeX - 3;
constexpr int RightOfEdge = EdgeX + 2;
constexpr int BandLeft = 100; // 256 columns, column k in bandColor(k)
constexpr int BandTop = 200;
constexpr int BandHeight = 40;
constexpr int BandColumns = 256;
constexpr int SweepY = BandTop + BandHeight / 2;
constexpr unsigned long Red = 0xFF0000;
constexpr unsigned long Blue = 0x123456;
constexpr unsigned long Grey = 0x808080;

unsigned long bandColor(int column)
{
    return 0x2000A0ul | (unsigned long)column << 8;
}

std::optional<int> bandColumnOf(unsigned long color)
{
    if ((color & 0xFF00FF) != 0x2000A0)
        return std::nullopt;
    return int(color >> 8 & 0xFF);
}

struct Cpu {
    double client = 0; // ms
    double server = 0;
};

double cpuMillis(pid_t pid)
{
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *folder = opendir(tasks.c_str());
    if (!folder)
        return 0;
    while (const dirent *entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long nanoseconds = 0;
        if (schedstat >> nanoseconds)
            total += double(nanoseconds) / 1e6;
    }
    closedir(folder);
    return total;
}

struct Stats {
    std::vector<double> latencies; // ms
    int missed = 0;
    int foundByPolling = 0;
    Cpu cpu;
    int positions = 0;
    int shown = 0;
    int sweeps = 0;
    int endedOnLast = 0;
    Cpu rateCpu;
};

struct Target {
    std::string label;
    std::string kind;
    std::string program;
    std::vector<std::string> environment;
    pid_t server = 0;
    pid_t tracer = 0;
    std::string tracerSocket; // xtrace leaves it behind when it is stopped
    pid_t client = 0;
    int clientOutput = -1;
    std::string displayName;
    Display *display = nullptr;
    int damageEventBase = 0;
    Damage damage = 0;
    Window window = 0;
    int swatchX = 0, swatchY = 0; // on the root
    int windowX = 0, windowY = 0;
    bool right = false;
    Clock::time_point lastMove;
    Stats stats;

    Cpu cpu() const { return { cpuMillis(client), cpuMillis(server) }; }
};

std::vector<Target> *allTargets = nullptr;

void stopAll()
{
    if (!allTargets)
        return;
    for (Target &target : *allTargets) {
        for (pid_t pid : { target.client, target.tracer, target.server }) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
        target.client = target.tracer = target.server = 0;
        if (!target.tracerSocket.empty())
            unlink(target.tracerSocket.c_str());
        target.tracerSocket.clear();
    }
}

[[noreturn]] void fail(const std::string &why)
{
    std::fprintf(stderr, "pick_probe: %s\n", why.c_str());
    stopAll();
    std::exit(1);
}

pid_t spawn(const std::vector<std::string> &command, const std::vector<std::string> &environment,
    int outputFd = -1, int keepFd = -1, int errorFd = -1)
{
    const pid_t pid = fork();
    if (pid < 0)
        fail("cannot fork");
    if (pid == 0) {
        for (const std::string &setting : environment) {
            const auto equals = setting.find('=');
            if (equals == std::string::npos)
                unsetenv(setting.c_str());
            else
                setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        if (outputFd >= 0)
            dup2(outputFd, STDOUT_FILENO);
        if (errorFd >= 0)
            dup2(errorFd, STDERR_FILENO);
        for (int fd = 3; fd < 256; ++fd) {
            if (fd != keepFd)
                close(fd);
        }
        std::vector<char *> argv;
        for (const std::string &word : command)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

std::string readLine(int fd, double seconds)
{
    std::string line;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        pollfd entry { fd, POLLIN, 0 };
        if (::poll(&entry, 1, 50) <= 0)
            continue;
        char c;
        if (read(fd, &c, 1) != 1)
            break;
        if (c == '\n')
            return line;
        line += c;
    }
    return {};
}

void startServer(Target &target, const Options &options)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        fail("no pipe");
    // Quiet: trying the display numbers in use, it complains of each.
    const int quiet = open("/dev/null", O_WRONLY);
    target.server = spawn({ "Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                              options.screen, "-nolisten", "tcp", "-noreset" },
        {}, -1, pipeFds[1], quiet);
    close(quiet);
    close(pipeFds[1]);
    const std::string number = readLine(pipeFds[0], 20);
    close(pipeFds[0]);
    if (number.empty())
        fail("Xvfb did not start");
    target.displayName = std::string(":").append(number);
    for (int tries = 0; tries < 200 && !target.display; ++tries) {
        target.display = XOpenDisplay(target.displayName.c_str());
        if (!target.display)
            usleep(10'000);
    }
    if (!target.display)
        fail("cannot open " + target.displayName);
    int event, error, major, minor;
    if (!XTestQueryExtension(target.display, &event, &error, &major, &minor))
        fail("no XTest on " + target.displayName);
    if (!XDamageQueryExtension(target.display, &target.damageEventBase, &error))
        fail("no DAMAGE on " + target.displayName);
    XDamageQueryVersion(target.display, &major, &minor);
}

// The probe's window, painted by the server from its background alone.
void showScene(Display *display)
{
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const Pixmap background
        = XCreatePixmap(display, root, SceneWidth, SceneHeight, DefaultDepth(display, screen));
    const GC gc = XCreateGC(display, background, 0, nullptr);
    auto fill = [&](unsigned long color, int x, int y, int width, int height) {
        XSetForeground(display, gc, color);
        XFillRectangle(display, background, gc, x - SceneLeft, y - SceneTop, width, height);
    };
    fill(Grey, SceneLeft, SceneTop, SceneWidth, SceneHeight);
    fill(Red, SceneLeft, SceneTop, EdgeX - SceneLeft, EdgeBottom - SceneTop);
    fill(Blue, EdgeX, SceneTop, SceneLeft + SceneWidth - EdgeX, EdgeBottom - SceneTop);
    for (int column = 0; column < BandColumns; ++column)
        fill(bandColor(column), BandLeft + column, BandTop, 1, BandHeight);
    XFreeGC(display, gc);
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixmap = background;
    const Window scene = XCreateWindow(display, root, SceneLeft, SceneTop, SceneWidth, SceneHeight,
        0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixmap,
        &attributes);
    XFreePixmap(display, background);
    XMapWindow(display, scene);
    XSync(display, False);
}

unsigned long pixelAt(Display *display, int x, int y)
{
    XImage *image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

bool titled(Display *display, Window window, const char *prefix)
{
    char *name = nullptr;
    const bool match = XFetchName(display, window, &name) && name
        && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
    if (name)
        XFree(name);
    return match;
}

void movePointer(Display *display, int x, int y)
{
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
}

void startClient(Target &target, const Options &options)
{
    Display *display = target.display;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::string clientDisplay = target.displayName;
    if (!options.xtraceFolder.empty()) {
        // A fake display beside the real one; the picker talks to the server through it.
        const int number = std::stoi(target.displayName.substr(1)) + 100;
        clientDisplay = std::string(":").append(std::to_string(number));
        target.tracer = spawn({ "xtrace", "-n", "-k", "-d", target.displayName, "-D", clientDisplay,
                                  "-o", options.xtraceFolder + "/" + target.label + ".xtrace" },
            {});
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        target.tracerSocket = socket;
        for (int tries = 0; tries < 200 && access(socket.c_str(), F_OK) != 0; ++tries)
            usleep(10'000);
    }
    std::vector<std::string> environment { "DISPLAY=" + clientDisplay, "QT_QPA_PLATFORM=xcb",
        "WAYLAND_DISPLAY" };
    if (options.scale != 1 && target.kind != "bare")
        environment.push_back("QT_SCALE_FACTOR=" + std::to_string(options.scale));
    environment.insert(environment.end(), target.environment.begin(), target.environment.end());
    int output[2];
    if (pipe(output) != 0)
        fail("no pipe");
    target.client = spawn({ target.program }, environment, output[1]);
    close(output[1]);
    target.clientOutput = output[0];

    if (target.kind == "tintora") {
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (!target.window) {
            if (Clock::now() > deadline)
                fail(target.label + ": no window titled Tintora");
            if (!XPending(display)) {
                usleep(5'000);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && titled(display, event.xmap.window, "Tintora"))
                target.window = event.xmap.window;
        }
        usleep(300'000);
        Window child;
        XTranslateCoordinates(
            display, target.window, root, 0, 0, &target.windowX, &target.windowY, &child);
        Window unusedRoot;
        int x, y;
        unsigned width, height, border, depth;
        XGetGeometry(display, target.window, &unusedRoot, &x, &y, &width, &height, &border, &depth);
        // The preview is 111 by 45 at (118, 18) of the client area, which is 247 by 239 at
        // the bottom of the window, below the menu bar.
        const double scale = width / 247.0;
        target.swatchX = target.windowX + int(std::lround(scale * (118 + 55)));
        target.swatchY = target.windowY + int(height) - int(std::lround(scale * (239 - 18 - 22)));
    } else {
        const std::string line = readLine(target.clientOutput, 120);
        unsigned long window = 0;
        if (std::sscanf(
                line.c_str(), "window %lx swatch %d %d", &window, &target.swatchX, &target.swatchY)
            != 3)
            fail(target.label + ": did not tell its window (\"" + line + "\")");
        target.window = window;
        Window child;
        XTranslateCoordinates(
            display, target.window, root, 0, 0, &target.windowX, &target.windowY, &child);
    }
    XSelectInput(display, root, NoEventMask);
    target.damage = XDamageCreate(display, target.window, XDamageReportRawRectangles);

    if (target.kind == "tintora") {
        movePointer(display, target.swatchX, target.swatchY);
        usleep(200'000);
        XTestFakeButtonEvent(display, 3, True, CurrentTime);
        XFlush(display);
        usleep(300'000);
    }
    XSync(display, False);
}

// Waits until the swatch shows `expected`, reading it after each repaint that touches it;
// false when `deadline` passes first.
bool waitForColor(Target &target, unsigned long expected, Clock::time_point deadline,
    const Options &options, bool *byPolling = nullptr)
{
    Display *display = target.display;
    const int fd = ConnectionNumber(display);
    const int swatchX = target.swatchX - target.windowX;
    const int swatchY = target.swatchY - target.windowY;
    for (;;) {
        bool read = options.poll;
        while (!read && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != target.damageEventBase + XDamageNotify)
                continue;
            const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
            read = damage.area.x <= swatchX && swatchX < damage.area.x + damage.area.width
                && damage.area.y <= swatchY && swatchY < damage.area.y + damage.area.height;
        }
        const auto now = Clock::now();
        if (now > deadline)
            return false;
        if (!read) {
            // Read now and then anyway, so that a repaint the damage missed shows as well.
            pollfd entry { fd, POLLIN, 0 };
            const int wait = int(std::min(50.0, millisBetween(now, deadline) + 1));
            if (::poll(&entry, 1, wait) > 0)
                continue;
            if (byPolling)
                *byPolling = true;
        }
        if (pixelAt(display, target.swatchX, target.swatchY) == expected)
            return true;
    }
}

void drain(Display *display)
{
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

void latencyRun(std::vector<Target> &targets, const Options &options)
{
    for (Target &target : targets) {
        movePointer(target.display, LeftOfEdge, MoveY);
        target.right = false;
        if (!waitForColor(target, Red, Clock::now() + std::chrono::seconds(5), options))
            fail(target.label + ": the swatch does not follow the pointer");
        target.lastMove = Clock::now();
        drain(target.display);
    }
    std::vector<Cpu> before;
    for (const Target &target : targets)
        before.push_back(target.cpu());
    const auto interval = std::chrono::duration<double, std::milli>(options.interval);
    // A new order every round, and a pause after each move for what the picker does after
    // showing the colour: no target's move meets another's work or always follows the same.
    std::vector<size_t> order(targets.size());
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 random(20);
    const auto settle = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(options.settle));
    for (int move = 0; move < options.moves; ++move) {
        std::shuffle(order.begin(), order.end(), random);
        for (size_t index : order) {
            Target &target = targets[index];
            std::this_thread::sleep_until(
                target.lastMove + std::chrono::duration_cast<Clock::duration>(interval));
            drain(target.display);
            target.right = !target.right;
            const auto start = Clock::now();
            movePointer(target.display, target.right ? RightOfEdge : LeftOfEdge, MoveY);
            target.lastMove = start;
            bool byPolling = false;
            const bool shown = waitForColor(target, target.right ? Blue : Red,
                start
                    + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double, std::milli>(options.timeout)),
                options, &byPolling);
            if (shown)
                target.stats.latencies.push_back(millisBetween(start, Clock::now()));
            else
                ++target.stats.missed;
            target.stats.foundByPolling += byPolling && !options.poll;
            std::this_thread::sleep_for(settle);
        }
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        const Cpu after = targets[i].cpu();
        targets[i].stats.cpu = { after.client - before[i].client, after.server - before[i].server };
    }
}

void rateRun(std::vector<Target> &targets, const Options &options)
{
    const auto period = std::chrono::duration<double>(1.0 / options.rate);
    for (int sweep = 0; sweep < options.sweeps; ++sweep) {
        const bool rightwards = sweep % 2 == 0;
        auto columnAt = [&](int step) { return rightwards ? step : BandColumns - 1 - step; };
        for (Target &target : targets) {
            Display *display = target.display;
            movePointer(display, BandLeft + columnAt(0), SweepY);
            waitForColor(
                target, bandColor(columnAt(0)), Clock::now() + std::chrono::seconds(2), options);
            usleep(50'000);
            drain(display);
            const Cpu before = target.cpu();
            std::vector<bool> seen(BandColumns, false);
            const auto start = Clock::now();
            const int fd = ConnectionNumber(display);
            const int swatchX = target.swatchX - target.windowX;
            const int swatchY = target.swatchY - target.windowY;
            auto watchUntil = [&](Clock::time_point until) {
                for (;;) {
                    bool read = false;
                    while (XPending(display)) {
                        XEvent event;
                        XNextEvent(display, &event);
                        if (event.type != target.damageEventBase + XDamageNotify)
                            continue;
                        const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
                        read = read
                            || (damage.area.x <= swatchX
                                && swatchX < damage.area.x + damage.area.width
                                && damage.area.y <= swatchY
                                && swatchY < damage.area.y + damage.area.height);
                    }
                    if (read) {
                        if (const auto column
                            = bandColumnOf(pixelAt(display, target.swatchX, target.swatchY)))
                            seen[size_t(*column)] = true;
                        continue;
                    }
                    const auto now = Clock::now();
                    if (now >= until)
                        return;
                    pollfd entry { fd, POLLIN, 0 };
                    ::poll(&entry, 1, int(std::ceil(millisBetween(now, until))));
                }
            };
            for (int step = 1; step < BandColumns; ++step) {
                watchUntil(start + std::chrono::duration_cast<Clock::duration>(period * step));
                movePointer(display, BandLeft + columnAt(step), SweepY);
            }
            const int last = columnAt(BandColumns - 1);
            const bool endedOnLast = waitForColor(
                target, bandColor(last), Clock::now() + std::chrono::milliseconds(500), options);
            const Cpu after = target.cpu();
            // The first column was shown before the sweep began.
            seen[size_t(columnAt(0))] = false;
            seen[size_t(last)] = seen[size_t(last)] || endedOnLast;
            Stats &stats = target.stats;
            stats.positions += BandColumns - 1;
            stats.shown += int(std::count(seen.begin(), seen.end(), true));
            stats.sweeps += 1;
            stats.endedOnLast += endedOnLast;
            stats.rateCpu.client += after.client - before.client;
            stats.rateCpu.server += after.server - before.server;
        }
    }
}

double percentile(std::vector<double> sorted, double share)
{
    if (sorted.empty())
        return NAN;
    std::sort(sorted.begin(), sorted.end());
    const size_t index = std::min(sorted.size() - 1, size_t(share * double(sorted.size())));
    return sorted[index];
}

void report(const std::vector<Target> &targets, const Options &options)
{
    std::printf("\nlatency: %d moves of 5 px across a colour edge per target, one every %.1f ms"
                " per target, scale %.2g, %s\n",
        options.moves, options.interval, options.scale,
        options.poll ? "polling the swatch" : "reading the swatch after each damage");
    std::printf("%-14s %8s %8s %8s %8s %8s %7s %10s %10s %8s\n", "target", "median", "p90", "p99",
        "max", "mean", "missed", "CPU/move", "Xvfb/move", "x bare");
    double bareMedian = NAN;
    for (const Target &target : targets) {
        if (target.kind == "bare")
            bareMedian = percentile(target.stats.latencies, 0.5);
    }
    for (const Target &target : targets) {
        const Stats &stats = target.stats;
        const double median = percentile(stats.latencies, 0.5);
        const double mean = stats.latencies.empty()
            ? NAN
            : std::accumulate(stats.latencies.begin(), stats.latencies.end(), 0.0)
                / double(stats.latencies.size());
        const double moves = std::max(1, options.moves);
        std::printf("%-14s %8.3f %8.3f %8.3f %8.3f %8.3f %7d %10.3f %10.3f %8.2f\n",
            target.label.c_str(), median, percentile(stats.latencies, 0.9),
            percentile(stats.latencies, 0.99), percentile(stats.latencies, 1.0), mean, stats.missed,
            stats.cpu.client / moves, stats.cpu.server / moves, median / bareMedian);
        if (stats.foundByPolling)
            std::printf("  (%d moves were seen only by the fallback read: no damage reported)\n",
                stats.foundByPolling);
    }
    if (options.rate <= 0)
        return;
    std::printf("\nrate: %d sweeps of %d one-pixel moves at %d a second per target\n",
        options.sweeps, BandColumns - 1, options.rate);
    std::printf(
        "%-14s %10s %14s %10s %10s\n", "target", "shown", "ended on last", "CPU/move", "Xvfb/move");
    for (const Target &target : targets) {
        const Stats &stats = target.stats;
        const double positions = std::max(1, stats.positions);
        std::printf("%-14s %9.1f%% %9d of %-3d %10.3f %10.3f\n", target.label.c_str(),
            100.0 * stats.shown / positions, stats.endedOnLast, stats.sweeps,
            stats.rateCpu.client / positions, stats.rateCpu.server / positions);
    }
}

void writeRaw(const std::vector<Target> &targets, const std::string &file)
{
    std::FILE *out = std::fopen(file.c_str(), "w");
    if (!out)
        fail("cannot write " + file);
    for (const Target &target : targets) {
        for (double latency : target.stats.latencies)
            std::fprintf(out, "%s %.4f\n", target.label.c_str(), latency);
    }
    std::fclose(out);
}

[[noreturn]] void usage()
{
    std::fputs(
        "usage: pick_probe [--moves N] [--interval MS] [--settle MS] [--timeout MS] [--rate HZ]\n"
        "                  [--sweeps N]"
        " [--scale F] [--screen WxHxD] [--poll] [--xtrace FOLDER] [--hold S]\n"
        "                  [--raw FILE] [--env LABEL:NAME=VALUE]...\n"
        "                  --target LABEL=tintora|dialog|bare:PROGRAM ...\n",
        stderr);
    std::exit(2);
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    std::vector<Target> targets;
    std::vector<std::string> settings;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage();
            return argv[++i];
        };
        if (option == "--moves")
            options.moves = std::stoi(value());
        else if (option == "--interval")
            options.interval = std::stod(value());
        else if (option == "--settle")
            options.settle = std::stod(value());
        else if (option == "--timeout")
            options.timeout = std::stod(value());
        else if (option == "--rate")
            options.rate = std::stoi(value());
        else if (option == "--sweeps")
            options.sweeps = std::stoi(value());
        else if (option == "--scale")
            options.scale = std::stod(value());
        else if (option == "--screen")
            options.screen = value();
        else if (option == "--poll")
            options.poll = true;
        else if (option == "--xtrace")
            options.xtraceFolder = value();
        else if (option == "--hold")
            options.hold = std::stoi(value());
        else if (option == "--raw")
            options.rawFile = value();
        else if (option == "--env")
            settings.push_back(value());
        else if (option == "--target") {
            const std::string described = value();
            const auto equals = described.find('=');
            const auto colon = described.find(':', equals);
            if (equals == std::string::npos || colon == std::string::npos)
                usage();
            Target target;
            target.label = described.substr(0, equals);
            target.kind = described.substr(equals + 1, colon - equals - 1);
            target.program = described.substr(colon + 1);
            if (target.kind != "tintora" && target.kind != "dialog" && target.kind != "bare")
                usage();
            targets.push_back(std::move(target));
        } else
            usage();
    }
    if (targets.empty())
        usage();
    for (const std::string &setting : settings) {
        const auto colon = setting.find(':');
        bool found = false;
        for (Target &target : targets) {
            if (colon != std::string::npos && target.label == setting.substr(0, colon)) {
                target.environment.push_back(setting.substr(colon + 1));
                found = true;
            }
        }
        if (!found)
            usage();
    }
    allTargets = &targets;
    std::signal(SIGINT, [](int) {
        stopAll();
        std::_Exit(130);
    });
    std::signal(SIGPIPE, SIG_IGN);

    for (Target &target : targets) {
        startServer(target, options);
        showScene(target.display);
        startClient(target, options);
        std::printf("%s: %s on %s, pid %d, Xvfb pid %d, swatch at %d,%d\n", target.label.c_str(),
            target.program.c_str(), target.displayName.c_str(), target.client, target.server,
            target.swatchX, target.swatchY);
    }
    std::fflush(stdout);
    if (options.hold > 0)
        std::this_thread::sleep_for(std::chrono::seconds(options.hold));
    latencyRun(targets, options);
    if (options.rate > 0)
        rateRun(targets, options);
    report(targets, options);
    if (!options.rawFile.empty())
        writeRaw(targets, options.rawFile);
    stopAll();
    return 0;
}
