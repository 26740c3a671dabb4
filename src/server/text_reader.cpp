/*
 * Wraps a LineReader over the file's descriptor from its present position, and copies unread tails
 * as stored.
 */
#include "server/text_reader.h"

#include "platform/copy_range.h"

TextReader::TextReader(plat::File& f, size_t block)
    : f_(f), lines_(f.fd(), f.tell() > 0 ? f.tell() : 0, block) {}

bool TextReader::copy_rest(plat::File& out) {
  long long copied = plat::copy_range(f_, tell(), -1, out);
  lines_.finish(tell() + (copied > 0 ? copied : 0));
  return copied >= 0;
}
