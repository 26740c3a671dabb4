#pragma once
#include <ostream>
#include <string>

namespace sevenplus {

struct CorrectionOptions {
    bool kill = false;
    bool force = false;       // apply although the timestamps differ
    bool overwrite = false;
    long split_bytes = 10000;  // size of one correction file piece
};

// From an error report and the original file (in the current directory or
// named explicitly) writes NAME.cor (and NAME.c01...) into the current
// directory.
int make_correction(const std::string& err_path, const std::string& original, const CorrectionOptions& opt,
                    std::ostream& out);

// Applies NAME.cor (and the pieces after it) to the metafile left by an
// incomplete decode.
int apply_correction(const std::string& cor_path, const CorrectionOptions& opt, std::ostream& out);

}  // namespace sevenplus
