#include "meta_index.hpp"

#include <algorithm>
#include <cstdio>

#include "dos_name.hpp"
#include "dos_time.hpp"
#include "files.hpp"
#include "line_reader.hpp"

namespace sevenplus {

namespace {

constexpr const char* kMagic = "7PLUS-index\n";
constexpr const char* kOldMagic = "7plus-zeb7-index 1";
constexpr uint32_t kEndOfRanges = 0xFFFFFFFFu;

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// Reads little-endian numbers from a byte string; any read past the end
// makes the whole read fail.
struct Cursor {
    const std::string& s;
    size_t pos;
    bool ok = true;
    uint32_t get(int bytes) {
        if (pos + size_t(bytes) > s.size()) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[pos + size_t(i)]);
        pos += size_t(bytes);
        return v;
    }
    bool line(std::string& out) {
        size_t nl = s.find('\n', pos);
        if (nl == std::string::npos || nl - pos > 255) return ok = false;
        out = s.substr(pos, nl - pos);
        pos = nl + 1;
        return true;
    }
};

// Bad lines within the layout, from ranges that may reach past it.
MissingLines missing_from(const LineRanges& ranges, const FileInfo& info) {
    MissingLines m(size_t(info.layout().total_lines), 0);
    for (const auto& [first, end] : ranges)
        for (uint32_t g = first; g < end && g < m.size(); ++g) m[g] = 1;
    return m;
}

std::optional<MetaIndex> parse_shared(const std::string& s) {
    Cursor c{s, std::string(kMagic).size()};
    std::string short_name, long_name;
    if (!c.line(short_name) || !c.line(long_name) || short_name.empty()) return std::nullopt;
    MetaIndex idx;
    idx.info.dos_name = to_upper(short_name);
    // A name that could break the line of a report it goes into is dropped.
    const bool printable = std::none_of(long_name.begin(), long_name.end(),
                                        [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F; });
    if (!long_name.empty() && printable) idx.info.long_name = long_name;
    idx.info.timestamp = c.get(4);
    idx.info.block = static_cast<int>(c.get(2));
    c.get(4);  // the number of bad lines; the ranges say it again
    // No range can start past the last line a report can name (part FF).
    const uint64_t limit = uint64_t(kMaxParts) * uint64_t(std::max(idx.info.block, 1));
    for (;;) {
        const uint32_t first = c.get(4);
        if (!c.ok || first == kEndOfRanges) break;
        const uint32_t end = c.get(4);
        if (!c.ok || end < first || end > limit) return std::nullopt;
        if (end > first) idx.ranges.emplace_back(first, end);
    }
    idx.info.size = c.get(4);
    if (!c.ok || !idx.info.plausible()) return std::nullopt;
    std::sort(idx.ranges.begin(), idx.ranges.end());
    idx.missing = missing_from(idx.ranges, idx.info);
    return idx;
}

// Our text layout of earlier versions: "key value" lines, the bad lines as
// a bit map in hex digits.
std::optional<MetaIndex> parse_old(const std::string& path) {
    LineReader r(70000);
    if (!r.open(path)) return std::nullopt;
    std::string line;
    bool overlong;
    if (!r.next(line, overlong) || line != kOldMagic) return std::nullopt;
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
    idx.ranges = ranges_of(idx.missing);
    return idx;
}

}  // namespace

std::string index_file_name(const std::string& base) { return base + ".7ix"; }
std::string metafile_name(const std::string& base) { return base + ".7mf"; }

std::string state_base(const std::string& given, const FileInfo& info) {
    return is_plain_name(given) ? to_lower(given) : info.lower_base();
}

std::string index_bytes(const MetaIndex& idx) {
    const std::string short_name = to_lower(idx.info.dos_name);
    std::string s = kMagic;
    s += short_name + "\n";
    // Without part 1 the full name is not known; the 8.3 name stands in, in
    // the form the file would be written under, so that resuming from this
    // index names the file as the decode that wrote it would have.
    s += idx.info.long_name.value_or(to_lower(make_dos_name(idx.info.dos_name).full())) + "\n";
    put32(s, idx.info.timestamp);
    put16(s, static_cast<uint16_t>(idx.info.block));
    const LineRanges ranges = ranges_of(idx.missing);
    uint32_t count = 0;
    for (const auto& [a, b] : ranges) count += b - a;
    put32(s, count);
    for (const auto& [a, b] : ranges) {
        put32(s, a);
        put32(s, b);
    }
    put32(s, kEndOfRanges);
    put32(s, idx.info.size);
    return s;
}

bool write_index(const std::string& base, const MetaIndex& idx) {
    return write_text_file("", index_file_name(base), index_bytes(idx));
}

std::optional<MetaIndex> find_earlier_decode(const std::string& base, const FileInfo& info,
                                             std::optional<uint32_t> timestamp) {
    // Without an index, the metafile is not looked for.
    auto ix = find_ci("", index_file_name(base));
    auto mf = ix ? find_ci("", metafile_name(base)) : std::nullopt;
    if (!ix || !mf) return std::nullopt;
    auto idx = read_index(*ix);
    if (!idx || idx->info.dos_name != info.dos_name || idx->info.size != info.size || idx->info.block != info.block)
        return std::nullopt;
    if (timestamp && *timestamp != idx->info.timestamp) return std::nullopt;
    if (file_size(*mf).value_or(0) != info.size) return std::nullopt;
    return idx;
}

bool decode_state_usable(const std::string& base) {
    auto ix = find_ci("", index_file_name(base));
    auto mf = ix ? find_ci("", metafile_name(base)) : std::nullopt;
    auto idx = ix && mf ? read_index(*ix) : std::nullopt;
    return idx && file_size(*mf).value_or(0) == idx->info.size;
}

std::optional<MetaIndex> read_index(const std::string& path) {
    // An index names at most a few thousand ranges; a larger file is not one.
    if (file_size(path).value_or(kMaxTextFileBytes + 1) > (1u << 20)) return std::nullopt;
    const std::string head = read_small_file(path, 64);
    if (head.rfind(kMagic, 0) == 0) return parse_shared(read_small_file(path, 1u << 20));
    if (head.rfind(kOldMagic, 0) == 0) return parse_old(path);
    return std::nullopt;
}

}  // namespace sevenplus
