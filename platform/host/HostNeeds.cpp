// The stand-in's host needs: the sensor library finds this function by name at
// run time and takes the file root and the fault-injecting replacement steps
// from it.
#include "platform/SensorHostNeeds.h"

#include "HostNeeds.h"
#include "platform/NorvFileFaults.h"

namespace {

const SensorHostNeeds kNeeds = {
    sizeof(SensorHostNeeds), &norvhost::fileRoot, &norvhost::syncFile, &norvhost::renameFile, &norvhost::syncDirectory,
};

// The table the library reads its entries from at every call; without the
// steps it falls back to its POSIX defaults.
SensorHostNeeds s_stNeeds = kNeeds;

}  // namespace

extern "C" const SensorHostNeeds* calvetta_host_needs(void) { return &s_stNeeds; }

void NorvFileFaults::leaveStepsToLibrary(bool p_bLeave) {
    s_stNeeds = kNeeds;
    if (!p_bLeave) return;
    s_stNeeds.syncFile = nullptr;
    s_stNeeds.renameFile = nullptr;
    s_stNeeds.syncDirectory = nullptr;
}
