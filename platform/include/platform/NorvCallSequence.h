// Process-wide call counter shared by the stand-ins' logs, so a test can tell
// the order of IA calls and video notifications relative to each other.
#ifndef NORV_CALL_SEQUENCE_H
#define NORV_CALL_SEQUENCE_H

#include <cstdint>

class NorvCallSequence {
public:
    // Next number of a strictly increasing sequence (thread-safe).
    static uint64_t next();
};

#endif
