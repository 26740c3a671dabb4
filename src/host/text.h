// Small helpers for lines of text as they come from messages and files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A line as C string functions see it: up to its first NUL byte, since a NUL
// in a message ends the text for every comparison made on it.
std::string c_line(const std::string& s);
// ASCII upper case, whatever the locale.
void upper_in_place(std::string& s);
// True when `a` and `b` agree without regard to case over their first `n`
// characters; a text that ends before `n` agrees only with one that ends at
// the same place.
bool same_nocase(const std::string& a, const std::string& b, size_t n);
// True when `a` and `b` are the same text without regard to (ASCII) case.
bool equal_nocase(std::string_view a, std::string_view b);
// Removes one line break from the end of `s`, if it has one.
void drop_line_break(std::string& s);
