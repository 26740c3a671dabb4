/*
 * Writes a JSON document in one pass, into a string. Each call that writes a value first goes
 * through before_value. That function reads two pieces of state: after_key_ leaves out the comma
 * right after a key, and the per-container first_ flag puts a comma before every later element.
 * open pushes a flag and a closer together, and end pops both, so every object or array needs a
 * matching end.
 */
#include "admin/json.h"

#include <cstdio>

std::string Json::quote(std::string_view s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"') o += "\\\"";
    else if (c == '\\') o += "\\\\";
    else if (c == '\n') o += "\\n";
    else if (c == '\t') o += "\\t";
    else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      o += buf;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

void Json::before_value() {
  // key has already written the colon, so the value that follows takes no comma.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // At top level nothing is tracked, and no comma is written.
  if (!first_.empty()) {
    if (!first_.back()) out_ += ",";
    first_.back() = false;
  }
}

Json& Json::open(char bracket, char closer) {
  before_value();
  out_ += bracket;
  first_.push_back(true);
  closers_.push_back(closer);
  return *this;
}

Json& Json::object() { return open('{', '}'); }

Json& Json::array() { return open('[', ']'); }

Json& Json::end() {
  out_ += closers_.back();
  closers_.pop_back();
  first_.pop_back();
  return *this;
}

Json& Json::key(std::string_view k) {
  before_value();
  out_ += quote(k) + ":";
  after_key_ = true;
  return *this;
}

Json& Json::value(std::string_view s) {
  before_value();
  out_ += quote(s);
  return *this;
}

Json& Json::value(long long n) {
  before_value();
  out_ += std::to_string(n);
  return *this;
}

Json& Json::value(bool b) {
  before_value();
  out_ += b ? "true" : "false";
  return *this;
}

Json& Json::null() {
  before_value();
  out_ += "null";
  return *this;
}
