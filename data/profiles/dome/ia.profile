# Simulated IA library of the speed dome (sensor imx327, 30x lens).
channel 0
daynight 0
dynamic 16 0 0 1 2 3 4
# the dome's style lists its own shutter options (value 207)
dynamic 49 7 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15
dynamic 50 7 6 7 9 10
dynamic 51 11 9 10 11 12 13 14
dynamic 55 6 6 7
dynamic 56 4 3 4 5 6
dynamic 1537 3 1 2 3 4 5 6
dynamic 768 0 0 1 2 3
dynamic 2368 0 0 1 2
range 82 2560 256 25600
default 1568 16384
default 1552 3000
default 1536 0
default 82 2560
