// The IA library's codes that the library uses besides the keys: the commands
// of the keys whose IA command is not their own number, the range of lens
// commands, and the failure results the dispatch traces (internal, not exported).
#ifndef IA_COMMANDS_H
#define IA_COMMANDS_H

#include "IaRecords.h"
#include "SensorDefs.h"
#include "platform/norv_types.h"

enum IaKeyCommand : u32 {
    IA_CMD_IRIS_UP = 83,                      // KEY_IRIS_UP
    IA_CMD_IRIS_DOWN = 84,                    // KEY_IRIS_DOWN
    IA_CMD_IRIS_SIZE = 85,                    // KEY_IRIS_SIZE
    IA_CMD_WHITE_SWITCH = 168,                // KEY_WHITE_SWITCH
    IA_CMD_WHITE_MODE = 169,                  // KEY_WHITE_MODE
    IA_CMD_WHITE_MANUAL_STRG = 170,           // KEY_WHITE_MANUAL_STRG
    IA_CMD_WHITE_MANUAL_STRG_MEDIUM = 171,    // KEY_WHITE_MANUAL_STRG_MEDIUM
    IA_CMD_WHITE_MANUAL_STRG_FAR = 172,       // KEY_WHITE_MANUAL_STRG_FAR
    IA_CMD_SENSOR_FPS = 2464,                 // KEY_SENSOR_FPS
};

// Every lens command of the map, which the zoom/focus lock drops: auto focus,
// manual focus, zoom, digital zoom and lens reset.
constexpr u32 IA_CMD_LENS_FIRST = KEY_AUTO_FOCUS_MODE;
constexpr u32 IA_CMD_LENS_LAST = KEY_LENS_RESET;
inline bool isLensCommand(u32 p_nCmd) { return p_nCmd >= IA_CMD_LENS_FIRST && p_nCmd <= IA_CMD_LENS_LAST; }

// The failure results of a handler that the dispatch traces; other failures
// refuse the record silently.
inline bool isTracedIaFailure(int p_nResult) { return -1 == p_nResult || -4 == p_nResult || -5 == p_nResult; }

#endif
