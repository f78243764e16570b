/*
 * Converts a baked animation asset to bytes and back: a JSON record of settings, one binary mesh
 * per level of detail and a binary bone texture. Saving only returns paths and bytes, leaving the
 * disk to the caller, while loading reads through the asset store and follows the file names in
 * the record. The binary lists carry no tags or lengths of their own, so each encoder and its
 * decoder must handle the same fields in the same order. The decoders report malformed data by
 * throwing GPUAnimationDataError with the source's name in front.
 */
#include "gpu_animation/GPUAnimationAssetFiles.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/Json.h"
#include "engine/render/MeshRenderer.h"

namespace GPUAnimationBaker {

namespace {

// Shared by both binary layouts, and the decoders accept only this value, so a change to either
// layout needs a new number.
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kFormatRGBA16F = 2;
// A baked texture or mesh far past any character's needs is refused before it is allocated.
constexpr std::uint32_t kMaxTextureSide = 8192;
constexpr std::uint32_t kMaxVertices = 1u << 22;
// Three indices for each of 4,194,304 triangles, 12,582,912 in all.
constexpr std::uint32_t kMaxIndices = 3u << 22;
// The UV channel that holds each vertex's bone influences as a vec4; encoder and decoder must
// agree on it.
constexpr int kBoneChannel = 3;

// Bits of the mesh header's mask: 9 means normals and bone influences. A new list needs the next
// free bit, a wider mask check in DecodeBakedMesh and the same place in both reading and writing
// order.
enum MeshLists : std::uint32_t { kNormals = 1, kUVs = 2, kColors = 4, kBones = 8 };

// Self is a template parameter so that one field list can serve a const record being written and a
// mutable one being read. The strings are the stored names, so changing one breaks existing files.
struct FrameRecord {
  std::string AnimationName;
  int Frames = 0;
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("AnimationName", self.AnimationName);
    visit("Frames", self.Frames);
  }
};

struct LODRecord {
  // A file name relative to the JSON's own folder, not an asset path.
  std::string LODMesh;
  float ThresholdDistance = 0.0f;
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("LODMesh", self.LODMesh);
    visit("ThresholdDistance", self.ThresholdDistance);
  }
};

struct DataRecord {
  std::vector<LODRecord> GPUAnimationMeshLODSettings;
  float FPS = 0.0f;
  float TotalDuration = 0.0f;
  float TotalFrames = 0.0f;
  int TextureWidth = 0;
  int TextureHeight = 0;
  int BoneCount = 0;
  std::vector<FrameRecord> GPUAnimationFrames;
  engine::MaterialDescription RuntimeMaterial;
  std::string BakedBonesMap;
  // Each inner list is one matrix of 16 numbers in glm's column order, so the first four are
  // column 0.
  std::vector<std::vector<float>> BoneOffsetMatrices;
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("GPUAnimationMeshLODSettings", self.GPUAnimationMeshLODSettings);
    visit("FPS", self.FPS);
    visit("TotalDuration", self.TotalDuration);
    visit("TotalFrames", self.TotalFrames);
    visit("TextureWidth", self.TextureWidth);
    visit("TextureHeight", self.TextureHeight);
    visit("BoneCount", self.BoneCount);
    visit("GPUAnimationFrames", self.GPUAnimationFrames);
    visit("RuntimeMaterial", self.RuntimeMaterial);
    visit("BakedBonesMap", self.BakedBonesMap);
    visit("BoneOffsetMatrices", self.BoneOffsetMatrices);
  }
};

// Appends raw memory in the machine's byte order, without padding between items.
class Writer {
 public:
  void U32(std::uint32_t v) { Raw(&v, sizeof v); }
  void Raw(const void* data, size_t bytes) { _out.append(static_cast<const char*>(data), bytes); }
  template <class T>
  void List(const std::vector<T>& values) {
    // Elements are copied as they lie in memory, so T must be plain data such as glm::vec3. No
    // length is written; the reader needs the count from the header.
    if (!values.empty()) Raw(values.data(), values.size() * sizeof(T));
  }
  // Moves the buffer out, so this is the last call on a writer.
  std::string Take() { return std::move(_out); }

 private:
  std::string _out;
};

// A cursor over borrowed bytes: the viewed data and the source string must both outlive it. The
// position never passes the end, which keeps the subtractions of size and position below from
// wrapping.
class Reader {
 public:
  Reader(std::string_view bytes, const std::string& source) : _bytes(bytes), _source(source) {}
  [[noreturn]] void Fail(const std::string& what) const { throw GPUAnimationDataError(_source + ": " + what); }
  // Must come first, since it sets the position to 4 outright instead of advancing it.
  void Magic(const char* magic) {
    if (_bytes.size() < 4 || std::memcmp(_bytes.data(), magic, 4) != 0) Fail(std::string("not a ") + magic + " file");
    _at = 4;
  }
  std::uint32_t U32(const char* field) {
    std::uint32_t v = 0;
    Raw(&v, sizeof v, field);
    return v;
  }
  void Raw(void* out, size_t bytes, const char* field) {
    if (_bytes.size() - _at < bytes) Fail(std::string("ends inside ") + field);
    std::memcpy(out, _bytes.data() + _at, bytes);
    _at += bytes;
  }
  template <class T>
  std::vector<T> List(size_t count, const char* field) {
    // Dividing avoids an overflowing count * sizeof(T), and a false count fails before anything is
    // allocated. With 24 bytes left there is room for two glm::vec3 of 12 bytes, so a count of 3
    // is refused.
    if ((_bytes.size() - _at) / sizeof(T) < count) Fail(std::string("ends inside ") + field);
    std::vector<T> values(count);
    if (count) Raw(values.data(), count * sizeof(T), field);
    return values;
  }
  void End() const {
    if (_at != _bytes.size()) Fail(std::to_string(_bytes.size() - _at) + " bytes past the end of the data");
  }

 private:
  std::string_view _bytes;
  const std::string& _source;
  size_t _at = 0;
};

template <class V>
bool AllFinite(const std::vector<V>& values) {
  for (const V& v : values) {
    for (int i = 0; i < V::length(); ++i) {
      if (!std::isfinite(v[i])) return false;
    }
  }
  return true;
}

// The context starts each message, so a missing mesh or texture is reported with the record field
// that named it. Resolve errors are rethrown as this module's own type.
std::string ReadFile(const engine::AssetStore& assets, const std::string& path, const std::string& context) {
  std::filesystem::path file;
  try {
    file = assets.Resolve(path);
  } catch (const engine::AssetError& e) {
    throw GPUAnimationDataError(context + ": " + e.what());
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw GPUAnimationDataError(context + ": cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Keeps the trailing slash, so a file name can be appended directly: a/b.json gives a/, and a path
// without a slash gives an empty string.
std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string EncodeBakedMesh(const engine::Mesh& mesh) {
  const auto n = static_cast<size_t>(mesh.VertexCount());
  std::uint32_t lists = 0;
  // A list is stored only if it has exactly one entry per vertex, because the decoder sizes each
  // list from the vertex count alone; others are left out. An empty mesh sets no bits.
  if (mesh.Normals().size() == n && n) lists |= kNormals;
  if (mesh.UVs().size() == n && n) lists |= kUVs;
  if (mesh.Colors().size() == n && n) lists |= kColors;
  if (mesh.UVChannel(kBoneChannel).size() == n && n) lists |= kBones;
  const auto indices = mesh.Triangles(-1);
  // The header is 20 bytes: the magic and four numbers. A single triangle with normals and no
  // other list takes 20 + 36 + 36 + 12 = 104 bytes.
  Writer w;
  w.Raw("BHGM", 4);
  w.U32(kVersion);
  w.U32(static_cast<std::uint32_t>(n));
  w.U32(static_cast<std::uint32_t>(indices.size()));
  w.U32(lists);
  w.List(mesh.Vertices());
  if (lists & kNormals) w.List(mesh.Normals());
  if (lists & kUVs) w.List(mesh.UVs());
  if (lists & kColors) w.List(mesh.Colors());
  if (lists & kBones) w.List(mesh.UVChannel(kBoneChannel));
  if (!indices.empty()) w.Raw(indices.data(), indices.size_bytes());
  return w.Take();
}

std::unique_ptr<engine::Mesh> DecodeBakedMesh(std::string_view bytes, const std::string& source) {
  Reader r(bytes, source);
  r.Magic("BHGM");
  if (r.U32("the version") != kVersion) r.Fail("unknown version");
  const std::uint32_t n = r.U32("the vertex count");
  const std::uint32_t indexCount = r.U32("the index count");
  const std::uint32_t lists = r.U32("the list mask");
  if (n > kMaxVertices) r.Fail("vertex count " + std::to_string(n) + " is above " + std::to_string(kMaxVertices));
  if (indexCount > kMaxIndices || indexCount % 3 != 0) r.Fail("index count " + std::to_string(indexCount) + " is not a list of triangles");
  // The four known bits add up to 15. Any other bit would announce a list of unknown size, and
  // everything after it would be read from the wrong place.
  if (lists & ~15u) r.Fail("unknown lists in the mask " + std::to_string(lists));
  auto mesh = std::make_unique<engine::Mesh>();
  const auto positions = r.List<glm::vec3>(n, "the positions");
  if (!AllFinite(positions)) r.Fail("a position is not a finite number");
  mesh->SetVertices(positions);
  if (lists & kNormals) mesh->SetNormals(r.List<glm::vec3>(n, "the normals"));
  if (lists & kUVs) mesh->SetUVs(r.List<glm::vec2>(n, "the texture coordinates"));
  if (lists & kColors) mesh->SetColors(r.List<glm::vec4>(n, "the colours"));
  if (lists & kBones) {
    const auto bones = r.List<glm::vec4>(n, "the bone influences");
    if (!AllFinite(bones)) r.Fail("a bone influence is not a finite number");
    mesh->SetUVChannel(kBoneChannel, bones);
  }
  const auto indices = r.List<std::uint32_t>(indexCount, "the indices");
  r.End();
  for (size_t i = 0; i < indices.size(); ++i) {
    // Valid indices run from 0 to n - 1, so a mesh without vertices can have no indices either.
    if (indices[i] >= n) r.Fail("index " + std::to_string(i) + " names vertex " + std::to_string(indices[i]) + " of " + std::to_string(n));
  }
  mesh->SetTriangles(indices);
  return mesh;
}

// A texel is four half floats, 8 bytes, so a 64 x 32 texture takes 20 + 16384 = 16404 bytes. The
// format is written as a constant, so the texture must already be RGBA16F.
std::string EncodeBoneTexture(const engine::Texture2D& texture) {
  Writer w;
  w.Raw("BHBT", 4);
  w.U32(kVersion);
  w.U32(static_cast<std::uint32_t>(texture.Width()));
  w.U32(static_cast<std::uint32_t>(texture.Height()));
  w.U32(kFormatRGBA16F);
  const auto halves = texture.HalfTexels();
  w.Raw(halves.data(), halves.size_bytes());
  return w.Take();
}

std::unique_ptr<engine::Texture2D> DecodeBoneTexture(std::string_view bytes, const std::string& source) {
  Reader r(bytes, source);
  r.Magic("BHBT");
  if (r.U32("the version") != kVersion) r.Fail("unknown version");
  const std::uint32_t width = r.U32("the width");
  const std::uint32_t height = r.U32("the height");
  if (width < 1 || height < 1 || width > kMaxTextureSide || height > kMaxTextureSide) {
    r.Fail("size " + std::to_string(width) + " x " + std::to_string(height) + " is not 1 to " +
           std::to_string(kMaxTextureSide) + " texels a side");
  }
  if (r.U32("the format") != kFormatRGBA16F) r.Fail("the format is not RGBA16F");
  // The cast makes the whole product size_t arithmetic; at the largest size it is 8192 * 8192 * 4
  // = 268,435,456 values.
  const auto halves = r.List<std::uint16_t>(static_cast<size_t>(width) * height * 4, "the texels");
  r.End();
  auto texture = std::make_unique<engine::Texture2D>(static_cast<int>(width), static_cast<int>(height),
                                                     engine::TextureFormat::RGBA16F);
  texture->SetName(source);
  // Texels hold matrix numbers rather than colours, so blending neighbours would mix unrelated
  // values.
  texture->SetFilter(engine::FilterMode::Point);
  texture->SetWrap(engine::WrapMode::Clamp);
  const auto to = texture->MutableHalfTexels();
  std::copy(halves.begin(), halves.end(), to.begin());
  texture->Apply();
  return texture;
}

std::vector<GPUAnimationFile> SaveGPUAnimationData(const GPUAnimationDataScriptableObject& asset,
                                                   const std::string& folder, const std::string& name) {
  std::vector<GPUAnimationFile> files;
  const std::string base = folder.empty() ? name : folder + "/" + name;
  DataRecord record;
  for (size_t i = 0; i < asset.GPUAnimationMeshLODSettings.size(); ++i) {
    const GPUAnimationMeshLODSetting& lod = asset.GPUAnimationMeshLODSettings[i];
    // The record gets the bare name and the file list the full path: MinerLOD0.mesh against
    // GPUAnimation/Miner/MinerLOD0.mesh. The loader adds the JSON's folder again, so the files can
    // move together.
    const std::string file = name + "LOD" + std::to_string(i) + ".mesh";
    record.GPUAnimationMeshLODSettings.push_back({file, lod.ThresholdDistance});
    files.push_back({base + "LOD" + std::to_string(i) + ".mesh", EncodeBakedMesh(*lod.LODMesh)});
  }
  record.FPS = asset.FPS;
  record.TotalDuration = asset.TotalDuration;
  record.TotalFrames = asset.TotalFrames;
  record.TextureWidth = asset.TextureWidth;
  record.TextureHeight = asset.TextureHeight;
  record.BoneCount = asset.BoneCount;
  for (const GPUAnimationFrame& f : asset.GPUAnimationFrames) record.GPUAnimationFrames.push_back({f.AnimationName, f.Frames});
  // Of the material only the shader name is kept; without a material the description stays at its
  // defaults.
  if (asset.RuntimeMaterial) record.RuntimeMaterial.Shader = asset.RuntimeMaterial->Shader();
  record.BakedBonesMap = name + "Bones.bin";
  files.push_back({base + "Bones.bin", EncodeBoneTexture(*asset.BakedBonesMap)});
  for (const glm::mat4& m : asset.BoneOffsetMatrices) {
    const float* f = &m[0][0];
    record.BoneOffsetMatrices.emplace_back(f, f + 16);
  }
  // Put in front although it is built last, so the first entry is always the JSON that names the
  // others.
  files.insert(files.begin(), {base + ".json", engine::DumpJson(engine::WriteRecord(record)) + "\n"});
  return files;
}

std::unique_ptr<GPUAnimationDataScriptableObject> LoadGPUAnimationData(const engine::AssetStore& assets,
                                                                       std::string_view path) {
  std::string file(path);
  // The length test comes first because size() - 5 would wrap on a shorter name. Callers may leave
  // the extension out: Miner/Miner becomes Miner/Miner.json.
  if (file.size() < 5 || file.compare(file.size() - 5, 5, ".json") != 0) file += ".json";
  DataRecord record;
  try {
    engine::ReadRecord(engine::ParseJson(ReadFile(assets, file, file), file), record, file);
  } catch (const engine::JsonRecordError& e) {
    throw GPUAnimationDataError(e.what());
  }
  const std::string folder = Parent(file);
  std::vector<GPUAnimationDataScriptableObject::LODMesh> lods;
  for (size_t i = 0; i < record.GPUAnimationMeshLODSettings.size(); ++i) {
    const LODRecord& lod = record.GPUAnimationMeshLODSettings[i];
    const std::string field = file + ": GPUAnimationMeshLODSettings[" + std::to_string(i) + "].LODMesh";
    const std::string meshPath = folder + lod.LODMesh;
    // Levels are added in record order, so the index keeps meaning the level of detail.
    lods.push_back({DecodeBakedMesh(ReadFile(assets, meshPath, field), meshPath), lod.ThresholdDistance});
  }
  const std::string texturePath = folder + record.BakedBonesMap;
  auto texture = DecodeBoneTexture(ReadFile(assets, texturePath, file + ": BakedBonesMap"), texturePath);
  std::vector<glm::mat4> offsets;
  for (size_t i = 0; i < record.BoneOffsetMatrices.size(); ++i) {
    const std::vector<float>& m = record.BoneOffsetMatrices[i];
    // The copy below takes 64 bytes, so the list must hold exactly 16 floats.
    if (m.size() != 16) {
      throw GPUAnimationDataError(file + ": BoneOffsetMatrices[" + std::to_string(i) + "] has " +
                                  std::to_string(m.size()) + " numbers, a matrix 16");
    }
    glm::mat4 matrix;
    std::memcpy(&matrix[0][0], m.data(), sizeof matrix);
    offsets.push_back(matrix);
  }
  std::vector<GPUAnimationFrame> frames;
  for (const FrameRecord& f : record.GPUAnimationFrames) frames.emplace_back(f.AnimationName, f.Frames);
  auto material = std::make_unique<engine::Material>(record.RuntimeMaterial.Build());
  // Ownership of the meshes, material and texture passes to the new asset here. Each file has been
  // decoded by now, so an earlier failure throws without leaving a partly filled asset.
  return GPUAnimationDataScriptableObject::Create(record.FPS, record.TotalDuration, record.TotalFrames,
                                                  record.TextureWidth, record.TextureHeight, record.BoneCount,
                                                  std::move(frames), std::move(lods), std::move(material),
                                                  std::move(texture), std::move(offsets), file);
}

}  // namespace GPUAnimationBaker
