// Inside the host stand-in: the steps NorvFile and the replacement entries
// report to the emulated storage (platform/NorvPowerLoss.h). Each does nothing
// while the emulation is not running.
#ifndef NORV_POWER_LOSS_INTERNAL_H
#define NORV_POWER_LOSS_INTERNAL_H

namespace norvhost {
namespace powerloss {

// Before p_szPath is opened for writing (it may be created or truncated).
void beforeOpenForWrite(const char* p_szPath);
// After the open succeeded: the descriptor of the new or truncated file.
void openedForWrite(int p_nFd);
// After the file behind p_nFd was flushed to storage.
void fileSynced(int p_nFd);
// Before p_szFrom is renamed to p_szTo.
void beforeRename(const char* p_szFrom, const char* p_szTo);
// After the directory p_szDir was flushed to storage.
void directorySynced(const char* p_szDir);

}  // namespace powerloss
}  // namespace norvhost

#endif
