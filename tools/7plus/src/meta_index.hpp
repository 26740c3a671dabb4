#pragma once
// An incomplete decode leaves the data received so far in NAME.7mf (the file
// at full size, missing lines zero) and what is still missing in NAME.7ix, so
// that a correction file can complete it later without the parts.
#include <optional>
#include <string>

#include "file_info.hpp"

namespace sevenplus {

struct MetaIndex {
    FileInfo info;
    MissingLines missing;
};

std::string index_file_name(const FileInfo& info);     // "base.7ix"
std::string metafile_name(const FileInfo& info);       // "base.7mf"

bool write_index(const std::string& dir, const MetaIndex& idx);

// The index and metafile left in the current directory by an earlier
// incomplete decode of the same file (same name, size, split and, when
// known, timestamp), if there are any.
std::optional<MetaIndex> find_earlier_decode(const FileInfo& info, std::optional<uint32_t> timestamp);
std::optional<MetaIndex> read_index(const std::string& path);

}  // namespace sevenplus
