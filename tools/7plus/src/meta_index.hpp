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
std::optional<MetaIndex> read_index(const std::string& path);

}  // namespace sevenplus
