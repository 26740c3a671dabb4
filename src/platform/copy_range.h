// Copying a byte range from one open file onto another without passing it
// through our own buffers: the kernel copies it (copy_file_range, then
// sendfile) where the file systems allow, and a plain read and write loop in
// large blocks does it where they do not.
#pragma once

namespace plat {

class File;

enum class CopyPath { Kernel, UserSpace };

// Copies `len` bytes of `in` from offset `from` (everything to its end when
// `len` is negative) onto `out` at its position, or at its end when it was
// opened for appending. What `out` had buffered is written first, and `out`
// stays usable for further writes behind the copy. `in`'s position is left
// alone. Returns the bytes copied, or -1 when reading or writing failed
// (some bytes may then have been written; the caller cuts them back).
// `path` UserSpace skips the kernel copies; tests use it to check both ways.
long long copy_range(File& in, long long from, long long len, File& out,
                     CopyPath path = CopyPath::Kernel);

// Has the kernel start writing what the file holds to disk, without waiting:
// a big file synced later then costs less at the sync. A hint; nothing is
// changed, and a refusal is ignored.
void start_writeback(File& f);

}  // namespace plat
