// The program's command line. Called before Application->Initialize, it hands the arguments to the window
// system, which takes its own options (-platform, -display, -style, ...) out of argv and lowers argc, so
// argv[1] is then the program's own first argument.
#pragma once

void SetProgramArguments(int& argc, char** argv);
