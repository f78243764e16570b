/*
 * Checks how a mesh renderer finds a material property when a shared material, a per-renderer
 * instance and a property block may all supply it. The fixture gives two renderers the same
 * material, and the tests change one while watching that the other and the shared material stay as
 * they were. Another test covers the material's own typed properties and version counter. The
 * template tests build renderers from JSON and check that bad input is refused with a message
 * naming the culprit.
 */
#include <gtest/gtest.h>

#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/FieldReader.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Color;

// Each colour marks a source in the tests below: red is mostly the shared material, blue the
// instance and green the property block, so a resolved colour shows which one won.
const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kGreen{0, 1, 0, 1};

// Two renderers drawing one shared material, as a crowd of diggers does.
class MaterialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shared.SetColor("_BaseColor", kRed);
    shared.SetFloat("_TilingScale", 2.0f);
    a = &world.GetScene().CreateObject("a").AddComponent<engine::MeshRenderer>();
    b = &world.GetScene().CreateObject("b").AddComponent<engine::MeshRenderer>();
    a->SetSharedMaterial(&shared);
    b->SetSharedMaterial(&shared);
  }

  testing_support::TestWorld world;
  engine::Material shared{"Digger/Body"};
  // Plain pointers to components held by the scene in world, filled in by SetUp for each test.
  engine::MeshRenderer* a = nullptr;
  engine::MeshRenderer* b = nullptr;
};

TEST_F(MaterialTest, InstanceIsMadeOnceAndChangesOnlyItsRenderer) {
  EXPECT_FALSE(a->IsInstance(0));
  // The first GetMaterial call copies the shared material and puts the copy in the slot, so even a
  // call meant only for reading separates this renderer from the shared material. SharedMaterial
  // makes no copy.
  engine::Material& own = a->GetMaterial();
  EXPECT_NE(&own, &shared);
  EXPECT_EQ(&a->GetMaterial(), &own) << "the instance is made on first use only";
  EXPECT_EQ(a->SharedMaterial(), &own) << "the slot now holds the instance";
  EXPECT_EQ(own.Shader(), "Digger/Body");

  own.SetColor("_BaseColor", kBlue);
  // The write went to the instance, so the shared material, and b through it, must still be red.
  EXPECT_EQ(shared.GetColor("_BaseColor"), kRed);
  EXPECT_EQ(a->ResolveColor(0, "_BaseColor"), kBlue);
  EXPECT_EQ(b->ResolveColor(0, "_BaseColor"), kRed);
  EXPECT_EQ(b->SharedMaterial(), &shared);

  // Giving the slot a shared material again drops the instance.
  a->SetSharedMaterial(&shared);
  // Dropping the instance also drops its blue, and own must not be used after this point.
  EXPECT_FALSE(a->IsInstance(0));
  EXPECT_EQ(a->ResolveColor(0, "_BaseColor"), kRed);
}

TEST_F(MaterialTest, PropertyBlockOverridesWithoutCopyingAndFallsBackPerName) {
  engine::MaterialPropertyBlock block;
  // The block is the caller's own object: it is filled from the renderer, edited, then handed back
  // with SetPropertyBlock.
  a->GetPropertyBlock(block);
  block.SetColor("_BaseColor", kGreen);
  a->SetPropertyBlock(block);

  // Setting a block leaves the slot alone, which is what makes it the way to vary one renderer
  // without a material copy.
  EXPECT_FALSE(a->IsInstance(0));
  EXPECT_EQ(a->SharedMaterial(), &shared);
  EXPECT_EQ(shared.GetColor("_BaseColor"), kRed);
  EXPECT_EQ(a->ResolveColor(0, "_BaseColor"), kGreen);
  EXPECT_EQ(a->ResolveFloat(0, "_TilingScale"), 2.0f)
      << "names the block does not set come from the material";
  EXPECT_EQ(b->ResolveColor(0, "_BaseColor"), kRed);
  // Neither the block nor the material sets this name, so the result is an empty optional that a
  // caller can tell apart from a stored 0.
  EXPECT_FALSE(a->ResolveInt(0, "_AtlasNum").has_value());

  // The block wins over an instance too; clearing it uncovers the instance.
  a->GetMaterial().SetColor("_BaseColor", kBlue);
  // Lookup goes block first, then the material in the slot, so the instance's blue stays hidden
  // until the block is cleared.
  EXPECT_EQ(a->ResolveColor(0, "_BaseColor"), kGreen);
  a->ClearPropertyBlock();
  EXPECT_EQ(a->ResolveColor(0, "_BaseColor"), kBlue);

  // Editing the caller's copy after SetPropertyBlock changes nothing until it is set again.
  block.SetColor("_BaseColor", kRed);
  EXPECT_EQ(a->ResolveColor(0, "_BaseColor"), kBlue);
}

TEST_F(MaterialTest, PropertiesOfEachKindAreSeparateAndChangesBumpTheVersion) {
  engine::Texture2D mask(4, 4);
  engine::Material m;
  // Only growth is checked, not a step per call, so callers should compare versions for change and
  // not count edits.
  const auto v0 = m.Version();
  m.SetTexture("_MaskMap", &mask);
  m.SetInt("_AtlasNum", 8);
  // The fixture stores this same name as a float; the kind comes from the setter used, not from
  // the name.
  m.SetVector("_TilingScale", {1, 2, 3, 4});
  EXPECT_GT(m.Version(), v0);
  EXPECT_EQ(m.GetTexture("_MaskMap"), &mask);
  EXPECT_EQ(m.GetInt("_AtlasNum"), 8);
  // A getter of another kind finds nothing and returns its default, 0 here, without converting the
  // stored 8.
  EXPECT_EQ(m.GetFloat("_AtlasNum"), 0.0f) << "an int is not a float";
  EXPECT_EQ(m.GetVector("_TilingScale"), glm::vec4(1, 2, 3, 4));
  // HasProperty takes no kind, and it finds a name that was set only as an int.
  EXPECT_TRUE(m.HasProperty("_AtlasNum"));
  EXPECT_FALSE(m.HasProperty("_BaseMap"));
  EXPECT_EQ(m.GetTexture("_BaseMap"), nullptr);
}

TEST(MeshRendererTemplateTest, BindsInlineMaterialsAndPrimitive) {
  testing_support::TempDir dir;
  dir.Write("Prefabs/Block.json", R"({"name": "Block", "components": [
    {"type": "MeshFilter", "fields": {"primitive": "Cube"}},
    {"type": "MeshRenderer", "fields": {"castShadows": false, "materials": [
      {"shader": "Mine/Face", "colors": [{"name": "_BaseColor", "value": [1, 0.5, 0, 1]}],
       "floats": [{"name": "_TilingScale", "value": 4}], "ints": [{"name": "_AtlasNum", "value": 3}]},
      {"shader": "Mine/Wall"}]}}]})");
  testing_support::TestWorld world(dir.Path());
  engine::RegisterRenderComponents(world.registry);

  engine::SceneObject& block = world.GetScene().Instantiate("Prefabs/Block");
  auto* renderer = block.GetComponent<engine::MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  // Stops the test on a wrong count, before slot 1 is read below.
  ASSERT_EQ(renderer->MaterialCount(), 2);
  EXPECT_EQ(renderer->SharedMaterial(0)->Shader(), "Mine/Face");
  // Slots follow the order of the template's array, so the second entry becomes slot 1.
  EXPECT_EQ(renderer->SharedMaterial(1)->Shader(), "Mine/Wall");
  // No block is set, so these values come straight from the material built from the template.
  EXPECT_EQ(renderer->ResolveColor(0, "_BaseColor"), Color(1, 0.5f, 0, 1));
  EXPECT_EQ(renderer->ResolveFloat(0, "_TilingScale"), 4.0f);
  EXPECT_EQ(renderer->ResolveInt(0, "_AtlasNum"), 3);
  EXPECT_FALSE(renderer->CastShadows());
  EXPECT_TRUE(renderer->IsVisible());
  block.SetActive(false);
  // The renderer itself was not touched; deactivating its object is enough to hide it.
  EXPECT_FALSE(renderer->IsVisible());
}

// This library reads no images: with no loader installed (engine_render_assets is not linked
// here) a template naming a texture is refused, naming the field and the texture, not dropped.
TEST(MeshRendererTemplateTest, ATextureNamedWithoutALoaderIsRefused) {
  testing_support::TempDir dir;
  dir.Write("Prefabs/Wall.json", R"({"name": "Wall", "components": [{"type": "MeshRenderer", "fields":
    {"materials": [{"shader": "Lit", "textures": [{"name": "_BaseMap", "value": "Textures/Wall.png"}]}]}}]})");
  testing_support::TestWorld world(dir.Path());
  engine::RegisterRenderComponents(world.registry);
  // A plain EXPECT_THROW would not show the message, so the error is caught by hand and its text
  // examined.
  try {
    world.GetScene().Instantiate("Prefabs/Wall");
    ADD_FAILURE() << "accepted";
  } catch (const engine::TemplateError& e) {
    // The message gives the field, the material's index in the array and the property name, so an
    // author can find the entry in a large template.
    EXPECT_NE(std::string(e.what()).find("'materials': material 0, texture '_BaseMap': no texture loader"),
              std::string::npos)
        << e.what();
  }
}

TEST(MeshRendererTemplateTest, RejectsUnknownPrimitiveAndMisspeltMaterialField) {
  testing_support::TempDir dir;
  dir.Write("Prefabs/BadPrimitive.json",
            R"({"name": "X", "components": [{"type": "MeshFilter", "fields": {"primitive": "Sphere"}}]})");
  dir.Write(
      "Prefabs/BadMaterial.json",
      R"({"name": "X", "components": [{"type": "MeshRenderer", "fields": {"materials": [{"shadr": "A"}]}}]})");
  testing_support::TestWorld world(dir.Path());
  engine::RegisterRenderComponents(world.registry);
  try {
    world.GetScene().Instantiate("Prefabs/BadPrimitive");
    // FAIL returns from the test at once, so if this template is accepted the second one and the
    // final count are not reached.
    FAIL() << "no error";
  } catch (const engine::TemplateError& e) {
    EXPECT_NE(std::string(e.what()).find("primitive"), std::string::npos) << e.what();
  }
  try {
    world.GetScene().Instantiate("Prefabs/BadMaterial");
    FAIL() << "no error";
  } catch (const engine::TemplateError& e) {
    // The error has to quote the misspelt key itself, not just say that the material is invalid.
    EXPECT_NE(std::string(e.what()).find("shadr"), std::string::npos) << e.what();
  }
  // Both templates were tried in this same world, so a leftover from either would show in the
  // count.
  EXPECT_EQ(world.GetScene().ObjectCount(), 0u) << "a failed template leaves nothing behind";
}

}  // namespace
