#pragma once

// The process itself (the POSIX side in posix/process.cpp).

namespace parley {

// Run first in main. A write to a reader that went away then fails with an
// error instead of killing the process, and a standard stream that came
// closed is held by a stand-in that fails every write, so that no file opened
// later can take its number and receive what was meant for the stream.
void prepare_process() noexcept;

long process_id() noexcept;

}  // namespace parley
