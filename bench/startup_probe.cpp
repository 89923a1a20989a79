// Times a program from its start to the mapping of its window titled TITLE, and reads its
// resident memory then: startup_probe RUNS TITLE PROGRAM [ARGS...]. Needs an X server
// without a window manager (Xvfb), so top-level windows map straight onto the root.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

long residentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

bool hasTitle(Display *display, Window window, const char *title)
{
    char *name = nullptr;
    const bool match = XFetchName(display, window, &name) && name && std::strcmp(name, title) == 0;
    if (name)
        XFree(name);
    return match;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RUNS TITLE PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const char *title = argv[2];
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    std::vector<double> millis;
    std::vector<long> resident;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[3], argv + 3);
            _exit(127);
        }
        for (bool mapped = false; !mapped;) {
            XEvent event;
            XNextEvent(display, &event);
            mapped = event.type == MapNotify && hasTitle(display, event.xmap.window, title);
        }
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        usleep(300'000); // let it settle before reading its memory
        resident.push_back(residentKilobytes(child));
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    std::sort(millis.begin(), millis.end());
    std::sort(resident.begin(), resident.end());
    std::printf("%s: median %.1f ms (min %.1f, max %.1f) over %d runs; resident %ld KiB\n", title,
        millis[millis.size() / 2], millis.front(), millis.back(), runs,
        resident[resident.size() / 2]);
    XCloseDisplay(display);
    return 0;
}
