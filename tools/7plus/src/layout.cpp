#include "layout.hpp"

#include <cstdio>

namespace sevenplus {

std::string part_file_name(const std::string& lower_base, int part, int parts) {
    if (parts == 1) return lower_base + ".7pl";
    char ext[8];
    std::snprintf(ext, sizeof ext, ".p%02x", part & 0xFF);
    return lower_base + ext;
}

}  // namespace sevenplus
