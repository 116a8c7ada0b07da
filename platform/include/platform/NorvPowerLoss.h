// Emulated storage of the host stand-in, in the manner of an emulated block
// device: while it runs, what the stand-in writes reaches storage only when
// it is synced. A file's content is stored by the file sync the stand-in hands
// the sensor library (platform/SensorHostNeeds.h); a file's name, as created or
// renamed, only by the sync of its directory. cut() drops what was not
// stored, as a power loss does at that moment, and the files are then what a
// reboot would find: a file whose content was never synced is empty, a rename
// or a creation that its directory never saw is undone (a file system may lose
// them; this one always does). A missing file or directory sync in a writer
// therefore shows after the cut.
//
// Only files the stand-in opens for writing, syncs or renames while the
// emulation runs are followed; everything else on disk counts as stored.
// Process-wide; the calls are thread-safe. NorvFileFaults cuts calls, this
// cuts what they left: a test may arm a fault, run a writer, then cut().
#ifndef NORV_POWER_LOSS_H
#define NORV_POWER_LOSS_H

class NorvPowerLoss {
public:
    // Starts following writes; what is on disk now counts as stored.
    static void start();
    // The power goes and comes back: every followed file and name goes back
    // to what was stored. The emulation goes on from the state left.
    static void cut();
    // Ends the emulation; the files stay as they are.
    static void stop();
    static bool running();
};

#endif
