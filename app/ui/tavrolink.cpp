// Start-up of TavrolinkLite. The main window is not built yet, so the program says so and stops.
#include "platform/forms/Forms.h"

#include <cstdio>

int main() {
    Application->Initialize(); // without a display this says so and stops
    std::fputs("tavrolink: the main window is not available in this build yet.\n", stderr);
    return 1;
}
