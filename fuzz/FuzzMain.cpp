// The libFuzzer program around one entry function (named by CORVO_FUZZ_ENTRY when it is compiled).
#include <cstddef>
#include <cstdint>

#include "FuzzEntries.h"
#include "FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    corvo::fuzz::setUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return CORVO_FUZZ_ENTRY(data, size);
}
