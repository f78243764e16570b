#include "tools/FighterHeads.h"

#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

namespace tools {

namespace {

using Json = nlohmann::ordered_json;

// Faces are drawn on a 16 x 16 grid of cells, row 0 at the top, each cell size / 16 texels wide:
// the head block is a voxel, and its face should look like one.
constexpr int kGrid = 16;
// The block is the fighter's head as a player sees it: it stands where the model's own head block
// does (0.138 above the head bone) and encloses the Miner's head voxels, hard hat included (eight
// voxels of 0.046 a side, 0.368 across), however it turns towards the camera: turned and leaning
// back towards a camera above, a corner of the voxels comes to 0.184 x sqrt 3 = 0.319 from the
// middle, and any voxel poking through would show on the face. The voxels stay inside as what
// weapons chip; once the head bone is lost the block falls away.
constexpr float kHeadBlockSize = 0.64f;
// The arena's camera looks down on the fighters from in front of one side: a head that only leaned
// a little towards it would show the other side the backs of their heads, so the faces turn all
// the way to the camera.
constexpr float kLookAtCameraRate = 1.0f;
constexpr float kHeadBlockMass = 2.0f;
// The face sits just in front of the block's front face, so it never fights the cube for depth.
constexpr float kFaceOffset = 0.505f;

const glm::vec4 kInk{0.10f, 0.08f, 0.08f, 1.0f};
const glm::vec4 kHighlight{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 kBlush{0.95f, 0.45f, 0.45f, 0.55f};
const glm::vec4 kMouth{0.70f, 0.15f, 0.15f, 1.0f};

using Cell = std::pair<int, int>;  // row, column

class FacePainter {
 public:
  explicit FacePainter(int size) : _image(size, size), _cell(size / kGrid) {
    if (size < kGrid || size % kGrid != 0) {
      throw std::invalid_argument("a fighter face is a multiple of 16 texels wide, not " +
                                  std::to_string(size));
    }
  }
  // Each cell and its mirror image across the vertical middle.
  void Mirrored(std::initializer_list<Cell> cells, const glm::vec4& color) {
    for (const Cell& c : cells) {
      Fill(c.first, c.second, color);
      Fill(c.first, kGrid - 1 - c.second, color);
    }
  }
  void Fill(int row, int column, const glm::vec4& color) {
    for (int y = 0; y < _cell; ++y) {
      for (int x = 0; x < _cell; ++x) _image.Blend(column * _cell + x, row * _cell + y, color);
    }
  }
  Image Take() { return std::move(_image); }

 private:
  Image _image;
  int _cell;
};

Json Vec(std::initializer_list<double> values) {
  Json a = Json::array();
  for (double v : values) a.push_back(std::round(v * 1e5) / 1e5);
  return a;
}
Json Color(const glm::vec4& c) {
  return Vec({c.r, c.g, c.b, c.a});
}
Json Ref(const std::string& path) {
  return Json{{"ref", path}};
}
Json Component(const char* type, Json fields) {
  Json c = Json::object();
  c["type"] = type;
  c["fields"] = std::move(fields);
  return c;
}

}  // namespace

Image PaintFighterFace(FighterFace face, int size) {
  FacePainter paint(size);
  switch (face) {
    case FighterFace::Default:
      paint.Mirrored({{5, 4}, {5, 5}, {6, 4}, {6, 5}, {7, 4}, {7, 5}}, kInk);
      paint.Mirrored({{5, 4}}, kHighlight);
      paint.Mirrored({{9, 2}, {9, 3}}, kBlush);
      paint.Mirrored({{10, 5}, {11, 6}, {11, 7}}, kInk);
      break;
    case FighterFace::Damaged:
      paint.Mirrored({{3, 3}, {3, 4}, {4, 5}}, kInk);          // brows, low at the middle
      paint.Mirrored({{5, 3}, {6, 4}, {6, 5}, {7, 3}}, kInk);  // '>' and '<'
      paint.Mirrored({{10, 7}, {11, 6}, {12, 7}}, kInk);       // an open mouth ...
      paint.Mirrored({{11, 7}}, kMouth);                       // ... and inside it
      break;
    case FighterFace::Dead:
      paint.Mirrored({{5, 3}, {5, 5}, {6, 4}, {7, 3}, {7, 5}}, kInk);  // 'x' eyes
      paint.Mirrored({{11, 5}, {12, 6}, {11, 7}}, kInk);               // a wavy line
      break;
  }
  return paint.Take();
}

const std::vector<FighterColoring>& FighterColorings() {
  static const std::vector<FighterColoring> colorings = {
      {"Purple", {0.56f, 0.36f, 0.78f, 1.0f}, {0.66f, 0.48f, 0.86f, 1.0f}},
      {"Red", {0.84f, 0.27f, 0.24f, 1.0f}, {0.92f, 0.42f, 0.36f, 1.0f}},
      {"Blue", {0.27f, 0.47f, 0.86f, 1.0f}, {0.42f, 0.60f, 0.94f, 1.0f}},
      {"Green", {0.33f, 0.70f, 0.36f, 1.0f}, {0.48f, 0.80f, 0.48f, 1.0f}},
      {"Yellow", {0.93f, 0.78f, 0.25f, 1.0f}, {0.97f, 0.86f, 0.44f, 1.0f}},
  };
  return colorings;
}

std::string FighterFaceTexturePath(FighterFace face) {
  switch (face) {
    case FighterFace::Default:
      return "Textures/VoxelFighters/FaceDefault.png";
    case FighterFace::Damaged:
      return "Textures/VoxelFighters/FaceDamaged.png";
    case FighterFace::Dead:
      return "Textures/VoxelFighters/FaceDead.png";
  }
  return {};
}

std::string FighterHeadBlockPath(const FighterColoring& coloring) {
  return "VoxelFighters/HeadBlocks/Head" + coloring.Name + ".json";
}

std::string FighterDustPath(const FighterColoring& coloring) {
  return "VoxelFighters/Particles/Dust" + coloring.Name + ".json";
}

std::string WriteFighterHeadBlockTemplate(const FighterColoring& coloring) {
  Json infos = Json::array();
  int type = 0;
  for (FighterFace face : {FighterFace::Default, FighterFace::Damaged, FighterFace::Dead}) {
    infos.push_back(
        Json{{"FacialExpressionType", type++}, {"FacialExpressionTexture", FighterFaceTexturePath(face)}});
  }

  Json collider = Json::object();
  collider["name"] = "Collider";
  collider["tag"] = "DestructibleVoxelProxyBlock";
  collider["components"] = Json::array({Component("BoxCollider", Json{{"_isTrigger", true}})});

  // Drawn after the opaque block and blended, so only the eyes and mouth cover it.
  Json faceMaterial = Json{
      {"shader", "Lit"},
      {"renderQueue", 3000},
      {"textures",
       Json::array({Json{{"name", "_BaseMap"}, {"value", FighterFaceTexturePath(FighterFace::Default)}}})}};
  Json faceObject = Json::object();
  faceObject["name"] = "Face";
  faceObject["position"] = Vec({0.0, 0.0, kFaceOffset});
  // The quad faces -z; turned about y it faces the front, as the block's head looks (+z).
  faceObject["rotation"] = Vec({0.0, 180.0, 0.0});
  faceObject["components"] = Json::array(
      {Component("MeshFilter", Json{{"primitive", "Quad"}}),
       Component("MeshRenderer", Json{{"materials", Json::array({faceMaterial})}, {"castShadows", false}})});

  Json block = Json::object();
  block["name"] = "Block";
  block["scale"] = Vec({kHeadBlockSize, kHeadBlockSize, kHeadBlockSize});
  block["components"] = Json::array(
      {Component("MeshFilter", Json{{"primitive", "Cube"}}),
       Component("MeshRenderer",
                 Json{{"materials",
                       Json::array({Json{
                           {"shader", "Lit"},
                           {"colors", Json::array({Json{{"name", "_BaseColor"},
                                                        {"value", Color(coloring.HeadColor)}}})}}})}})});
  block["children"] = Json::array({collider, faceObject});

  Json root = Json::object();
  root["name"] = "Head" + coloring.Name;
  root["components"] = Json::array(
      {Component("DestructibleVoxelProxyBlockHead", Json{{"_rigidbody", Ref("")},
                                                         {"_collider", Ref("Block/Collider")},
                                                         {"_lookAtCameraRate", kLookAtCameraRate},
                                                         {"_enabledLookAtCamera", true}}),
       Component("Rigidbody",
                 Json{{"_mass", kHeadBlockMass}, {"_useGravity", false}, {"_isKinematic", true}}),
       Component("FacialExpressionController", Json{{"_destructibleVoxelProxyBlockHead", Ref("")},
                                                    {"_faceMeshRenderer", Ref("Block/Face")},
                                                    {"_facialExpressionInfos", infos},
                                                    {"_autoChangeDefaultFacialExpressionDuration", 1.0}})});
  root["children"] = Json::array({block});
  return root.dump(2) + "\n";
}

// A puff per hit: fists land several times a second on a body, so a small, short burst keeps the
// fight itself in view.
std::string WriteFighterDustTemplate(const FighterColoring& coloring) {
  Json particle = Json{{"duration", 0.5},
                       {"looping", false},
                       {"playOnAwake", false},
                       {"startLifetime", 0.35},
                       {"startSpeed", 2.0},
                       {"startSize", 0.06},
                       {"startColor", Color(coloring.DustColor)},
                       {"gravityModifier", 0.6},
                       {"maxParticles", 48},
                       {"simulationSpace", "World"},
                       {"rateOverTime", 0},
                       {"bursts", Json::array({Json{{"time", 0}, {"count", 6}}})},
                       {"shape", "Sphere"},
                       {"shapeRadius", 0.1}};
  Json root = Json::object();
  root["name"] = "Dust" + coloring.Name;
  root["components"] =
      Json::array({Component("ParticleSystem", particle), Json{{"type", "DestructibleVoxelParticle"}}});
  return root.dump(2) + "\n";
}

}  // namespace tools
