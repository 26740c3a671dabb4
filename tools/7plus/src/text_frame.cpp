#include "text_frame.hpp"

#include <cstdio>

#include "crc.hpp"
#include "dos_time.hpp"
#include "files.hpp"
#include "line_reader.hpp"

namespace sevenplus {

uint16_t body_crc(const std::vector<std::string>& body) {
    uint16_t c = 0;
    for (const auto& l : body) {
        c = crc(reinterpret_cast<const uint8_t*>(l.data()), l.size(), c);
        c = crc_step(c, '\n');
    }
    return c;
}

std::string frame_text(const std::string& title, const std::vector<std::string>& body) {
    std::string out = " go_text. " + title + "\n";
    for (const auto& l : body) out += l + "\n";
    char buf[16];
    std::snprintf(buf, sizeof buf, "CRC %04X", body_crc(body));
    out += buf;
    out += "\n stop_text.\n";
    return out;
}

std::optional<std::vector<std::string>> read_framed(const std::string& path, bool& crc_ok) {
    LineReader r(256);
    if (file_size(path).value_or(0) > kMaxTextFileBytes || !r.open(path)) return std::nullopt;
    std::string line;
    bool overlong;
    bool in = false;
    std::vector<std::string> body;
    crc_ok = false;
    // Correction files hold up to a few hundred entries; more means junk.
    constexpr size_t kMaxBody = 20000;
    while (r.next(line, overlong)) {
        if (!in) {
            in = line.rfind(" go_text.", 0) == 0;
            continue;
        }
        if (line.rfind("CRC ", 0) == 0) {
            auto v = parse_hex32(line.substr(4));
            crc_ok = v && *v == body_crc(body);
            return body;
        }
        if (line.rfind(" stop_text.", 0) == 0) return body;
        if (body.size() >= kMaxBody) return std::nullopt;
        body.push_back(line);
    }
    return in ? std::optional(body) : std::nullopt;
}

}  // namespace sevenplus
