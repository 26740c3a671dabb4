#pragma once
// Editing part files the way damage or other encoders would, keeping or
// recomputing the checks of header and long-name lines.
#include <sstream>
#include <string>
#include <vector>

#include "crc.hpp"
#include "radix.hpp"
#include "test_support.hpp"

namespace sevenplus::test {

// Recomputes Y and ZZ of a header, long-name or footer line after an edit.
inline void reseal_meta_line(std::string& l) {
    auto* p = reinterpret_cast<uint8_t*>(l.data());
    p[66] = kDigitChar[crc(p, 66) % kRadix];
    put_digits(p + 67, crc_reverse(p, 67) & 0x7FFF, 2);
}

// A long-name line carrying `name` (at most 60 bytes).
inline std::string long_name_line(const std::string& name) {
    std::string l = "/" + name;
    l.resize(62, '/');
    l += "\xB0\xB1\xB2*";
    l.resize(69);
    reseal_meta_line(l);
    return l;
}

}  // namespace sevenplus::test
