#include "meta_index.hpp"

#include <cstdio>

#include "dos_time.hpp"
#include "files.hpp"

namespace sevenplus {

namespace {
constexpr const char* kMagic = "7plus-zeb7-index 1";
}

std::string index_file_name(const FileInfo& info) { return info.lower_base() + ".7ix"; }
std::string metafile_name(const FileInfo& info) { return info.lower_base() + ".7mf"; }

bool write_index(const std::string& dir, const MetaIndex& idx) {
    std::string t = std::string(kMagic) + "\n";
    t += "dos " + idx.info.dos_name + "\n";
    if (idx.info.long_name) t += "long " + *idx.info.long_name + "\n";
    t += "size " + std::to_string(idx.info.size) + "\n";
    t += "block " + std::to_string(idx.info.block) + "\n";
    t += "time " + dos_time_hex(idx.info.timestamp) + "\n";
    t += "missing ";
    for (size_t i = 0; i < idx.missing.size(); i += 4) {
        unsigned v = 0;
        for (size_t j = 0; j < 4; ++j) v = (v << 1) | (i + j < idx.missing.size() ? idx.missing[i + j] : 0);
        t += "0123456789abcdef"[v];
    }
    t += "\n";
    return write_text_file(dir, index_file_name(idx.info), t);
}

std::optional<MetaIndex> read_index(const std::string& path) {
    LineReader r(70000);
    if (!r.open(path)) return std::nullopt;
    std::string line;
    bool overlong;
    if (!r.next(line, overlong) || line != kMagic) return std::nullopt;
    MetaIndex idx;
    std::string bits;
    while (r.next(line, overlong)) {
        size_t sp = line.find(' ');
        if (sp == std::string::npos) continue;
        std::string key = line.substr(0, sp), val = line.substr(sp + 1);
        try {
            if (key == "dos") idx.info.dos_name = val;
            else if (key == "long") idx.info.long_name = val;
            else if (key == "size") idx.info.size = static_cast<uint32_t>(std::stoul(val));
            else if (key == "block") idx.info.block = std::stoi(val);
            else if (key == "time") idx.info.timestamp = parse_hex32(val).value_or(0);
            else if (key == "missing") bits = val;
        } catch (...) {
            return std::nullopt;
        }
    }
    if (!idx.info.plausible()) return std::nullopt;
    const size_t n = size_t(idx.info.layout().total_lines);
    if (bits.size() != (n + 3) / 4) return std::nullopt;
    idx.missing.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        auto v = parse_hex32(std::string(1, bits[i / 4]));
        if (!v) return std::nullopt;
        idx.missing[i] = static_cast<uint8_t>((*v >> (3 - i % 4)) & 1);
    }
    return idx;
}

}  // namespace sevenplus
