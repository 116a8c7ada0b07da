# Simulated IA library of the fisheye camera (imx334, 4K).
channel 0
daynight 0
dynamic 16 0 0 1 2 3
dynamic 49 5 1 2 3 4 5 6 7 8 9 10 11 12 13
dynamic 50 6 4 5 6 8 9 10
dynamic 51 10 4 5 6 9 10 11 12 13
dynamic 55 4 4 5 6
dynamic 56 2 1 2 3 4
dynamic 768 0 0 1 2 3
dynamic 2368 0 0 1 2
# the 4K sensor runs at 25 to 60 frames per second
dynamic 2497 25 25 30 50 60
