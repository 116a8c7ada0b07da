# Simulated IA library of the visible-plus-thermal camera.
# Channel index 0: the visible sensor (imx327) with a zoom lens.
channel 0
daynight 0
dynamic 16 0 0 1 2
dynamic 49 5 1 2 3 4 5 6 7 8 9 10 11 12 13
dynamic 50 6 4 5 6 8 9 10
dynamic 51 10 4 5 6 9 10 11 12 13
dynamic 55 4 4 5 6
dynamic 56 2 1 2 3 4
dynamic 768 0 0 1 2 3
dynamic 2368 0 0 1 2
dynamic 2497 25 25 30
default 1568 16384
default 1552 1200
default 1536 0
# Channel index 1: the thermal core (tc384).
channel 1
daynight 0
# detail enhancement: off, auto, manual
dynamic 8202 1 0 1 2
# flat-field correction without an external shutter (2)
dynamic 8204 0 0 1
# palettes 0 to 4 of the style's 7
dynamic 8201 0 0 1 2 3 4
