#include "TestSupport/PeakMemory.h"

#include <sys/resource.h>

long peakResidentKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
