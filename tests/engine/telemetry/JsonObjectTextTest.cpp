/*
 * Builds JSON objects member by member with Add, collects the text with Take and parses it again.
 * The first test looks at both the raw text and the parsed values, so the exact escapes are
 * covered as well as what a reader gets back. The second feeds in strings with malformed UTF-8.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Json.h"
#include "engine/telemetry/JsonObjectText.h"

namespace {

TEST(JsonObjectTextTest, WritesMembersInOrderAsJsonThatParsesBack) {
  engine::JsonObjectText text;
  text.Add("s", "quote \" backslash \\ newline \n tab \t bell \x07 é");
  // This is -(2^53 + 1), which a double cannot hold; a detour through one would change the last
  // digit.
  text.Add("i", std::int64_t{-9007199254740993});
  text.Add("whole", 2.0);
  text.Add("half", 0.5);
  text.Add("nan", std::numeric_limits<double>::quiet_NaN());
  text.Add("yes", true);
  // A string literal converts to bool in preference to std::string, so this would come out as true
  // if Add had no overload that takes the literal itself.
  text.Add("literal", "text");
  const std::string written = text.Take();
  EXPECT_EQ(written.rfind(R"({"s":"quote \" backslash \\ newline \n tab \t bell \u0007 é","i":-9007199254740993,)", 0), 0u)
      << written;
  const engine::Json parsed = engine::Json::parse(written);
  EXPECT_EQ(parsed["s"], "quote \" backslash \\ newline \n tab \t bell \x07 é");
  EXPECT_EQ(parsed["i"].get<std::int64_t>(), -9007199254740993);
  // A whole double keeps its ".0", so it reads back as floating point and not as an integer.
  EXPECT_EQ(parsed["whole"].dump(), "2.0");
  EXPECT_EQ(parsed["half"].get<double>(), 0.5);
  EXPECT_TRUE(parsed["nan"].is_null());
  EXPECT_EQ(parsed["yes"], true);
  EXPECT_EQ(parsed["literal"], "text");
  // Take also empties the object: a second call finds no members.
  EXPECT_EQ(text.Take(), "{}");
}

TEST(JsonObjectTextTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Well-formed characters of two and four bytes pass unchanged. A lead byte cut off at the end
  // gives one replacement; the malformed runs of two and three bytes give one replacement for each
  // byte.
  for (const Case& c : {Case{"ok \xC3\xA9", "ok \xC3\xA9"}, Case{"cut \xC3", "cut \xEF\xBF\xBD"},
                        Case{"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"}, Case{"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                        Case{"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                        Case{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}}) {
    engine::JsonObjectText text;
    text.Add("k", c.in);
    const std::string written = text.Take();
    EXPECT_EQ(engine::Json::parse(written)["k"].get<std::string>(), c.out) << written;
  }
}

}  // namespace
