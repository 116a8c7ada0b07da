# Simulated IA library of the licence plate camera (imx385, P-iris lens).
channel 0
daynight 0
dynamic 16 0 0 1 2 3
dynamic 49 9 1 2 3 4 5 6 7 8 9 10 11 12 13
dynamic 50 9 4 5 6 8 9 10
dynamic 51 10 4 5 6 9 10 11 12 13 18
dynamic 55 5 4 5 6
dynamic 56 3 1 2 3 4
dynamic 768 0 0 1 2 3
dynamic 2368 0 0 1
range 82 2560 256 25600
default 1568 16384
default 1552 1200
default 1536 0
default 82 2560
