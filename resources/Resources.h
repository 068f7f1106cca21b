// The program's compiled-in resources (resources/CMakeLists.txt lists them).
#pragma once

// Registers every resource and string of the table with the platform's resource store; the
// program calls it once at start-up, before the loaders (LoadCursor, LoadStr, ...) run.
void RegisterResources();
