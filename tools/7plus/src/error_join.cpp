// Joining error reports: a station that got several reports for the same
// file (from several receivers, or one per try) answers them with one
// correction file.
#include <algorithm>

#include "dos_name.hpp"
#include "error_report.hpp"
#include "exit_codes.hpp"
#include "files.hpp"

namespace sevenplus {
namespace {

// Prints the reason and returns nothing for an unparsable report; a CRC mismatch only warns, and
// the report is still used.
std::optional<ErrorReport> read_report(const std::string& path, std::ostream& out) {
    std::string why;
    auto rep = parse_error_report(path, why);
    if (!rep) {
        out << "\a'" << path << "': " << why << ".\nBreak.\n\aInvalid error report: '" << path << "'\n";
        return std::nullopt;
    }
    if (!rep->crc_ok) out << "\a\n'" << path << "' is corrupted.\n";
    return rep;
}

// The reports numbered after `into`: a.err -> a.e01, a.e02... up to the
// first one missing.
std::vector<std::string> numbered_reports(const std::string& into) {
    auto [dir, name] = split_path(into);
    // With no dot, rfind gives npos and substr keeps the whole name as the stem.
    const size_t dot = name.rfind('.');
    // Starting at 1, e.g. "a.err" collects a.e01, a.e02 and so on, stopping at the first one not
    // found, in any case.
    return numbered_files(dir, name.substr(0, dot), 'e', 1);
}

}  // namespace

int join_error_reports(const std::string& into, std::vector<std::string> others, bool cr_line_ends,
                       std::ostream& out) {
    // file_size has no value for a missing or non-regular file; an empty file passes this check
    // and fails in parsing instead.
    if (!file_size(into)) {
        out << "\a'" << into << "': Can't open. Break.\n";
        return kExitNotFound;
    }
    auto a = read_report(into, out);
    if (!a) return kExitInvalidReport;
    if (others.empty()) others = numbered_reports(into);
    auto [dir, name] = split_path(into);
    for (const auto& other : others) {
        if (!file_size(other)) {
            out << "\a'" << other << "': Can't open. Break.\n";
            return kExitNotFound;
        }
        auto b = read_report(other, out);
        if (!b) return kExitInvalidReport;
        const FileInfo &x = a->info, &y = b->info;
        // The loop stops at the first report of a different file; reports joined before it have
        // already been written into `into`.
        if (x.dos_name != y.dos_name || x.size != y.size || x.block != y.block || x.timestamp != y.timestamp) {
            out << "\aThe two error reports do not refer to the same original file!\n";
            if (x.timestamp != y.timestamp) out << "The timestamps contained are different!\n";
            out << "Break.\n";
            return kExitReportsDiffer;
        }
        // The first long name found among the reports is kept.
        if (!a->info.long_name) a->info.long_name = y.long_name;
        a->listed.insert(a->listed.end(), b->listed.begin(), b->listed.end());
        std::sort(a->listed.begin(), a->listed.end());
        // After sort and unique, a line listed by several reports appears once.
        a->listed.erase(std::unique(a->listed.begin(), a->listed.end()), a->listed.end());
        LineRanges lines;
        // Each global line becomes its own one-line range; the writer groups them back into parts.
        for (uint32_t g : a->listed) lines.emplace_back(g, g + 1);
        // `into` is rewritten after each report, so it holds everything joined so far if a later
        // report fails.
        if (!write_error_report(dir, name, a->info, lines, cr_line_ends)) {
            out << "Can't write '" << into << "'. Write error. Break.\n";
            return kExitWrite;
        }
        out << "'" << other << "' has been joined to '" << into << "'.\n";
    }
    return kExitOk;
}

}  // namespace sevenplus
