// The one main of every test program. It sets the environment the tests rely on before anything
// reads it, so a test program behaves the same under ctest and when started by hand: headless Qt,
// the C locale,
// the project's ODBC driver list, a configuration folder inside the build, and the sanitizers'
// options for the libraries that keep allocations for the life of the process.
#include <cstdlib>
#include <gtest/gtest.h>

extern "C" const char* __lsan_default_options() {
    return "suppressions=" TAVROLINK_SOURCE_DIR "/tests/lsan.supp";
}
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("ODBCSYSINI", TAVROLINK_BINARY_DIR "/odbc", 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    setenv("XDG_CONFIG_HOME", TAVROLINK_BINARY_DIR "/test-home/config", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
