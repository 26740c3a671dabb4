// The JSON writer of zeb-7-admin.
#include <gtest/gtest.h>

#include "admin/json.h"

TEST(AdminJson, QuotesAnyBytesIntoValidStrings) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\n\ttab", "\"line\\n\\ttab\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\x1b[0m", "\"\\u001b[0m\""},
      {"\xE1\x7f", "\"\\u00e1\\u007f\""},  // Latin-1 and DEL, never raw bytes
  };
  for (const Case& c : cases) EXPECT_EQ(Json::quote(c.in), c.out) << c.in;
}

TEST(AdminJson, NestsWithCommasInTheRightPlaces) {
  Json j;
  // end() closes the innermost open container; commas fall between siblings wherever they nest,
  // and str() ends the document with a newline.
  j.object().field("a", 1).key("b").array().value("x").object().end().array().end().null().end();
  j.field("c", true).key("d").object().end().end();
  EXPECT_EQ(j.str(), "{\"a\":1,\"b\":[\"x\",{},[],null],\"c\":true,\"d\":{}}\n");
}
