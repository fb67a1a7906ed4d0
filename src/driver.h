// The run driver: reads the ms result file and the identifier file replicate
// by replicate and decides the exit status. Writes to std::cout and std::cerr.
#pragma once

namespace polytab {

// Returns the process exit status; never calls exit().
int runDriver(int argc, const char* const* argv);

}  // namespace polytab
