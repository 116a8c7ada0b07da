#!/bin/sh
# The shared library exports the interface (and nothing of the platform layer).
lib="$1"
syms=$(nm -DC --defined-only "$lib") || exit 1
fail=0
for want in updateDebugLevel g_nDebugLevel g_bEnAssert g_bShoWBeawayFalg g_bShoWFisheyeRotateFlag \
            'ISensorController::init(' 'ISensorController::setParameters(' keyval_str2st getFctData \
            'ISensorController::m_nPassKeycmd'; do
  echo "$syms" | grep -F -q -- "$want" || { echo "missing export: $want"; fail=1; }
done
for unwanted in sensordiag:: 'NorvFile::' 'iasim::'; do
  echo "$syms" | grep -F -q -- "$unwanted" && { echo "unexpected export: $unwanted"; fail=1; }
done
exit $fail
