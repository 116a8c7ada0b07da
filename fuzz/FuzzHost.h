// A host for the controller fuzz targets: lays the device files below the
// fuzz root, brings one controller up and plays a fuzzed sequence of host
// calls on it while the IA stand-in answers with fuzzed records.
#ifndef FUZZ_HOST_H
#define FUZZ_HOST_H

#include <cstdint>
#include <string>
#include <vector>

struct FuzzDevice {
    std::string machineInfo;   // machineinfo.ini
    std::string moduleConfig;  // moduleConfig.xml
    std::string style;         // every style file
    std::string diversity;     // every style diversity file
    std::vector<std::string> schemeFiles;  // sensor1_N.cfg (and sensor-thermalN.cfg), N from 0
    std::string stamp;         // snsversion.cfg; empty: none
    std::vector<uint8_t> iaAnswers;
    std::string calls;         // one call per line, see runHostCalls
    int channel = 1;
    // What stands at each name instead of a regular file, one letter a name:
    // 'f' a FIFO, 'l' a link to a file the library must never write; any
    // other letter leaves it as laid. The names in order: machine
    // information, style files, diversity files, scheme 0, scheme 1, stamp,
    // debug control file, scheme 0's temporary file, merged style.
    std::string shapes;
};

// Splits an input into the fields above: sections separated by "\n=====\n" in
// the order machine information, module configuration, style, diversity,
// scheme 0, scheme 1, stamp, IA answers, calls, channel digit, shapes.
FuzzDevice splitFuzzInput(const uint8_t* p_pData, size_t p_nSize);

// Lays the files, initialises a controller (module configuration parsed from
// the file as a host does), plays the calls and takes the controller down.
void runFuzzDevice(const FuzzDevice& p_stDevice);

#endif
