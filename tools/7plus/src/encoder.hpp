#pragma once
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace sevenplus {

struct EncodeOptions {
    enum class Split { Bytes, Lines, Parts };
    Split split = Split::Bytes;
    long split_value = 10000;
    std::vector<std::pair<int, int>> ranges;  // parts to write; empty = all
    bool overwrite = false;
    std::string out_dir;  // "" or ending in '/'
};

// Encodes `path` into part files; returns the exit code.
int encode_file(const std::string& path, const EncodeOptions& opt, std::ostream& out);

}  // namespace sevenplus
