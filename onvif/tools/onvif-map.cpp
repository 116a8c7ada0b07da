// Prints docs/ONVIF.md's mapping section from the service's own table, so the
// page cannot drift from the code: check.sh compares the two.
#include <cstdio>

#include "ImagingMap.h"

int main() {
    fputs(calvetta::onvif::mappingDocumentation().c_str(), stdout);
    return 0;
}
