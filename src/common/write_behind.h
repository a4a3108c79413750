// Writes that go on behind the program: an output file whose buffers a thread of its own hands to the
// system while the program makes the next ones, for the files that the stages write from end to end.
//
// One buffer is in flight at a time, so the bytes reach the file in the order written, by the same
// writes. A write that fails is reported by the next call on the file (write, sync, length, truncate
// or close), before anything is done for that call: the bytes it brings are not written, and close()
// leaves the file open, as when the failed write itself had thrown. The calls that are not writes
// wait for the write in flight first. The first two pieces are written at once, and with one
// processor every piece is.
#pragma once

#include <memory>

#include "platform/dos/files.h"

namespace suite {

std::unique_ptr<dos::OutputFile> writeBehind(std::unique_ptr<dos::OutputFile> file);

}  // namespace suite
