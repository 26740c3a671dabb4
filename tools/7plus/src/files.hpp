#pragma once
// File system helpers: DOS-style paths, case-insensitive lookup,
// modification times.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sevenplus {

// Turns '\' into '/', so that DOS-style arguments work.
std::string normalize_path(std::string p);
// "dir/name" -> {"dir/", "name"}; "name" -> {"", "name"}.
std::pair<std::string, std::string> split_path(const std::string& p);

bool file_exists(const std::string& path);
bool is_directory(const std::string& path);
std::optional<uint64_t> file_size(const std::string& path);
std::optional<std::time_t> file_mtime(const std::string& path);
bool set_mtime(const std::string& path, std::time_t t);

// Names in `dir` ("" = current directory), but "." and "..".
std::vector<std::string> list_dir(const std::string& dir);
// The same, with what the listing tells of each: a regular file (not a
// link to one) is known as one without looking it up.
struct Listed {
    std::string name;
    bool regular;
};
std::vector<Listed> list_dir_typed(const std::string& dir);
// Finds `name` in `dir` ignoring case; an exact match wins.
std::optional<std::string> find_ci(const std::string& dir, const std::string& name);

// dir + "stem.xNN" for NN = first, first+1... up to the first one missing
// (any case): the pieces of a correction (x = 'c'), numbered reports ('e').
std::vector<std::string> numbered_files(const std::string& dir, const std::string& stem, char x, int first);

// Parts, error reports and correction files are a few tens of KB; anything
// far larger is refused before it is read.
constexpr uint64_t kMaxTextFileBytes = 16u << 20;

// The first `max` bytes of a file (all of a small one); empty when unreadable.
std::string read_small_file(const std::string& path, size_t max);

// Writes a whole small file into dir + name, replacing it only when complete
// and on disk.
bool write_text_file(const std::string& dir, const std::string& name, const std::string& text);

}  // namespace sevenplus
