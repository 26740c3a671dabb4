#pragma once
#include <map>
#include <ostream>
#include <string>

namespace sevenplus {

struct DecodeOptions {
    bool kill = false;          // -k: delete parts and obsolete files afterwards
    bool overwrite = false;     // -y (or stdout not a terminal: nobody to ask)
    bool sysop = false;         // report lines of missing parts instead of stopping
    bool write_fls = false;     // -#: name the decoded file in 7plus.fls
    bool cr_line_ends = false;  // -p: the error report's lines end in CR
};

// Decodes the parts named by `name` (a base name or a part file name) into
// the current directory; returns the exit code.
int decode_parts(const std::string& name, const DecodeOptions& opt, std::ostream& out);

// Part number -> path of the part files found; 0 stands for ".7pl".
using PartFiles = std::map<int, std::string>;
// The part files of `name` (a base name, any case) in its directory.
PartFiles part_files(const std::string& name);
// decode_parts() of a base name with its part files as part_files() found
// them, so that they are not looked for twice.
int decode_parts(const std::string& name, const PartFiles& found, const DecodeOptions& opt, std::ostream& out);

// Decodes the first part held in one file of any name (a saved message, a
// joined upload); the other parts count as missing. Report and state are
// named after the file without its extension.
int decode_one_file(const std::string& path, const DecodeOptions& opt, std::ostream& out);

// Whether any part of `name` (a base name) is present.
bool parts_present(const std::string& name);

}  // namespace sevenplus
