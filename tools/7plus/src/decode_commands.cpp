/*
 * Three receiving-side commands that choose between decoding, correcting and rebuilding a report,
 * each printing a banner before its work and a "Break." line with an exit code when a needed file
 * is absent. decode_or_correct prefers a usable decode state, then decodes the part files and,
 * only if that stays incomplete, applies a BASE.cor found in any case. correct_with_part and
 * rebuild_error_report check that their inputs can be opened before reading them.
 */
#include "decode_commands.hpp"

#include "cli.hpp"
#include "dos_name.hpp"
#include "error_report.hpp"
#include "exit_codes.hpp"
#include "files.hpp"
#include "meta_index.hpp"

namespace sevenplus {

std::optional<int> decode_or_correct(const std::string& name, const DecodeOptions& dec,
                                     const CorrectionOptions& cor, std::ostream& out) {
    // The state lives in the current directory, whatever directory the
    // parts are named in. A damaged state is no reason not to decode the
    // parts afresh.
    const std::string base = to_lower(split_path(name).second);
    // Only the lower-cased last path component is used, so "dir/RAND40K" looks for the state of
    // "rand40k" in the current directory.
    if (decode_state_usable(base)) {
        banner(out, "Correcting...");
        return correct_decode_state(base, cor, out);
    }
    const PartFiles found = part_files(name);
    if (found.empty()) return std::nullopt;
    banner(out, "Decoding...");
    const int rc = decode_parts(name, found, dec, out);
    // Success and every other failure return as they are; only an incomplete decode goes on to a
    // correction file.
    if (rc != kExitDecodeIncomplete) return rc;
    auto cor_file = find_ci("", base + ".cor");
    if (!cor_file) return rc;
    banner(out, "Correcting...");
    return apply_correction(*cor_file, cor, out);
}

int correct_with_part(const std::string& part, const CorrectionOptions& cor, std::ostream& out) {
    const std::string name = split_path(part).second;
    const size_t dot = name.rfind('.');
    // The extension is dropped at the last dot: "RAND40K.P03" gives the base "rand40k".
    const std::string base = to_lower(dot == std::string::npos ? name : name.substr(0, dot));
    if (!find_ci("", index_file_name(base))) {
        out << "\a\n'" << index_file_name(base) << "': Can't open. Break.\n";
        return kExitNotFound;
    }
    // The index is looked for before the part, so a missing index is reported even when the part
    // is missing too.
    if (!file_size(part)) {
        out << "\a\n'" << part << "': Can't open. Break.\n";
        return kExitNotFound;
    }
    banner(out, "Correcting...");
    return apply_parts_as_correction(base, {part}, cor, out);
}

int rebuild_error_report(const std::string& index_path, bool cr_line_ends, std::ostream& out) {
    if (!file_size(index_path)) {
        out << "\a'" << index_path << "': Can't open. Break.\n";
        return kExitNotFound;
    }
    auto idx = read_index(index_path);
    if (!idx) {
        // A file that opens but does not parse still counts as not found.
        out << "\a'" << index_path << "' is not a 7PLUS index. Break.\n";
        return kExitNotFound;
    }
    banner(out, "Recreating error report");
    // The report takes the base carried in the index, not the name of the index file given.
    const std::string err_name = idx->info.lower_base() + ".err";
    if (!write_error_report("", err_name, idx->info, idx->ranges, cr_line_ends)) {
        out << "Can't write '" << err_name << "'. Write error. Break.\n";
        return kExitWrite;
    }
    out << "Error report has been recreated from '" << split_path(index_path).second << "'.\n";
    return kExitOk;
}

}  // namespace sevenplus
