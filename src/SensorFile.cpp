// The exported file helpers, on the storage layer and the scheme store. File names passed in are real paths.
#include "SensorFile.h"

#include "SchemeStore.h"
#include "SensorDefs.h"
#include "SensorDiag.h"
#include "SensorStorage.h"
#include "platform/NorvFile.h"

INT64 getFileLen(const char* file_name) {
    NorvFile file;
    SNS_ASSERT_TEXT(storage::openForReading(file, file_name), "file.open(file_name)", "file_name(%s)", file_name);
    return file.getLength();
}

int loadFromFile(const char* file_name, char* data, INT64 p_nLen) {
    SNS_TRACE_DBG_C(sensordiag::kColourWhite, "open file:%s\n", file_name);
    // A negative count would become a read of up to 4 GiB into the buffer.
    if (p_nLen < 0) return -1;
    NorvFile file;
    if (!storage::openForReading(file, file_name)) return -1;
    const u32 nRead = file.read(data, static_cast<u32>(p_nLen));
    if (static_cast<INT64>(nRead) != p_nLen) return -1;
    return static_cast<int>(nRead);
}

int saveToFile(char* file_name, char* data, INT64 p_nLen) {
    return static_cast<int>(storage::replaceWithBytes(file_name, data, p_nLen).nWritten);
}

int keyValFromFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValNum) {
    storage::readRecords(file_name, p_pKeyval, p_nKeyValNum);
    return SNS_SUCCESS;
}

int keyValToFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValSum) {
    return storage::replaceWithRecords(file_name, p_pKeyval, p_nKeyValSum).replaced() ? SNS_SUCCESS
                                                                                       : SNS_ERR_NOT_STORED;
}

// The stamp is the scheme store's (SchemeStore.h); one that cannot be named
// counts as unreadable and unwritable, as after a failed open.
int getVersion(u32* p_pnVersion) {
    u32 nVersion = 0;
    if (!SchemeStore::readStamp(nVersion)) return -1;
    *p_pnVersion = nVersion;
    return 0;
}

int setVersion(u32 p_nVersion) { return SchemeStore::writeStamp(p_nVersion) ? 0 : -1; }
