#pragma once
// The receiving side's commands that combine decoding, correcting and the
// decode state: `7plus BASE` choosing what to do, `x.7ix`, `-c PART`.
#include <optional>
#include <ostream>
#include <string>

#include "correction.hpp"
#include "decoder.hpp"

namespace sevenplus {

// `7plus BASE` (no 7PLUS extension): with a decode state kept under BASE,
// completes it (BASE.cor, else the BASE parts as corrections); else decodes
// the BASE parts and, when that stays incomplete and BASE.cor is here,
// applies it in the same run. Nothing when neither state nor parts exist,
// so that the caller can encode a file of that name.
std::optional<int> decode_or_correct(const std::string& name, const DecodeOptions& dec,
                                     const CorrectionOptions& cor, std::ostream& out);

// `-c PART`: the part completes the decode kept under its base name.
int correct_with_part(const std::string& part, const CorrectionOptions& cor, std::ostream& out);

// `x.7ix`: writes the error report again from the index alone, under the
// 8.3 name the index carries.
int rebuild_error_report(const std::string& index_path, bool cr_line_ends, std::ostream& out);

}  // namespace sevenplus
