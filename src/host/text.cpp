/*
 * ASCII-only string helpers: case changes and case-blind comparisons touch only A-Z and a-z and
 * leave every other byte as it is.
 */
#include "host/text.h"

// Keeps only what comes before the first NUL byte, so "ab\0cd" gives "ab".
std::string c_line(const std::string& s) { return std::string(s.c_str()); }

void upper_in_place(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool same_nocase(const std::string& a, const std::string& b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char ca = i < a.size() ? a[i] : '\0';
    char cb = i < b.size() ? b[i] : '\0';
    if (lower(ca) != lower(cb)) return false;
    // Equal so far with ca a NUL means both strings ended, as with strncasecmp: "ab" and "AB"
    // match for any n.
    if (ca == '\0') return true;
  }
  return true;
}

void drop_line_break(std::string& s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
}

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}
