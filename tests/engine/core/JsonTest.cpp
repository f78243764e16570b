/*
 * Exercises reading and writing of records whose Fields function lists their members to a visitor.
 * Text goes through ParseJson to a JSON value and ReadRecord then fills a default-built record,
 * while WriteRecord and DumpJson go the other way. Failures arrive as JsonRecordError, and the
 * tests match parts of its message, because the source name and field path are what a reader needs
 * to find the mistake.
 */
#include "engine/core/Json.h"

#include <gtest/gtest.h>

namespace {

struct Inner {
  float Speed = 1.0f;
  // Self is deduced, so this one list can bind to a const record or a mutable one. The strings
  // given to the visitor are the member names seen in the JSON.
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("Speed", self.Speed);
  }
};

struct Record {
  int Count = 3;
  std::string Name = "rock";
  std::vector<int> Levels;
  glm::vec4 Color{1, 1, 1, 1};
  bool Enabled = true;
  Inner Nested;
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("Count", self.Count);
    visit("Name", self.Name);
    visit("Levels", self.Levels);
    visit("Color", self.Color);
    visit("Enabled", self.Enabled);
    visit("Nested", self.Nested);
  }
};

TEST(JsonTest, WritesMembersInDeclarationOrderWithoutWhiteSpace) {
  Record r;
  r.Levels = {1, 2};
  EXPECT_EQ(engine::DumpJson(engine::WriteRecord(r)),
            R"({"Count":3,"Name":"rock","Levels":[1,2],"Color":[1.0,1.0,1.0,1.0],"Enabled":true,"Nested":{"Speed":1.0}})");
}

TEST(JsonTest, ReadKeepsDefaultsForAbsentMembers) {
  Record r;
  // Speed is written as the integer 2 and still fills a float. Count is absent, so it keeps the 3
  // from its initializer.
  engine::ReadRecord(engine::ParseJson(R"({"Name":"ore","Nested":{"Speed":2}})", "x.json"), r, "x.json");
  EXPECT_EQ(r.Name, "ore");
  EXPECT_EQ(r.Count, 3);
  EXPECT_EQ(r.Nested.Speed, 2.0f);
}

TEST(JsonTest, ErrorsNameTheSourceAndTheField) {
  struct Case {
    const char* text;
    const char* fragment;
  };
  // Paths grow with depth: a nested member is joined with a dot, and an array element carries its
  // zero-based index, so the "a" in [1,"a"] is Levels[1].
  const Case cases[] = {
      {R"({"Count":"x"})", "x.json: field 'Count': expected an integer, found a string"},
      {R"({"Levels":[1,"a"]})", "x.json: field 'Levels[1]': expected an integer"},
      {R"({"Color":[1,2]})", "x.json: field 'Color': expected an array of 4 numbers"},
      {R"({"Nested":{"Sped":1}})", "x.json: field 'Nested.Sped': no such field"},
      {R"({"Count":1,"Extra":2})", "x.json: field 'Extra': no such field"},
      {R"([1])", "x.json: expected a JSON object, found an array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Record r;
    try {
      engine::ReadRecord(engine::ParseJson(c.text, "x.json"), r, "x.json");
      ADD_FAILURE() << "no error";
    } catch (const engine::JsonRecordError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
  try {
    // Broken syntax raises the same exception type as a bad field, so callers need one handler for
    // both.
    engine::ParseJson("{oops", "bad.json");
    ADD_FAILURE() << "no error";
  } catch (const engine::JsonRecordError& e) {
    EXPECT_NE(std::string(e.what()).find("bad.json: not valid JSON"), std::string::npos) << e.what();
  }
}

TEST(JsonTest, UnknownMembersCanBeIgnored) {
  Record r;
  EXPECT_NO_THROW(engine::ReadRecord(engine::ParseJson(R"({"Count":5,"Extra":2})", "s"), r, "s",
                                     engine::UnknownMembers::Ignore));
  EXPECT_EQ(r.Count, 5);
}

struct Numbers {
  std::int32_t Level = 0;
  std::uint8_t Small = 0;
  float Size = 0.0f;
  double Time = 0.0;
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("Level", self.Level);
    visit("Small", self.Small);
    visit("Size", self.Size);
    visit("Time", self.Time);
  }
};

TEST(JsonTest, NumbersOutsideTheFieldAreRefusedNotWrappedOrMadeInfinite) {
  struct Case {
    const char* text;
    engine::UnknownMembers mode;
    const char* field;  // empty: the record reads
  };
  using engine::UnknownMembers;
  // Limits are tested on both sides: 2147483647 fits Level and 2147483648 does not, 255 fits Small
  // and 256 does not. The last two rows hold the same text, so the mode alone decides whether 2e6
  // is refused.
  const Case cases[] = {
      {R"({"Level":2147483647,"Small":255,"Size":1e6,"Time":1e300})", UnknownMembers::Reject, ""},
      {R"({"Level":-2147483648})", UnknownMembers::Ignore, ""},
      {R"({"Level":2147483648})", UnknownMembers::Ignore, "Level"},   // a save record's LevelIndex
      {R"({"Level":-2147483649})", UnknownMembers::Ignore, "Level"},
      {R"({"Level":18446744073709551615})", UnknownMembers::Ignore, "Level"},
      {R"({"Small":256})", UnknownMembers::Reject, "Small"},
      {R"({"Small":-1})", UnknownMembers::Reject, "Small"},
      {R"({"Size":1e39})", UnknownMembers::Ignore, "Size"},      // beyond float: infinity
      {R"({"Size":-3e38})", UnknownMembers::Reject, "Size"},     // a float, but no sane size
      {R"({"Size":2e6})", UnknownMembers::Reject, "Size"},
      {R"({"Size":2e6})", UnknownMembers::Ignore, ""},           // saved state has no such bound
  };
  // A number beyond double is refused by the parser, as invalid JSON naming the file.
  try {
    engine::ParseJson(R"({"Time":1e400})", "Config/N.json");
    ADD_FAILURE() << "parsed";
  } catch (const engine::JsonRecordError& e) {
    EXPECT_NE(std::string(e.what()).find("Config/N.json: not valid JSON"), std::string::npos) << e.what();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Numbers n;
    // Parsing stays outside the try block, so a parser error cannot pass for a refused field. Even
    // 18446744073709551615, the largest unsigned 64-bit value, must parse and be refused only on
    // reading.
    const engine::Json json = engine::ParseJson(c.text, "Config/N.json");
    if (*c.field == 0) {
      EXPECT_NO_THROW(engine::ReadRecord(json, n, "Config/N.json", c.mode));
      continue;
    }
    try {
      engine::ReadRecord(json, n, "Config/N.json", c.mode);
      ADD_FAILURE() << "read";
    } catch (const engine::JsonRecordError& e) {
      // The closing quote is part of the search, so a longer field name that merely starts with
      // c.field does not match.
      EXPECT_NE(std::string(e.what()).find(std::string("Config/N.json: field '") + c.field + "'"), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
