// The stand-in's host needs: the sensor library finds this function by name at
// run time and takes the file root and the fault-injecting replacement steps
// from it.
#include "platform/SensorHostNeeds.h"

#include "HostNeeds.h"

namespace {

const SensorHostNeeds kNeeds = {
    sizeof(SensorHostNeeds), &norvhost::fileRoot, &norvhost::syncFile, &norvhost::renameFile, &norvhost::syncDirectory,
};

}  // namespace

extern "C" const SensorHostNeeds* calvetta_host_needs(void) { return &kNeeds; }
