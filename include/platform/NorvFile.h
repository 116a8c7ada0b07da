// Host file class. Paths are real paths: the sensor library resolves its
// camera paths below the host file root first (platform/SensorHostNeeds.h).
#ifndef NORV_FILE_H
#define NORV_FILE_H

#include <cstdio>
#include <string>
#include <vector>

#include "platform/norv_types.h"

class NorvFile {
public:
    enum Mode {
        modeRead = 1,       // open an existing file for reading
        modeWrite = 2,      // open for writing, creating the file when missing
        modeTruncate = 64,  // with modeWrite: empty an existing file (2 | 64 = 66)
    };

    NorvFile();
    ~NorvFile();  // closes the file
    NorvFile(const NorvFile&) = delete;
    NorvFile& operator=(const NorvFile&) = delete;

    // False on failure (missing file for reading, no permission, ...).
    bool open(const char* p_szPath, int p_nMode = modeRead);

    // Bytes moved; 0 when the file is not open.
    u32 read(void* p_pBuf, u32 p_nCount);
    u32 write(const void* p_pBuf, u32 p_nCount);
    // Size in bytes; 0 for a file that is not open.
    INT64 getLength();
    void close();

    // The open stream (null when not open).
    FILE* getFileHandle() { return m_pFile; }

    // One line of the stream; an empty string at the end of the stream.
    static std::string ReadOneLine(FILE* p_pFile);
    // Appends every line of the open file to p_vecLines; false when the file
    // is not open.
    bool ReadLines(std::vector<std::string>& p_vecLines);

private:
    FILE* m_pFile;
};

#endif
