#pragma once
#include <ostream>
#include <string>

namespace sevenplus {

struct DecodeOptions {
    bool kill = false;       // -k: delete parts and obsolete files afterwards
    bool overwrite = false;  // -y
    bool sysop = false;      // report lines of missing parts instead of stopping
};

// Decodes the parts named by `name` (a base name or a part file name) into
// the current directory; returns the exit code.
int decode_parts(const std::string& name, const DecodeOptions& opt, std::ostream& out);

}  // namespace sevenplus
