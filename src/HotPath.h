// Steps of the paths that run across system calls.
//
// Every trace makes an existence test of the debug control file, a system
// call. On return from it the processor has lost its predictions of the
// returns still to come, so every frame left open across the call costs one
// mispredicted return afterwards. The steps of the per-record dispatch are
// therefore forced into their caller: they keep their names and their order,
// without a frame of their own.
#ifndef HOT_PATH_H
#define HOT_PATH_H

#define CALVETTA_INLINE_STEP __attribute__((always_inline)) inline

#endif
