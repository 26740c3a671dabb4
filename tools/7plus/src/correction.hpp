#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace sevenplus {

struct CorrectionOptions {
    bool kill = false;
    bool force = false;       // apply although the timestamps differ
    bool overwrite = false;
    bool cr_line_ends = false;  // -p
    long split_bytes = 10000;   // size of one correction file piece (-sb)
    long split_lines = 0;       // or, when set, its size in code lines (-s)
};

// From an error report and the original file (in the current directory or
// named explicitly) writes NAME.cor (and NAME.c01...) into the current
// directory.
int make_correction(const std::string& err_path, const std::string& original, const CorrectionOptions& opt,
                    std::ostream& out);

// Applies NAME.cor (and the pieces after it) to the metafile left by an
// incomplete decode.
int apply_correction(const std::string& cor_path, const CorrectionOptions& opt, std::ostream& out);

// Uses part files as correction files for the decode kept under `base`
// (BASE.7ix / BASE.7mf in the current directory): parts sent again after
// an error report complete the file without a correction file.
int apply_parts_as_correction(const std::string& base, const std::vector<std::string>& parts,
                              const CorrectionOptions& opt, std::ostream& out);

// Completes the decode kept under `base` with BASE.cor if there is one, else
// with the BASE parts present. With neither, writes the report again and
// returns the decode-incomplete code.
int correct_decode_state(const std::string& base, const CorrectionOptions& opt, std::ostream& out);

}  // namespace sevenplus
