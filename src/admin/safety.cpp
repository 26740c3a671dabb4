/*
 * Reports the first risky directory arrangement as text for the operator, or returns empty.
 * Captures sharing the host directory are checked first, then MoveDir, but MoveDir only when move
 * is 1.
 */
#include "admin/safety.h"

#include "platform/platform.h"

std::string unsafe_layout(const Config& cfg) {
  // When either directory is unset there is nothing to compare, so nothing is reported.
  if (cfg.zeb.empty() || cfg.zeb_capture.empty()) return {};
  if (plat::same_file(cfg.zeb_capture, cfg.zeb))
    return "captures are kept in the host directory: a file arriving by radio could take the "
           "name of a station file there; give captures a directory of their own";
  if (cfg.move == 1 && !cfg.MoveDir.empty() && plat::same_file(cfg.MoveDir, cfg.zeb))
    return "decoded files are moved into the host directory: a decoded file could take the name "
           "of a station file there; give MoveDir a directory of its own";
  return {};
}
