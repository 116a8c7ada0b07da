// Power-loss simulation of the host stand-in: the next write, sync, rename or
// directory sync after the configured point fails as if the board lost power;
// everything after it fails too until reset(). NorvFile::write applies it, and
// so do the stand-in's power-safe replacement steps that it hands the sensor
// library (platform/SensorHostNeeds.h). Process-wide; not for concurrent use.
#ifndef NORV_FILE_FAULTS_H
#define NORV_FILE_FAULTS_H

#include "platform/norv_types.h"

class NorvFileFaults {
public:
    enum Step { stepNone = 0, stepWrite, stepSync, stepRename, stepDirSync };
    // Power is cut once p_nBytes more bytes have been written (by any file).
    static void cutAfterBytes(INT64 p_nBytes);
    // Power is cut at the p_nOccurrence-th (1-based) call of the given step.
    static void cutAtStep(Step p_eStep, int p_nOccurrence = 1);
    static void reset();
    static bool powerIsCut();

    // Used by the stand-in: how many of p_nWanted bytes may be written.
    static u32 allowWrite(u32 p_nWanted);
    // Used by the stand-in: false when the power is cut at (or before) this step.
    static bool allowStep(Step p_eStep);
};

#endif
