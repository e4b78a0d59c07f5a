/*
 * Flushes the C++ standard streams and every C stream, then exits with _Exit.
 */
#include "app/process_end.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace brindova {

void end_process(int status) {
    std::cout.flush();
    std::clog.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace brindova
