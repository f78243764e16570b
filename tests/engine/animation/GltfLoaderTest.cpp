/*
 * Builds a small glTF model in memory, has tinygltf write it out and feeds the bytes to the
 * engine's rigged model loader, to check what a good file yields and how bad ones are turned down.
 * GltfFixture holds the editable model: a test changes it first and then calls Load, which
 * serialises whatever the model holds at that moment. Tests reach into the model by number, and
 * those numbers follow the order in which the fixture's constructor adds nodes, meshes and clips,
 * so reordering it breaks them. Missing files, broken text and external buffers are tested through
 * a temporary folder instead. The last test loads nothing and pins the numbers and names of the
 * humanoid bones.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/animation/Animator.h"
#include "engine/animation/GltfLoader.h"
#include "engine/animation/HumanoidMap.h"
#include "engine/core/Log.h"
#include "tests/support/TestWorld.h"

namespace {

using ::testing::HasSubstr;

// A small valid rig: Armature (an empty node moved up 1 m) > Hips > Spine > Head, a triangle
// skinned to them and a clip "nod" that turns the head. Tests break one thing at a time.
struct GltfFixture {
  tinygltf::Model model;

  // Stores floats as a new accessor and returns its index. The element count follows from the
  // type: 9 values as VEC3 make 3 elements.
  int AddAccessor(const std::vector<float>& values, int type) {
    return AddRaw(values.data(), values.size() * 4,
                  values.size() / static_cast<size_t>(tinygltf::GetNumComponentsInType(type)), type,
                  TINYGLTF_COMPONENT_TYPE_FLOAT);
  }
  // Appends the bytes to buffer 0 with a view and an accessor of their own. Nothing is replaced,
  // so indices handed out earlier stay valid, and a test that swaps an attribute leaves the old
  // data unused in the buffer.
  int AddRaw(const void* bytes, size_t size, size_t count, int type, int componentType) {
    if (model.buffers.empty()) model.buffers.emplace_back();
    // Each view starts on a multiple of four, which keeps floats aligned. The 6 bytes of triangle
    // indices, for example, are followed by two zero bytes before the next view.
    std::vector<unsigned char>& data = model.buffers[0].data;
    while (data.size() % 4 != 0) data.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    // The offset has to be taken after the padding and before the insert, while the buffer's end
    // is still where the new bytes will start.
    view.byteOffset = data.size();
    view.byteLength = size;
    data.insert(data.end(), static_cast<const unsigned char*>(bytes),
                static_cast<const unsigned char*>(bytes) + size);
    model.bufferViews.push_back(view);
    tinygltf::Accessor accessor;
    accessor.bufferView = static_cast<int>(model.bufferViews.size()) - 1;
    accessor.componentType = componentType;
    accessor.type = type;
    accessor.count = count;
    model.accessors.push_back(accessor);
    return static_cast<int>(model.accessors.size()) - 1;
  }

  GltfFixture() {
    model.asset.version = "2.0";
    // Hands back an index and not a reference, because a later push_back may move the nodes.
    auto node = [&](const std::string& name, std::vector<double> t) {
      tinygltf::Node n;
      n.name = name;
      n.translation = std::move(t);
      model.nodes.push_back(n);
      return static_cast<int>(model.nodes.size()) - 1;
    };
    // These four become nodes 0 to 3 and the body below becomes node 4; the tests use those
    // numbers directly.
    const int armature = node("Armature", {0, 1, 0});
    const int hips = node("Hips", {0, 0, 0});
    const int spine = node("Spine", {0, 0.5, 0});
    const int head = node("Head", {0, 0.5, 0});
    model.nodes[armature].children = {hips};
    model.nodes[hips].children = {spine};
    model.nodes[spine].children = {head};
    tinygltf::Skin skin;
    // The skin numbers its joints by this order: hips 0, spine 1, head 2. The armature is a node
    // but not a joint.
    skin.joints = {hips, spine, head};
    // Bind: the joints' model placements are 1, 1.5 and 2 m up.
    std::vector<float> inverse;
    for (float y : {1.0f, 1.5f, 2.0f}) {
      // Matrices are stored column by column, so the last four numbers are the translation. Moving
      // by -y undoes a joint that stands y metres up.
      const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -y, 0, 1};
      inverse.insert(inverse.end(), m, m + 16);
    }
    skin.inverseBindMatrices = AddAccessor(inverse, TINYGLTF_TYPE_MAT4);
    model.skins.push_back(skin);

    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.attributes["POSITION"] = AddAccessor({0, 1, 0, 0, 1.5f, 0, 0, 2, 0}, TINYGLTF_TYPE_VEC3);
    // Four joint slots for each vertex. Vertices 0 and 1 follow one joint each; vertex 2 is shared
    // half and half between head (2) and spine (1).
    const uint8_t joints[12] = {0, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 0};
    primitive.attributes["JOINTS_0"] =
        AddRaw(joints, 12, 3, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE);
    primitive.attributes["WEIGHTS_0"] =
        AddAccessor({1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0}, TINYGLTF_TYPE_VEC4);
    const uint16_t indices[3] = {0, 1, 2};
    primitive.indices = AddRaw(indices, 6, 3, TINYGLTF_TYPE_SCALAR, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
    tinygltf::Mesh mesh;
    mesh.name = "body";
    mesh.primitives.push_back(primitive);
    model.meshes.push_back(mesh);
    const int body = node("Body", {});
    model.nodes[body].mesh = 0;
    model.nodes[body].skin = 0;

    tinygltf::Animation nod;
    nod.name = "nod";
    tinygltf::AnimationSampler sampler;
    sampler.input = AddAccessor({0, 1}, TINYGLTF_TYPE_SCALAR);
    // A quaternion holds the sine and cosine of half the angle, so 45 degrees here makes a 90
    // degree turn. glTF stores it as x, y, z, w.
    const float s = std::sin(glm::radians(45.0f)), c = std::cos(glm::radians(45.0f));
    sampler.output = AddAccessor({0, 0, 0, 1, s, 0, 0, c}, TINYGLTF_TYPE_VEC4);  // 0 to 90 degrees about x
    sampler.interpolation = "LINEAR";
    nod.samplers.push_back(sampler);
    tinygltf::AnimationChannel channel;
    channel.sampler = 0;
    channel.target_node = head;
    channel.target_path = "rotation";
    nod.channels.push_back(channel);
    model.animations.push_back(nod);
    tinygltf::Scene scene;
    scene.nodes = {armature, body};
    model.scenes.push_back(scene);
    model.defaultScene = 0;
  }

  // Serialises the model as a binary .glb. With no uri on the buffer, its bytes go into the file's
  // own binary chunk.
  std::vector<unsigned char> Glb() {
    model.buffers[0].uri.clear();
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    EXPECT_TRUE(writer.WriteGltfSceneToStream(&model, out, false, true));
    const std::string s = out.str();
    return {s.begin(), s.end()};
  }
  // The name passed along is a label for error messages, which the tests expect to begin with
  // "rig.glb: ".
  engine::RiggedModelLoad Load() {
    const std::vector<unsigned char> bytes = Glb();
    return engine::LoadRiggedModelFromMemory(bytes, "rig.glb");
  }
};

TEST(GltfLoader, ReadsSkeletonMeshAndClipsOfAValidFile) {
  GltfFixture fixture;
  const engine::RiggedModelLoad load = fixture.Load();
  ASSERT_TRUE(load.Ok()) << load.Error;
  EXPECT_TRUE(load.Warnings.empty());
  const engine::RiggedModel& model = *load.Model;
  ASSERT_EQ(model.Rig.BoneCount(), 3);
  EXPECT_EQ(model.Rig.GetBone(2).Name, "Head");
  EXPECT_EQ(model.Rig.GetBone(2).Parent, 1);
  ASSERT_EQ(model.Meshes.size(), 1u);
  EXPECT_EQ(model.Meshes[0].Indices.size(), 3u);
  EXPECT_EQ(model.Meshes[0].BoneIndices[2], glm::uvec4(2, 1, 0, 0));
  const engine::AnimationClip* nod = model.FindClip("nod");
  ASSERT_NE(nod, nullptr);
  EXPECT_FLOAT_EQ(nod->Duration, 1.0f);

  // The bind pose skins to the mesh as stored: the armature's offset is part of the rig.
  engine::Animator animator(model.Rig);
  animator.Update(0.0f);
  std::vector<glm::vec3> positions;
  engine::SkinVertices(model.Meshes[0], animator.SkinningMatrices(), positions);
  // With no state added the animator holds the bind pose, so skinning must leave the vertices in
  // place. For vertex 0, the hips' 1 m up and the inverse bind's 1 m down cancel; without the
  // armature's offset it would land 1 m too low.
  for (size_t v = 0; v < 3; ++v) EXPECT_LT(glm::distance(positions[v], model.Meshes[0].Positions[v]), 1e-5f);
}

TEST(GltfLoader, BadFilesGiveAnErrorNamingTheFileAndTheFault) {
  struct Case {
    const char* what;
    std::function<void(GltfFixture&)> breakIt;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no skin",
       [](GltfFixture& f) {
         // The body's reference must go along with the skin, or the node would point at a skin
         // that no longer exists.
         f.model.skins.clear();
         f.model.nodes[4].skin = -1;
       },
       "has no skin"},
      {"joint outside the chain",
       [](GltfFixture& f) {
         f.model.nodes[2].children.clear();  // Head now hangs from nothing
       },
       "bone 'Head' has no parent chain"},
      {"clip naming an absent bone",
       [](GltfFixture& f) { f.model.animations[0].channels[0].target_node = 0; },
       "clip 'nod' animates 'Armature', which is not a bone"},
      {"joint index beyond the skin",
       [](GltfFixture& f) {
         const int acc = f.model.meshes[0].primitives[0].attributes["JOINTS_0"];
         auto& view =
             f.model.bufferViews[static_cast<size_t>(f.model.accessors[static_cast<size_t>(acc)].bufferView)];
         // The view's first byte is vertex 0's first joint slot, and the skin has joints 0 to 2
         // only.
         f.model.buffers[0].data[view.byteOffset] = 7;
       },
       "vertex 0 names joint 7"},
      {"vertex without weight",
       [](GltfFixture& f) {
         f.model.meshes[0].primitives[0].attributes["WEIGHTS_0"] =
             f.AddAccessor(std::vector<float>(12, 0.0f), TINYGLTF_TYPE_VEC4);
       },
       "vertex 0 has no bone weight"},
      {"accessor past its buffer",
       [](GltfFixture& f) {
         // 300 positions of 12 bytes need 3600 bytes, while the fixture's whole buffer holds 336.
         f.model.accessors[static_cast<size_t>(f.model.meshes[0].primitives[0].attributes["POSITION"])]
             .count = 300;
       },
       "reaches past the end of its buffer"},
      {"count that would wrap the size arithmetic",
       [](GltfFixture& f) {
         // 2^61 elements of 12 bytes come to more than a 64-bit size can hold, so a plain product
         // would wrap. The error must be the same as for the merely oversized count above.
         f.model.accessors[static_cast<size_t>(f.model.meshes[0].primitives[0].attributes["POSITION"])]
             .count = size_t{1} << 61;
       },
       "reaches past the end of its buffer"},
      {"stride beyond what glTF allows",
       [](GltfFixture& f) {
         const auto& accessor =
             f.model.accessors[static_cast<size_t>(f.model.meshes[0].primitives[0].attributes["POSITION"])];
         // glTF caps the stride at 252 bytes. The expected text is just the offending number.
         f.model.bufferViews[static_cast<size_t>(accessor.bufferView)].byteStride = 4096;
       },
       "4096"},
      {"keys out of order",
       [](GltfFixture& f) {
         f.model.animations[0].samplers[0].input = f.AddAccessor({1, 0}, TINYGLTF_TYPE_SCALAR);
       },
       "key times are not in order"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, since the damage is permanent, and damaged before Load because
    // that is when the model is written out.
    GltfFixture fixture;
    c.breakIt(fixture);
    const engine::RiggedModelLoad load = fixture.Load();
    EXPECT_FALSE(load.Ok()) << c.what;
    EXPECT_THAT(load.Error, HasSubstr("rig.glb: ")) << c.what;
    EXPECT_THAT(load.Error, HasSubstr(c.message)) << c.what;
  }
}

TEST(GltfLoader, MissingAndMalformedFilesAreErrorsNotCrashes) {
  testing_support::TempDir dir;
  const engine::RiggedModelLoad missing = engine::LoadRiggedModel(dir.Path() / "none.glb");
  EXPECT_FALSE(missing.Ok());
  EXPECT_THAT(missing.Error, HasSubstr("none.glb: cannot be opened"));

  const engine::RiggedModelLoad garbage = engine::LoadRiggedModel(dir.Write("bad.gltf", "{ not json"));
  EXPECT_FALSE(garbage.Ok());
  EXPECT_THAT(garbage.Error, HasSubstr("bad.gltf: not a readable glTF file"));

  // A .glb cut short anywhere, or with a byte of its JSON or binary chunk overwritten, is an
  // error or (where the damage missed everything read) a model, never a crash.
  GltfFixture fixture;
  const std::vector<unsigned char> whole = fixture.Glb();
  // The cuts start with an empty file and stop short of the full length. An odd step lets them
  // fall at every alignment within a four-byte word.
  for (size_t length = 0; length < whole.size(); length += 37) {
    const std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    const engine::RiggedModelLoad load = engine::LoadRiggedModelFromMemory(cut, "cut.glb");
    EXPECT_FALSE(load.Ok()) << length;
    EXPECT_THAT(load.Error, HasSubstr("cut.glb: ")) << length;
  }
  // The first 20 bytes are the .glb header (12) and the first chunk's header (8), so the damage
  // starts at the JSON text.
  for (size_t at = 20; at < whole.size(); at += 23) {
    std::vector<unsigned char> damaged = whole;
    // XOR with a value other than zero changes the byte whatever it was. The rfind below,
    // searching from 0, is a test for a prefix.
    damaged[at] = static_cast<unsigned char>(damaged[at] ^ 0x5a);
    const engine::RiggedModelLoad load = engine::LoadRiggedModelFromMemory(damaged, "damaged.glb");
    EXPECT_TRUE(load.Ok() || load.Error.rfind("damaged.glb: ", 0) == 0) << at;
  }
}

TEST(GltfLoader, ExternalBuffersOutsideTheModelFolderAreRefused) {
  testing_support::TempDir dir;
  GltfFixture fixture;
  fixture.Glb();
  // The same model as .gltf with its buffer beside it, then with the buffer named outside.
  dir.Write("secret.bin",
            std::string(fixture.model.buffers[0].data.begin(), fixture.model.buffers[0].data.end()));
  // Both files hold the same bytes, so a difference between the two loads comes from where the
  // buffer lies and not from what is in it.
  dir.Write("models/rig.bin",
            std::string(fixture.model.buffers[0].data.begin(), fixture.model.buffers[0].data.end()));
  std::string json;
  {
    // Works on a copy because the fixture's own data is still needed below for the byte length.
    tinygltf::Model copy = fixture.model;
    copy.buffers[0].data.clear();
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    writer.WriteGltfSceneToStream(&copy, out, true, false);
    json = out.str();
  }
  // Whatever the writer did with the buffer, point it at a file by name and give its length.
  nlohmann::json doc = nlohmann::json::parse(json);
  doc["buffers"][0] = {{"uri", "rig.bin"}, {"byteLength", fixture.model.buffers[0].data.size()}};
  // This load has to succeed first: it shows the edited document is valid, so the uri alone
  // accounts for the failure that follows.
  const auto inside = engine::LoadRiggedModel(dir.Write("models/rig.gltf", doc.dump()));
  EXPECT_TRUE(inside.Ok()) << inside.Error;
  doc["buffers"][0]["uri"] = "../secret.bin";
  const auto outside = engine::LoadRiggedModel(dir.Write("models/rig.gltf", doc.dump()));
  EXPECT_FALSE(outside.Ok());
  // The file exists; the loader does not look outside the folder for it.
  EXPECT_THAT(outside.Error, HasSubstr("../secret.bin"));
}

TEST(GltfLoader, ExportersFixesAreMadeWithAWarning) {
  GltfFixture fixture;
  auto& attributes = fixture.model.meshes[0].primitives[0].attributes;
  // Weights summing to 2, and a second set of four influences on vertex 2.
  attributes["WEIGHTS_0"] =
      fixture.AddAccessor({2, 0, 0, 0, 1, 0, 0, 0, 0.2f, 0.1f, 0, 0}, TINYGLTF_TYPE_VEC4);
  // The second set adds hips, spine, head and hips again to vertex 2. Vertices 0 and 1 get zero
  // weights in it, so they do not count as having more than four influences.
  const uint8_t joints1[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0};
  attributes["JOINTS_1"] =
      fixture.AddRaw(joints1, 12, 3, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE);
  attributes["WEIGHTS_1"] =
      fixture.AddAccessor({0, 0, 0, 0, 0, 0, 0, 0, 0.3f, 0.05f, 0.15f, 0.2f}, TINYGLTF_TYPE_VEC4);
  engine::LogCapture capture;
  const engine::RiggedModelLoad load = fixture.Load();
  ASSERT_TRUE(load.Ok()) << load.Error;
  const engine::SkinnedMeshData& mesh = load.Model->Meshes[0];
  // Vertex 0 had a single weight of 2, which divided by its sum gives 1.
  EXPECT_EQ(mesh.BoneWeights[0], glm::vec4(1, 0, 0, 0));
  // Vertex 2 had 0.2 (head), 0.1 (spine), 0.3 (hips), 0.05 (spine), 0.15 (head), 0.2 (hips): the
  // four strongest are 0.3, 0.2, 0.2, 0.15, renormalised over their sum 0.85.
  const glm::vec4 w = mesh.BoneWeights[2];
  EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-5f);
  // The strongest influence comes first: 0.3 / 0.85 is about 0.353 and belongs to the hips, joint
  // 0.
  EXPECT_NEAR(w.x, 0.3f / 0.85f, 1e-5f);
  EXPECT_EQ(mesh.BoneIndices[2].x, 0u);
  EXPECT_THAT(load.Warnings, ::testing::Contains(HasSubstr("1 vertices had more than four bone influences")));
  // The two are vertex 0, with a sum of 2, and vertex 2. All six weights of vertex 2 add up to 1,
  // but the four that are kept add up to 0.85, so this count depends on trimming before the sums
  // are checked.
  EXPECT_THAT(load.Warnings, ::testing::Contains(HasSubstr("2 vertices had weights not summing to one")));
  EXPECT_FALSE(capture.Entries().empty());
}

TEST(GltfLoader, ClipsAnimateTheLoadedRigAndTheHumanoidNamesMap) {
  GltfFixture fixture;
  const engine::RiggedModelLoad load = fixture.Load();
  ASSERT_TRUE(load.Ok()) << load.Error;
  engine::Animator animator(load.Model->Rig);
  animator.AddState("nod", load.Model->FindClip("nod"));
  // Half way through the 1 s clip, so 45 of the 90 degrees.
  animator.Update(0.5f);
  // Head turned 45 degrees about x at its bind place (0, 2, 0).
  const glm::mat4& head = animator.ModelMatrices()[2];
  // The head turns about its own origin, which therefore stays put; the turn shows in the matrix's
  // y axis, whose y becomes cos 45, about 0.707.
  EXPECT_LT(glm::distance(glm::vec3(head[3]), glm::vec3(0, 2, 0)), 1e-5f);
  EXPECT_NEAR(head[1].y, std::cos(glm::radians(45.0f)), 1e-4f);
  // Bones are matched by name, and the result is the index in the rig. This rig has no left hand,
  // which gives -1 and leaves the map incomplete.
  EXPECT_EQ(animator.Humanoid().Get(engine::HumanBodyBones::Head), 2);
  EXPECT_EQ(animator.Humanoid().Get(engine::HumanBodyBones::LeftHand), -1);
  EXPECT_FALSE(animator.Humanoid().IsComplete());
}

// Data names humanoid bones by the standard skeleton's numbers; each number's name is the one a
// rig's bone must carry.
TEST(HumanoidBones, NumbersAndNamesAreTheStandardSkeletons) {
  using engine::HumanBodyBones;
  const struct {
    HumanBodyBones bone;
    int number;
    const char* name;
  } cases[] = {{HumanBodyBones::Hips, 0, "Hips"},
               {HumanBodyBones::LeftUpperLeg, 1, "LeftUpperLeg"},
               {HumanBodyBones::RightUpperLeg, 2, "RightUpperLeg"},
               {HumanBodyBones::LeftLowerLeg, 3, "LeftLowerLeg"},
               {HumanBodyBones::RightLowerLeg, 4, "RightLowerLeg"},
               {HumanBodyBones::LeftFoot, 5, "LeftFoot"},
               {HumanBodyBones::RightFoot, 6, "RightFoot"},
               {HumanBodyBones::Spine, 7, "Spine"},
               {HumanBodyBones::Chest, 8, "Chest"},
               {HumanBodyBones::Neck, 9, "Neck"},
               {HumanBodyBones::Head, 10, "Head"},
               {HumanBodyBones::LeftShoulder, 11, "LeftShoulder"},
               {HumanBodyBones::RightShoulder, 12, "RightShoulder"},
               {HumanBodyBones::LeftUpperArm, 13, "LeftUpperArm"},
               {HumanBodyBones::RightUpperArm, 14, "RightUpperArm"},
               {HumanBodyBones::LeftLowerArm, 15, "LeftLowerArm"},
               {HumanBodyBones::RightLowerArm, 16, "RightLowerArm"},
               {HumanBodyBones::LeftHand, 17, "LeftHand"},
               {HumanBodyBones::RightHand, 18, "RightHand"},
               {HumanBodyBones::LeftToes, 19, "LeftToes"},
               {HumanBodyBones::RightToes, 20, "RightToes"}};
  // The table must have a row for each bone the engine counts, so adding a bone without extending
  // it fails here.
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(engine::kHumanBoneCount));
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(c.bone), c.number) << c.name;
    EXPECT_EQ(engine::HumanBoneName(c.bone), c.name);
  }
}

}  // namespace
