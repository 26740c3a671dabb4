// Our 7plus reading a format file for -tb: parsed from memory with every
// placeholder filled in, then used for real to encode a small file in two
// parts. A head or foot keeps at most 255 bytes of the file's text.
#include <string>
#include <string_view>

#include "format_file.hpp"
#include "harness.h"

namespace {

void lay_original() { fuzz::put("Long File Name.data.bin", std::string(1500, 'x') + "\n"); }

size_t kept_bytes(const std::vector<std::string>& lines) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.size();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  if (auto f = sevenplus::parse_format_file(text, why)) {
    fuzz::require(kept_bytes(f->head) <= 255 && kept_bytes(f->foot) <= 255,
                  "head and foot within 255 bytes");
    const sevenplus::PartNames names{"Long File Name.data.bin", "LONG_FIL.BIN", 2, 3};
    for (const std::string& l : f->head) sevenplus::fill_placeholders(l, names, true);
    for (const std::string& l : f->foot) sevenplus::fill_placeholders(l, names, false);
  } else {
    fuzz::require(!why.empty(), "a refused format file says why");
  }
  fuzz::restore(lay_original);
  fuzz::put("fmt.def", std::string(text));
  fuzz::codec_in_process({"Long File Name.data.bin", "-sb", "1000", "-tb", "fmt.def"}, "7presu");
  return 0;
}
