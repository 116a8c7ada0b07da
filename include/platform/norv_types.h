// Integer type names shared by the host base library and the sensor library.
#ifndef NORV_TYPES_H
#define NORV_TYPES_H

#include <cstdint>

typedef uint32_t u32;
typedef uint16_t u16;
typedef int64_t INT64;

#endif
