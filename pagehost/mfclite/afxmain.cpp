// The program's entry, as the framework provides it: the command line goes to
// __argc/__argv and the application object starts. Setting PAGEHOST_TRACE
// prints what the window model records (events and the final window tree).
#include "pagehost/mfclite/afxlite.h"

#include <cstdlib>

int main(int argc, char** argv) {
    const char* trace = std::getenv("PAGEHOST_TRACE");
    if (trace && *trace) mfclite::setTrace(stdout);
    return mfclite::runApplication(argc, argv);
}
