// Inside the host stand-in: the operations it hands the sensor library as its
// host needs (platform/SensorHostNeeds.h).
#ifndef NORV_HOST_NEEDS_INTERNAL_H
#define NORV_HOST_NEEDS_INTERNAL_H

#include <cstdio>

namespace norvhost {

// The root set with NorvFileRoot::set.
const char* fileRoot();
// The power-safe replacement steps, each cut by NorvFileFaults like a write:
// 0 on success, -1 on failure or when the power is cut at the step.
int syncFile(FILE* p_pFile);
int renameFile(const char* p_szFrom, const char* p_szTo);
int syncDirectory(const char* p_szPath);

}  // namespace norvhost

#endif
