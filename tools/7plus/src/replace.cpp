/*
 * Decides whether an existing output file may be replaced and prints the console lines for it;
 * may_replace asks only when an answer stream is given, and tell_replaced reports a replacement
 * afterwards.
 */
#include "replace.hpp"

#include "files.hpp"

namespace sevenplus {

bool may_replace(const std::string& path, bool overwrite, std::istream* ask, std::ostream& out) {
    if (overwrite || !ask || !file_exists(path)) return true;
    out << "\a\n'" << path << "' exists. Overwrite it (y/n)? " << std::flush;
    std::string answer;
    if (!std::getline(*ask, answer)) {
        answer.clear();
        out << "\n";  // no Enter was echoed
    }
    // End of input or an empty line counts as no.
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

void tell_replaced(std::ostream& out, const std::string& path) {
    out << "\a\nExisting '" << path << "' overwritten with new file.\n";
}

}  // namespace sevenplus
