// Power-loss simulation of the host stand-in: the next write, sync, rename or
// directory sync after the configured point fails as if the board lost power;
// everything after it fails too until reset(). NorvFile::write applies it, and
// so do the stand-in's power-safe replacement steps that it hands the sensor
// library (platform/SensorHostNeeds.h). A step can also fail alone (an I/O
// error, EIO) with every later call working. Process-wide; not for concurrent
// use.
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
    // The p_nOccurrence-th (1-based) call of the given step fails with EIO;
    // the power stays on and every other call works.
    static void failAtStep(Step p_eStep, int p_nOccurrence = 1);
    static void reset();
    static bool powerIsCut();

    // False (the default): the stand-in hands the library its own sync,
    // rename and directory sync, which the faults above reach. True: it hands
    // only the file root, so the library's POSIX defaults run (and no fault
    // reaches them). Set it while no library thread runs.
    // reset() hands the stand-in's steps back.
    static void leaveStepsToLibrary(bool p_bLeave);

    // Used by the stand-in: how many of p_nWanted bytes may be written.
    static u32 allowWrite(u32 p_nWanted);
    // Used by the stand-in: false when the power is cut at (or before) this step.
    static bool allowStep(Step p_eStep);
};

#endif
