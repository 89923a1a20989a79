// Input for the tests on sway (wlroots): a pointer and a keyboard of this client's own, through
// wlroots' virtual pointer and the virtual keyboard protocol, which last as long as it runs.
// Sway's headless backend has no input device of its own, so until they exist its seat has
// no pointer and no keyboard at all, and no window hears of the input. Commands as those of
// tests/support/KWinFakeInput.cpp, one a line on standard input, "ok" on standard output
// once sway has taken it (a round trip), "failed" if it cannot:
//   move X Y        the pointer to X, Y of the layout of the outputs
//   button CODE 1|0 presses (1) or releases (0) the evdev button CODE (272 left, 273 right)
//   key CODE 1|0    the same for the evdev key CODE; the keyboard has Esc (1) only
//   tintora_wlr_input WIDTH HEIGHT   (the size of the layout of the outputs)
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

zwlr_virtual_pointer_manager_v1 *pointerManager = nullptr;
zwp_virtual_keyboard_manager_v1 *keyboardManager = nullptr;
wl_seat *seat = nullptr;

// Esc on the evdev code 1, which XKB numbers 9.
const char Keymap[] = R"(xkb_keymap {
xkb_keycodes "tintora" { minimum = 8; maximum = 255; <ESC> = 9; };
xkb_types "tintora" { type "ONE_LEVEL" { modifiers = none; level_name[Level1] = "Any"; }; };
xkb_compatibility "tintora" { };
xkb_symbols "tintora" { key <ESC> { [ Escape ] }; };
};
)";

void announced(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        pointerManager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1 *>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void removed(void *, wl_registry *, uint32_t) { }

const wl_registry_listener registryListener { announced, removed };

uint32_t now()
{
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// The keymap in a file of its own, as the protocol hands it over.
bool giveKeymap(zwp_virtual_keyboard_v1 *keyboard)
{
    const int file = memfd_create("tintora-keymap", MFD_CLOEXEC);
    if (file < 0)
        return false;
    const bool written = write(file, Keymap, sizeof Keymap) == ssize_t(sizeof Keymap);
    if (written)
        zwp_virtual_keyboard_v1_keymap(
            keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file, sizeof Keymap);
    close(file);
    return written;
}

struct Devices {
    zwlr_virtual_pointer_v1 *pointer;
    zwp_virtual_keyboard_v1 *keyboard;
    uint32_t width;
    uint32_t height;
};

bool perform(const Devices &devices, const std::string &line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "move") {
        uint32_t x = 0;
        uint32_t y = 0;
        if (!(words >> x >> y) || x > devices.width || y > devices.height)
            return false;
        zwlr_virtual_pointer_v1_motion_absolute(
            devices.pointer, now(), x, y, devices.width, devices.height);
        zwlr_virtual_pointer_v1_frame(devices.pointer);
        return true;
    }
    uint32_t code = 0;
    uint32_t pressed = 0;
    if (!(words >> code >> pressed) || pressed > 1)
        return false;
    if (command == "button") {
        zwlr_virtual_pointer_v1_button(devices.pointer, now(), code,
            pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(devices.pointer);
        return true;
    }
    if (command == "key") {
        zwp_virtual_keyboard_v1_key(devices.keyboard, now(), code,
            pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: tintora_wlr_input WIDTH HEIGHT\n", stderr);
        return 2;
    }
    Devices devices {};
    devices.width = uint32_t(std::strtoul(argv[1], nullptr, 10));
    devices.height = uint32_t(std::strtoul(argv[2], nullptr, 10));
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("no Wayland display to connect to\n", stderr);
        return 1;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!pointerManager || !keyboardManager || !seat) {
        std::fputs("the compositor offers no virtual pointer and keyboard\n", stderr);
        return 1;
    }
    devices.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointerManager, seat);
    devices.keyboard
        = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager, seat);
    if (!giveKeymap(devices.keyboard) || wl_display_roundtrip(display) < 0)
        return 1;
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        const bool done = perform(devices, line) && wl_display_roundtrip(display) >= 0;
        std::cout << (done ? "ok" : "failed") << std::endl;
    }
    wl_display_disconnect(display);
    return 0;
}
