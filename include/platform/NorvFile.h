// Host file class. Paths are real paths: callers resolve camera paths through
// NorvFileRoot first.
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
    bool open(const std::string& p_strPath, int p_nMode = modeRead) { return open(p_strPath.c_str(), p_nMode); }
    bool isOpen() const { return m_pFile != nullptr; }

    // Bytes moved; 0 when the file is not open. write() stops early when the
    // fault layer cuts the power (see NorvFileFaults).
    u32 read(void* p_pBuf, u32 p_nCount);
    u32 write(const void* p_pBuf, u32 p_nCount);
    // Size in bytes; 0 for a file that is not open.
    INT64 getLength();
    // Flushes written data to storage (fflush + fsync). False on failure or
    // when the fault layer cuts the power at the sync step.
    bool sync();
    void close();

    FILE* getFileHandle() { return m_pFile; }

    // One line of the stream without its line end ("\n" or "\r\n"); an empty
    // string at the end of the stream or for an empty line.
    static std::string ReadOneLine(FILE* p_pFile);
    // Appends every line of the open file (without line ends) to p_vecLines.
    // False when the file is not open.
    bool ReadLines(std::vector<std::string>& p_vecLines);

    // Atomic replacement helpers for power-safe writes.
    // rename(2); false on failure or when the power is cut at the rename step.
    static bool renameFile(const char* p_szFrom, const char* p_szTo);
    // fsync of the directory that holds p_szPath; false on failure or power cut.
    static bool syncDirectoryOf(const char* p_szPath);

private:
    FILE* m_pFile;
};

// Power-loss simulation for tests: the next write/sync/rename after the
// configured point fails as if the board lost power; everything after it fails
// too until reset(). Process-wide; not for concurrent use.
class NorvFileFaults {
public:
    enum Step { stepNone = 0, stepWrite, stepSync, stepRename, stepDirSync };
    // Power is cut once p_nBytes more bytes have been written (by any file).
    static void cutAfterBytes(INT64 p_nBytes);
    // Power is cut at the p_nOccurrence-th (1-based) call of the given step.
    static void cutAtStep(Step p_eStep, int p_nOccurrence = 1);
    static void reset();
    static bool powerIsCut();

    // Used by NorvFile: returns how many of p_nWanted bytes may be written.
    static u32 allowWrite(u32 p_nWanted);
    // Used by NorvFile: false when the power is cut at (or before) this step.
    static bool allowStep(Step p_eStep);
};

#endif
