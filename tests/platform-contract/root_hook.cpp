// The smoke program's own host needs: only the file root, from NORV_FILE_ROOT,
// so that the run stays inside a private directory. The replacement steps are
// left to the library's POSIX defaults.
#include <cstdlib>

#include "platform/SensorHostNeeds.h"

namespace {

const char* fileRoot() { return getenv("NORV_FILE_ROOT"); }

}  // namespace

extern "C" __attribute__((visibility("default"))) const SensorHostNeeds* calvetta_host_needs(void) {
    static const SensorHostNeeds s_stNeeds = {sizeof(SensorHostNeeds), &fileRoot, nullptr, nullptr, nullptr};
    return &s_stNeeds;
}
