// libFuzzer's entry for one target, named by TAVROLINK_FUZZ_ENTRY when the target is built. A broken
// property or an exception the target does not expect ends the run as a crash, so libFuzzer keeps the
// input.
#include "fuzz/FuzzTargets.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        tavrolink::fuzz::TAVROLINK_FUZZ_ENTRY(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz target failed: %s\n", error.what());
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "fuzz target failed: an exception of no known type\n");
        std::abort();
    }
    return 0;
}
