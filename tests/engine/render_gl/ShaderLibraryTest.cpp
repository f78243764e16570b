/*
 * Checks how JSON shader definitions are parsed and how programs are looked up by name. The
 * parsing tests hand literal JSON to the static ShaderLibrary::Parse, whose second argument is the
 * file name that error messages start with, so they need no files on disk. The lookup test instead
 * builds a library over the test shader directory and captures the log, because an unknown name is
 * reported by a warning and not by an exception.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/render/gl/ShaderLibrary.h"
#include "tests/engine/render_gl/GlTestScene.h"

namespace {

using engine::ShaderDefinitionError;
using engine::ShaderLibrary;
using engine::ShaderPropertyType;

TEST(ShaderLibraryTest, ReadsSourcesDefinesAndPropertiesInOrder) {
  const engine::ShaderDefinition d = ShaderLibrary::Parse(
      R"({"vertex": ["A.vert"], "fragment": ["L.glsl", "B.frag"], "defines": ["X"],
          "properties": [{"name": "_BaseMap", "type": "texture"},
                         {"name": "_TilingScale", "type": "vector", "default": [1, 1, 0, 0]}],
          "instanced": [{"name": "_BaseColor", "type": "color", "default": [1, 1, 1, 1]},
                        {"name": "_Bones", "type": "matrix"}]})",
      "T.json");
  EXPECT_EQ(d.FragmentSources, (std::vector<std::string>{"L.glsl", "B.frag"}));
  EXPECT_EQ(d.Defines, std::vector<std::string>{"X"});
  // Stops the test here on a wrong count, since the next lines index element 1.
  ASSERT_EQ(d.Properties.size(), 2u);
  EXPECT_EQ(d.Properties[1].Type, ShaderPropertyType::Vector);
  EXPECT_EQ(d.Properties[1].Default, glm::vec4(1, 1, 0, 0));
  // The index is the position in the "properties" list, counted from 0; a name not listed there
  // gives -1.
  EXPECT_EQ(d.PropertyIndex("_TilingScale"), 1);
  EXPECT_EQ(d.PropertyIndex("_MaskMap"), -1);
  // A colour and a matrix: five vec4 per instance.
  EXPECT_EQ(d.InstanceSlots(), 5);
  // Neither "skinned" nor "cull" appears in this JSON, so these two lines pin the defaults; the
  // two parses below set one key each.
  EXPECT_FALSE(d.Skinned);
  EXPECT_FALSE(d.CullBackFaces);
  EXPECT_TRUE(ShaderLibrary::Parse(R"({"vertex": ["A.vert"], "fragment": ["B.frag"], "cull": "back"})", "C.json")
                  .CullBackFaces);
  EXPECT_TRUE(ShaderLibrary::Parse(R"({"vertex": ["S.glsl", "A.vert"], "fragment": ["B.frag"], "skinned": true})",
                                   "S.json")
                  .Skinned);
}

// Texture-coordinate sets a program streams per vertex take the attributes after its instanced
// properties'.
TEST(ShaderLibraryTest, TextureCoordinateSetsFollowTheInstancedAttributes) {
  const engine::ShaderDefinition d = ShaderLibrary::Parse(
      R"({"vertex": ["A.vert"], "fragment": ["B.frag"],
          "instanced": [{"name": "_BaseColor", "type": "color"}, {"name": "_Speed", "type": "float"}],
          "uvChannels": [{"name": "aBones", "channel": 3}, {"name": "aIndex", "channel": 2}]})",
      "T.json");
  ASSERT_EQ(d.UVChannels.size(), 2u);
  // The sets keep the order of the JSON, channel 3 before channel 2; they are not sorted by
  // channel.
  EXPECT_EQ(d.UVChannels[0].Channel, 3);
  // Instanced values start at attribute 8. The colour and the float take one slot each, 8 and 9,
  // so the first set lands on 10 and the second on 11.
  EXPECT_EQ(d.UVChannelAttribute(0), 10);
  EXPECT_EQ(d.UVChannelAttribute(1), 11);
}

TEST(ShaderLibraryTest, ABadDefinitionNamesItsFileAndField) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each text breaks one rule, and its message need only be a part of the error. The slot cases go
  // just past the limit: two matrices and a float are 4 + 4 + 1 = 9 slots against 8, and a skinned
  // matrix with two sets is 4 + 2 = 6 against 5.
  const Case cases[] = {
      {R"({"fragment": ["B.frag"]})", "T.json: vertex: no source files"},
      {R"({"vertex": ["A.vert"], "fragment": ["B.frag"], "properties": [{"name": "_X", "type": "colour"}]})",
       "T.json: properties[0].type: 'colour' is not one of"},
      {R"({"vertex": ["A.vert"], "fragment": ["B.frag"],
           "instanced": [{"name": "_X", "type": "float"}, {"name": "_X", "type": "float"}]})",
       "T.json: instanced[1].name: '_X' is listed twice"},
      {R"({"vertex": ["A.vert"], "fragment": ["B.frag"], "instanced": [{"name": "_A", "type": "matrix"},
           {"name": "_B", "type": "matrix"}, {"name": "_C", "type": "float"}]})",
       "more than 8 vec4 slots"},
      {R"({"vertex": ["A.vert"], "fragment": ["B.frag"], "colour": 1})", "colour"},
      // A skinned program's bones take three of the attributes instance values would.
      {R"({"vertex": ["A.vert"], "fragment": ["B.frag"], "skinned": true, "instanced": [{"name": "_A", "type": "matrix"},
           {"name": "_B", "type": "vector"}, {"name": "_C", "type": "float"}]})",
       "more than 5 vec4 slots per instance in a skinned program"},
      {R"({"vertex": ["A.vert"], "fragment": ["B.frag"], "skinned": 1})", "skinned"},
      {R"({"vertex": ["A.vert"], "fragment": ["B.frag"], "cull": "front"})",
       "T.json: cull: 'front' is not one of off, back"},
      {R"({"vertex": ["A.vert"], "fragment": ["B.frag"], "uvChannels": [{"name": "aUv", "channel": 0}]})",
       "T.json: uvChannels[0].channel: 0 is not one of 1 to 7"},
      {R"({"vertex": ["A.vert"], "fragment": ["B.frag"], "instanced": [{"name": "_A", "type": "matrix"},
           {"name": "_B", "type": "matrix"}], "uvChannels": [{"name": "aUv", "channel": 3}]})",
       "uvChannels: instanced slots and texture-coordinate sets take more than 8 attributes"},
      // In a skinned program texture-coordinate sets share the five attributes the bones leave.
      {R"({"vertex": ["A.vert"], "fragment": ["B.frag"], "skinned": true, "instanced": [{"name": "_A", "type": "matrix"}],
           "uvChannels": [{"name": "aUv", "channel": 3}, {"name": "aUv2", "channel": 4}]})",
       "uvChannels: instanced slots and texture-coordinate sets take more than 5 attributes in a skinned program"},
  };
  for (const Case& c : cases) {
    try {
      ShaderLibrary::Parse(c.text, "T.json");
      // Reached only when Parse did not throw. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ShaderDefinitionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// A material naming a program nobody ships still draws (as the default), and says so once.
TEST(ShaderLibraryTest, AnUnknownNameDrawsAsTheDefaultWithOneWarning) {
  // Must exist before the lookups below, so that their warning is captured.
  engine::LogCapture log;
  ShaderLibrary library(render_gl_test::TestShaderDir());
  const engine::ShaderDefinition& lit = library.Find("");
  EXPECT_EQ(lit.Name, "Lit");
  // Comparing addresses shows that the fallback is the very definition the empty name gives, not a
  // copy. The second lookup of the same name must not warn again.
  EXPECT_EQ(&library.Find("Nowhere/Shader"), &lit);
  EXPECT_EQ(&library.Find("Nowhere/Shader"), &lit);
  int warnings = 0;
  for (const engine::LogEntry& e : log.Entries()) {
    // The condition adds 1 or 0. Matching the name as well as the level keeps unrelated warnings
    // out of the count.
    warnings += e.Level == engine::LogLevel::Warning && e.Message.find("Nowhere/Shader") != std::string::npos;
  }
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(&library.Find("Test/Tinted"), &library.Find("Test/Tinted"));
  // Without this check the line above would also pass if the name were unknown, as both lookups
  // would then return the default.
  EXPECT_NE(&library.Find("Test/Tinted"), &lit);
}

}  // namespace
