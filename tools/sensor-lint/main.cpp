// sensor-lint: checks the camera's device files as the sensor library reads them.
#include <iostream>

#include "Cli.h"

int main(int argc, char** argv) { return sensorlint::runCli(argc, argv, std::cout, std::cerr, SENSOR_LINT_DATA_DIR); }
