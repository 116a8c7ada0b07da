# Simulated IA library of the bullet camera (sensor imx385).
# dynamic CMD DEFAULT ITEM...: the options the sensor offers (the style's other
# options are pruned); range CMD DEFAULT MIN MAX: a continuous range.
channel 0
daynight 0
# exposure mode without gain priority (3)
dynamic 16 0 0 1 2
dynamic 49 5 1 2 3 4 5 6 7 8 9 10 11 12 13
dynamic 50 6 4 5 6 8 9 10
# no 1/100000 s (18) minimum shutter on this sensor
dynamic 51 10 4 5 6 9 10 11 12 13
dynamic 55 4 4 5 6
dynamic 56 2 1 2 3 4
# no locked white balance (4)
dynamic 768 0 0 1 2 3
dynamic 2368 0 0 1 2
dynamic 2497 25 25 30
# lens and iris positions as the motors report them
default 1568 16384
default 1552 1200
default 1536 0
default 82 2560
