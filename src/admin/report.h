// zeb-7-admin report --html: one self-contained page (no external files or
// scripts) with the status, the book, the queue and charts drawn as inline
// SVG.
#pragma once

#include <string>

#include "admin/context.h"

// The page.
std::string html_report(const Context& c);
