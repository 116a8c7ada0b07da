// Host rotating logger.
#ifndef NORV_LOGGER_H
#define NORV_LOGGER_H

#include <string>

class NorvLogger {
public:
    NorvLogger();
    ~NorvLogger();

    // p_nMaxSize: bytes a log file may reach before it is rotated;
    // p_nMaxFiles: files kept in all (path, path.1, ..., path.(n-1)).
    // The path is a real path (resolve camera paths through NorvFileRoot).
    bool init(const char* p_szPath, int p_nMaxSize, int p_nMaxFiles);

    // Adds one entry "<YYYY-MM-DD HH:MM:SS> <tag> <text>" ending in one line
    // feed (a line feed that ends the text is not doubled). When the entry
    // would take the file past the size limit, the files are rotated first:
    // path.(n-2) -> path.(n-1), ..., path -> path.1, and a new path is started.
    void writeLog(const char* p_szTag, const char* p_szText);

private:
    std::string m_strPath;
    int m_nMaxSize;
    int m_nMaxFiles;
};

#endif
