// Whether the directories are laid out so that nothing arriving by radio
// can land on a station file: captures and moved files kept apart from the
// host directory.
// XXX: the server's own start-up check of the layout will replace this one
// once it exists, so that both programs judge a layout alike.
#pragma once

#include <string>

#include "config/config.h"

// Empty for a safe layout, else what is wrong and what to do.
std::string unsafe_layout(const Config& cfg);
