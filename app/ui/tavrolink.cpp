// Start-up of TavrolinkLite: the error dialog, the main data module and the main window, then the message
// loop. The program needs no system-wide ODBC set-up: without ODBCSYSINI it uses the driver list of the
// engine driver it was built with.
#include "app/data/D_Main.h"
#include "app/ui/M_ExceptionHandler.h"
#include "app/ui/M_Main.h"
#include "app/ui/M_Splash.h"
#include "controls/QmUtils.h"
#include "controls/SideBar.h"
#include "platform/forms/CommandLine.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "resources/Resources.h"

#include <cstdlib>

#ifdef TAVROLINK_LSAN_SUPPRESSIONS
extern "C" const char* __lsan_default_options() {
    return "suppressions=" TAVROLINK_LSAN_SUPPRESSIONS;
}
#endif

int main(int argc, char** argv) {
    if (!std::getenv("ODBCSYSINI")) {
        setenv("ODBCSYSINI", TAVROLINK_ODBC_DIR, 1);
        setenv("ODBCINSTINI", "odbcinst.ini", 1);
    }
    SetProgramArguments(argc, argv);
    Application->Initialize(); // without a display this says so and stops; Qt takes its options out
    RegisterResources();
    LoadUtilityCursors();
    LoadSideBarCursors();
    CreateExceptionHandler();
    ShowSplash();
    // The splash goes on every way out, an exception included.
    struct SplashGuard {
        ~SplashGuard() { HideSplash(); }
    } splashGuard;
    InstallExceptionHandler();
    Application->SetTitle("TavrolinkLite");
    // The help pages live in help/tavrolink/ beside the program (a folder "tavrolink" would clash with
    // the program file).
    Application->SetHelpFile("help/tavrolink.chm");
    Application->CreateForm(DMain);
    Application->CreateForm(MMain);
    // The first argument after Qt's own options, made absolute.
    if (argc > 1) MMain->CommandLineFile = ExpandFileName(argv[1]);
    Application->Run();
    HideSplash();
    // The main window goes before the main data module.
    MMain->Free();
    DMain->Free();
    FreeExceptionHandler();
    return 0;
}
