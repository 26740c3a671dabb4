#pragma once
// An incomplete decode leaves the data received so far in NAME.7mf (the file
// at full size, missing lines NUL) and what is still missing in NAME.7ix, so
// that a correction file, or parts sent again, can complete it later. Both
// files have the layout other 7PLUS programs use, so a transfer begun with one
// program can be finished with another.
#include <cstdint>
#include <optional>
#include <string>

#include "file_info.hpp"

namespace sevenplus {

struct MetaIndex {
    FileInfo info;
    MissingLines missing;  // within the file's layout
    LineRanges ranges;     // as read; may reach past the layout in a hand-made index
};

// "base.7ix" / "base.7mf" for a state kept under `base`.
std::string index_file_name(const std::string& base);
std::string metafile_name(const std::string& base);
// The name a decode keeps its state under: the base it was given, lower-cased
// as 7PLUS programs on Linux do, or the 8.3 base when that base cannot be a
// file name here.
std::string state_base(const std::string& given, const FileInfo& info);

std::string index_bytes(const MetaIndex& idx);
bool write_index(const std::string& base, const MetaIndex& idx);

// The index and metafile kept under `base` in the current directory by an
// earlier incomplete decode of the same file (same name, size, split and,
// when known, timestamp), if there are any.
std::optional<MetaIndex> find_earlier_decode(const std::string& base, const FileInfo& info,
                                             std::optional<uint32_t> timestamp);
// Whether the current directory holds a readable index and a metafile of
// the right size under `base`.
bool decode_state_usable(const std::string& base);
// Reads an index in the shared layout or in the text layout of our earlier
// versions; nothing when it is neither or does not describe a possible file.
std::optional<MetaIndex> read_index(const std::string& path);

}  // namespace sevenplus
