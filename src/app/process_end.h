#pragma once

// How the program's process ends once the program has finished with what is
// its own.

namespace brindova {

// Ends the process with `status` after flushing the standard streams,
// without destroying objects of static storage and without running the
// libraries' exit handlers. Call it once the settings are saved and the
// window, the browsers and the loop are gone. Workers that may still run (a
// release check reading a slow feed, an install, the link opener) end with
// the process: whatever they use stays alive under them to the last
// instruction, and nothing waits for them.
[[noreturn]] void end_process(int status);

}  // namespace brindova
