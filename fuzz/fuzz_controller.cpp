// A controller brought up from fuzzed device files (machine information,
// module configuration, style, diversity, scheme files, stamp) and driven by a
// fuzzed sequence of host calls while the IA stand-in answers with fuzzed
// records. Nothing may crash, leak or touch memory it does not own.
#include <cstddef>
#include <cstdint>

#include "FuzzHost.h"
#include "FuzzRoot.h"
#include "platform/NorvHostSim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    fuzzRoot();
    // The sensor thread runs beside the host calls; its one-second pause, and
    // init's, shrink to a millisecond.
    NorvTimeSim::setWaitDivisor(1000);
    runFuzzDevice(splitFuzzInput(p_pData, p_nSize));
    return 0;
}
