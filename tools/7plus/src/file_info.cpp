/*
 * Derives from a FileInfo its line layout, the names used for the decoded file and its side files,
 * and a plausibility check. It also turns per-line missing flags into ranges.
 */
#include "file_info.hpp"

#include "dos_name.hpp"

namespace sevenplus {

Layout FileInfo::layout() const {
    Layout l;
    l.file_size = size;
    l.total_lines = lines_for(size);
    l.block = block;
    // Ceiling division, e.g. 1000 lines with block 512 give 2 parts; block 0 gives 0 parts.
    l.parts = block > 0 ? (l.total_lines + block - 1) / block : 0;
    return l;
}

std::string FileInfo::output_name() const {
    // The long name is used only if is_plain_name accepts it; otherwise the lower-cased 8.3 name
    // is used, and "7plus.out" when that is rejected too.
    if (long_name && is_plain_name(*long_name)) return *long_name;
    std::string n = to_lower(make_dos_name(dos_name).full());
    return is_plain_name(n) ? n : "7plus.out";
}

std::string FileInfo::lower_base() const {
    std::string b = to_lower(make_dos_name(dos_name).base);
    return b.empty() ? "7plus" : b;
}

bool FileInfo::plausible() const {
    // Size and block are checked first, so layout() never divides by a zero block here.
    if (size < 1 || size > kMaxFileSize || block < 1 || block > 512) return false;
    int parts = layout().parts;
    return parts >= 1 && parts <= kMaxParts;
}

LineRanges ranges_of(const MissingLines& missing) {
    LineRanges r;
    for (size_t i = 0; i < missing.size(); ++i) {
        if (!missing[i]) continue;
        size_t j = i;
        while (j < missing.size() && missing[j]) ++j;
        r.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
        // Jumping to j skips the run; the loop's ++i then also passes j, which is a zero flag or
        // the end. Example: flags 0,1,1,0,1 give [1,3) and [4,5).
        i = j;
    }
    return r;
}

}  // namespace sevenplus
