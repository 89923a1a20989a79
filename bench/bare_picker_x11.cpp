// The least a live picker can do under X11, as a yardstick for pick_probe: it holds the pointer
// and, for every motion event, reads the pixel under the pointer with one GetImage and fills its
// swatch with it in one FillRectangle. No toolkit, no coalescing of motion events.
// Tells on standard output "window <id> swatch <x> <y>" once it holds the pointer.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int Left = 1000;
constexpr int Top = 100;
constexpr int Side = 100;

unsigned long pixelAt(Display *display, Window root, int x, int y)
{
    XImage *image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

} // namespace

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bare_picker: no X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    const Window window = XCreateWindow(display, root, Left, Top, Side, Side, 0, CopyFromParent,
        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XStoreName(display, window, "Bare picker");
    const GC gc = XCreateGC(display, window, 0, nullptr);
    XMapWindow(display, window);
    for (XEvent event;
         XWindowEvent(display, window, StructureNotifyMask, &event), event.type != MapNotify;) { }
    while (XGrabPointer(display, window, False, PointerMotionMask | ButtonReleaseMask,
               GrabModeAsync, GrabModeAsync, None, None, CurrentTime)
        != GrabSuccess)
        usleep(10'000);
    std::printf("window 0x%lx swatch %d %d\n", window, Left + Side / 2, Top + Side / 2);
    std::fflush(stdout);

    unsigned long color = BlackPixel(display, screen);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MotionNotify)
            color = pixelAt(display, root, event.xmotion.x_root, event.xmotion.y_root);
        else if (event.type != Expose)
            continue;
        XSetForeground(display, gc, color);
        XFillRectangle(display, window, gc, 0, 0, Side, Side);
        XFlush(display);
    }
}
