#pragma once
// 8.3 names as carried in headers, footers, part names and reports, and the
// rules for names we are willing to create on disk.
#include <string>
#include <string_view>

namespace sevenplus {

struct DosName {
    std::string base;  // upper case, at most 8 characters
    std::string ext;   // upper case, at most 3 characters, may be empty
    std::string full() const { return ext.empty() ? base : base + "." + ext; }
};

DosName make_dos_name(std::string_view original);

std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

// True for a name that can be created in the current directory as given and
// that the success line "'NAME', N bytes." carries unambiguously.
bool is_plain_name(std::string_view name);

// Cuts an original name to the 60 characters a long-name line holds, keeping
// the extension.
std::string shorten_long_name(std::string_view name);

}  // namespace sevenplus
