// Input for the tests on a real KWin: the pointer and the keys through KWin's own fake-input
// protocol, as remote-input tools drive it. One command a line on standard input, and "ok"
// on standard output once KWin has taken it (a round trip), "failed" if it cannot:
//   move X Y        the pointer to X, Y of the screen
//   button CODE 1|0 presses (1) or releases (0) the evdev button CODE (272 left, 273 right)
//   key CODE 1|0    the same for the evdev key CODE (1 is Esc)
// KWin offers the protocol only to programs it trusts, or to all while
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 is in its environment.
#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

org_kde_kwin_fake_input *fakeInput = nullptr;

void announced(
    void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fakeInput = static_cast<org_kde_kwin_fake_input *>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

void removed(void *, wl_registry *, uint32_t) { }

const wl_registry_listener registryListener { announced, removed };

bool perform(const std::string &line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "move") {
        double x = 0;
        double y = 0;
        if (!(words >> x >> y))
            return false;
        org_kde_kwin_fake_input_pointer_motion_absolute(
            fakeInput, wl_fixed_from_double(x), wl_fixed_from_double(y));
        return true;
    }
    uint32_t code = 0;
    uint32_t pressed = 0;
    if (!(words >> code >> pressed) || pressed > 1)
        return false;
    if (command == "button") {
        org_kde_kwin_fake_input_button(fakeInput, code,
            pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        return true;
    }
    if (command == "key") {
        org_kde_kwin_fake_input_keyboard_key(fakeInput, code,
            pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        return true;
    }
    return false;
}

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("no Wayland display to connect to\n", stderr);
        return 1;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!fakeInput) {
        std::fputs("the compositor offers no org_kde_kwin_fake_input of version 4\n", stderr);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "Tintora tests", "input for the tests");
    if (wl_display_roundtrip(display) < 0)
        return 1;
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        const bool done = perform(line) && wl_display_roundtrip(display) >= 0;
        std::cout << (done ? "ok" : "failed") << std::endl;
    }
    wl_display_disconnect(display);
    return 0;
}
