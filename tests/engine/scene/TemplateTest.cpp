/*
 * Builds object trees from JSON templates and checks that every kind of field reaches its
 * component before anything wakes. Target and Holder declare their fields in BindFields, and their
 * Awake methods record what they could see at that moment, which makes the order of binding and
 * waking observable afterwards. The second half feeds in malformed templates and checks both the
 * wording of the error and that the scene holds no objects after it.
 */
#include "engine/scene/TemplateInstantiator.h"

#include <gtest/gtest.h>

#include "engine/scene/FieldReader.h"
#include "tests/support/TestWorld.h"

namespace {

struct Tuning {
  float Speed = 1.0f;
  std::vector<std::string> Names;
  // Self is deduced from the argument, so one list of fields can serve both const and mutable
  // objects. The strings are the keys used in the JSON asset, so renaming one means changing the
  // asset text as well.
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("Speed", self.Speed);
    visit("Names", self.Names);
  }
};

class Target : public engine::Component {
 public:
  void BindFields(engine::FieldReader& fields) override { fields.Field("value", value); }
  void Awake() override { awakeSawValue = value; }
  int value = 0;
  // Starts at a value no template here sets, so an Awake that never ran can't be mistaken for one
  // that saw the default 0.
  int awakeSawValue = -1;
};

class Holder : public engine::Component {
 public:
  void BindFields(engine::FieldReader& fields) override {
    fields.Ref("target", target);
    fields.Ref("node", node);
    fields.RefList("targets", targets);
    fields.Asset("tuning", tuning);
    fields.Template("prefab", prefab);
    fields.Field("color", color);
  }
  // Reads through the reference to another object's component, so it gets the right number only if
  // that component was bound as well, not just this one. The results stay distinct: -1 means the
  // reference was null, and the initial -2 means Awake never ran.
  void Awake() override { targetValueAtAwake = target ? target->value : -1; }
  Target* target = nullptr;
  engine::Transform* node = nullptr;
  std::vector<Target*> targets;
  Tuning tuning;
  engine::TemplateRef prefab;
  glm::vec4 color{0.0f};
  int targetValueAtAwake = -2;
};

class TemplateTest : public ::testing::Test {
 protected:
  TemplateTest() : world(dir.Path()) {
    // The type names in the templates are looked up among these registrations, so both must be
    // made before the first Instantiate. A name left out gives the "unknown component type" error
    // that one of the cases below expects.
    world.registry.Register<Target>("Target");
    world.registry.Register<Holder>("Holder");
    dir.Write("Config/Tuning.json", R"({"Speed": 2.5, "Names": ["a", "b"]})");
    dir.Write("Prefabs/Item.json", R"({"name": "Item", "components": [{"type": "Target", "fields": {"value": 7}}]})");
  }
  // Writes the text as a template and returns the error from instantiating it. The file gets the
  // .json ending, while Instantiate takes the path without it. If nothing is thrown the result is
  // empty, which fails the caller's search for a message; exceptions of other types pass through
  // and fail the test.
  std::string ErrorOf(const std::string& path, const std::string& text) {
    dir.Write(path + ".json", text);
    try {
      world.GetScene().Instantiate(path);
    } catch (const engine::AssetError& e) {
      return e.what();
    }
    return "";
  }
  testing_support::TempDir dir;
  testing_support::TestWorld world;
};

TEST_F(TemplateTest, BuildsTreeBindsEveryKindOfFieldThenWakes) {
  dir.Write("Levels/One.json", R"({
    "name": "One", "position": [1, 2, 3],
    "components": [{"type": "Holder", "fields": {
      "target": {"ref": "Parts/Second"}, "node": {"ref": "Parts"},
      "targets": [{"ref": "Parts/First"}, {"ref": "Parts/Second"}, {"ref": "Nested"}],
      "tuning": {"asset": "Config/Tuning"}, "prefab": {"template": "Prefabs/Item"}, "color": [1, 0.5, 0, 1]}}],
    "children": [
      {"name": "Parts", "children": [
        {"name": "First", "components": [{"type": "Target", "fields": {"value": 1}}]},
        {"name": "Second", "active": false, "components": [{"type": "Target", "fields": {"value": 2}}]}]},
      {"template": "Prefabs/Item", "name": "Nested", "position": [0, 5, 0]}]})");
  engine::SceneObject& root = world.GetScene().Instantiate("Levels/One");
  Holder* holder = root.GetComponent<Holder>();
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(holder->target, nullptr);
  EXPECT_EQ(holder->target->value, 2);
  EXPECT_EQ(holder->targetValueAtAwake, 2);  // every field in the tree was bound before any Awake
  // The target sits on an inactive object, yet its Awake has run and seen the bound value: being
  // inactive doesn't hold back Awake here.
  EXPECT_EQ(holder->target->awakeSawValue, 2);
  EXPECT_EQ(&holder->node->Object(), &root.GetTransform().Find("Parts")->Object());
  ASSERT_EQ(holder->targets.size(), 3u);
  // The third reference leads into a nested template. Its object is found under the name given
  // where it is used, "Nested", not the template's own "Item", and keeps the value 7 from the
  // template.
  EXPECT_EQ(holder->targets[2]->value, 7);
  EXPECT_EQ(holder->tuning.Speed, 2.5f);
  EXPECT_EQ(holder->tuning.Names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(holder->prefab.Path, "Prefabs/Item");
  EXPECT_EQ(holder->color, glm::vec4(1, 0.5f, 0, 1));
  EXPECT_EQ(root.GetTransform().Position(), glm::vec3(1, 2, 3));
  EXPECT_FALSE(holder->target->Object().IsActiveInHierarchy());
  // The nested position is local to the root: (1, 2, 3) + (0, 5, 0) = (1, 7, 3).
  EXPECT_EQ(root.GetTransform().Find("Nested")->Position(), glm::vec3(1, 7, 3));
}

TEST_F(TemplateTest, BadTemplatesNameFileObjectAndFieldAndLeaveNothingBehind) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each message is a fragment to look for, not the whole text, so a case can leave out the file
  // prefix or, for the template that contains itself, the nesting limit. Object names are given as
  // a path from the root, as in 'Bad/A'.
  const Case cases[] = {
      {R"({"name": "Bad", "children": [{"name": "A", "components": [{"type": "Target", "fields": {"value": "x"}}]}]})",
       "Levels/Bad.json: object 'Bad/A', component 'Target', field 'value': expected an integer, found a string"},
      {R"({"name": "Bad", "components": [{"type": "Holder", "fields": {"target": {"ref": "Nope"}}}]})",
       "Levels/Bad.json: object 'Bad', component 'Holder', field 'target': no object 'Nope' in this template"},
      {R"({"name": "Bad", "components": [{"type": "Holder", "fields": {"target": {"ref": ""}}}]})",
       "field 'target': object '' has no Target component"},
      {R"({"name": "Bad", "components": [{"type": "Holder", "fields": {"tagret": null}}]})",
       "Levels/Bad.json: object 'Bad', component 'Holder', field 'tagret': no such field"},
      {R"({"name": "Bad", "components": [{"type": "Nobody"}]})",
       "Levels/Bad.json: object 'Bad': unknown component type 'Nobody'"},
      {R"({"name": "Bad", "components": [{"type": "Holder", "fields": {"tuning": {"asset": "Config/None"}}}]})",
       "field 'tuning': asset 'Config/None': no such file"},
      {R"({"name": "Bad", "components": [{"type": "Holder", "fields": {"prefab": {"template": "Prefabs/None"}}}]})",
       "field 'prefab': no template 'Prefabs/None'"},
      {R"({"name": "Bad", "children": [{"template": "Levels/Bad"}]})", "templates nest more than"},
      {R"({"name": "Bad", "postion": [0, 0, 0]})", "Levels/Bad.json: object 'Bad': unknown key 'postion'"},
      {R"({"name": "Bad", "position": [0, 0]})", "Levels/Bad.json: object 'Bad': field 'position': expected an array of 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string error = ErrorOf("Levels/Bad", c.text);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // The failure may come after some objects were already made, as with a bad field on a child,
    // so the count shows that the partial tree was removed.
    EXPECT_EQ(world.GetScene().ObjectCount(), 0u);
    world.assets = engine::AssetStore(dir.Path());  // drop the cached text of this case
  }
}

}  // namespace
