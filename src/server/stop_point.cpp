/*
 * Defines the stop hook, left null until a test sets one.
 */
#include "server/stop_point.h"

void (*stop_point)(const char* where) = nullptr;
