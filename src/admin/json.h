// A small JSON writer: enough for one document per command, written in
// order, with commas and escapes taken care of.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class Json {
 public:
  Json& object();      // opens {
  Json& array();       // opens [
  Json& end();         // closes the innermost one
  Json& key(std::string_view k);
  Json& value(std::string_view s);
  Json& value(const char* s) { return value(std::string_view(s)); }
  Json& value(long long n);
  Json& value(int n) { return value(static_cast<long long>(n)); }
  Json& value(bool b);
  Json& null();
  // key(k).value(v) in one.
  template <typename T>
  Json& field(std::string_view k, const T& v) { return key(k).value(v); }

  // The document, with a final line break.
  std::string str() const { return out_ + "\n"; }

  // `s` as a JSON string literal. Bytes outside printable ASCII are escaped
  // as \u00XX (read as Latin-1), so any station file gives valid JSON.
  static std::string quote(std::string_view s);

 private:
  Json& open(char bracket, char closer);
  void before_value();
  std::string out_;
  std::vector<bool> first_;     // per open container: nothing written yet
  std::vector<char> closers_;   // per open container: its closing bracket
  bool after_key_ = false;
};
