// Host rotating logger.
#ifndef NORV_LOGGER_H
#define NORV_LOGGER_H

class NorvLogger {
public:
    NorvLogger();
    ~NorvLogger();
    NorvLogger(const NorvLogger&) = delete;
    NorvLogger& operator=(const NorvLogger&) = delete;

    // p_szPath is a real path; p_nMaxSize and p_nMaxFiles bound the log's
    // files (their meaning is the host's). False when the logger cannot log.
    bool init(const char* p_szPath, int p_nMaxSize, int p_nMaxFiles);

    // Adds one log entry with the tag and the text.
    void writeLog(const char* p_szTag, const char* p_szText);

private:
    // The host's own state, defined by each implementation.
    struct Impl;
    Impl* m_pImpl;
};

#endif
