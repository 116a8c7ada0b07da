// Process-wide call counter.
#include "platform/NorvCallSequence.h"

#include <atomic>

// Numbers calls atomically across threads; the first gets 1.
uint64_t NorvCallSequence::next() {
    static std::atomic<uint64_t> s_nCounter(0);
    return s_nCounter.fetch_add(1) + 1;
}
