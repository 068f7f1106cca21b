// Start-up of TavrolinkLite. The main window is not built yet, so the program says so and stops.
#include <cstdio>
#include <cstdlib>

int main() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fputs("tavrolink: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset).\n",
                   stderr);
        return 1;
    }
    std::fputs("tavrolink: the main window is not available in this build yet.\n", stderr);
    return 1;
}
