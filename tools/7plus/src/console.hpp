#pragma once
// The blocks every run prints, so that callers who read our console find the
// lines where DOS 7PLUS programs put them.
#include <ostream>
#include <string>

namespace sevenplus {

// An empty line and the program's banner line: the start of every run.
inline void intro(std::ostream& out) { out << "\n7plus (ZEB-7) - 7PLUS encoder/decoder\n"; }

// "-----------\nEncoding...\n-----------", set off by empty lines.
inline void heading(std::ostream& out, const std::string& what) {
    const std::string dashes(what.size(), '-');
    out << "\n" << dashes << "\n" << what << "\n" << dashes << "\n\n";
}

}  // namespace sevenplus
