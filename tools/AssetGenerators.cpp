/*
 * Keeps a table of named asset generators and writes what they produce to disk. A generator
 * receives the input locations and a list for notes, and returns its files in memory as relative
 * paths with their bytes; a separate step then stores them under an output root. Generators don't
 * hand results to each other directly: one that builds on another's output reads it back from the
 * asset root. The miner's model therefore has to be in place there before the voxel models are
 * built, and the voxel miner before the fighter. The table is built once, on first use, and can be
 * searched by name.
 */
#include "tools/AssetGenerators.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/DepotPictures.h"
#include "tools/DiggerMeshes.h"
#include "tools/FighterHeads.h"
#include "tools/MineTextures.h"
#include "tools/GPUAnimationBake.h"
#include "tools/MinerRig.h"
#include "tools/OggVorbis.h"
#include "tools/SoundSynth.h"
#include "tools/TextRasterizer.h"
#include "tools/UiPictures.h"
#include "tools/PreparedModelWriter.h"
#include "tools/VoxelModels.h"
#include "tools/VoxelFighter.h"
#include "engine/animation/GltfLoader.h"

namespace tools {

namespace {

// A band of 64 texels keeps a cell sharp on a phone, where the camera shows a cell at about that
// many pixels, and the atlas small.
constexpr int kBandSize = 64;
constexpr int kBackWallSize = 128;
constexpr const char* kBlockConfig = "Config/MineBlock.json";

// A file that cannot be opened and one with no content both give an empty string, and each caller
// decides what that means: the atlas plan adds a note and carries on, the fighter generator
// throws. Binary mode keeps line endings as they are in the file.
std::string ReadFileOrEmpty(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Shared by the atlas and the back wall, so both take their colours from the same plan. A missing
// config is no error here: the empty text still goes to the planner, and the note tells the user
// why the result has stock bands. Running both generators without the config gives the note twice.
BlockAtlasPlan PlanFromAssets(const GeneratorInputs& inputs, std::vector<std::string>& notes) {
  const std::filesystem::path config = inputs.AssetRoot / kBlockConfig;
  const std::string text = ReadFileOrEmpty(config);
  if (text.empty()) notes.push_back(config.string() + " not found: the atlas has the four stock bands");
  return PlanBlockAtlas(text, config.string());
}

// The lambdas capture nothing and get all they need as arguments, so the table can be kept for the
// whole run and used with different inputs. The order here is the order in which callers of
// AssetGenerators() see the entries.
std::vector<AssetGenerator> MakeGenerators() {
  std::vector<AssetGenerator> list;
  list.push_back({"atlas", "Textures/Mine/BlockAtlas.png: one band per block level of Config/MineBlock.json",
                  [](const GeneratorInputs& in, std::vector<std::string>& notes) {
                    const BlockAtlasPlan plan = PlanFromAssets(in, notes);
                    return std::vector<GeneratedFile>{
                        {"Textures/Mine/BlockAtlas.png", PaintBlockAtlas(plan, kBandSize).EncodePng(3)}};
                  }});
  list.push_back({"backwall", "Textures/Mine/TunnelBackWall.png: the far wall seen through holes",
                  [](const GeneratorInputs& in, std::vector<std::string>& notes) {
                    const BlockAtlasPlan plan = PlanFromAssets(in, notes);
                    // Only the rock colour of the plan is used; the bands don't matter for this
                    // picture.
                    return std::vector<GeneratedFile>{
                        {"Textures/Mine/TunnelBackWall.png",
                         PaintTunnelBackWall(plan.RockColor, kBackWallSize).EncodePng(3)}};
                  }});
  list.push_back({"sounds", "Sounds/Se/*.ogg and Sounds/Bgm/*.ogg: effects, stingers and the two music loops",
                  [](const GeneratorInputs&, std::vector<std::string>&) {
                    std::vector<GeneratedFile> files;
                    // An Ogg stream carries a serial number. Counting from 1 on each run, instead
                    // of drawing random numbers, gives a sound the same serial as long as its
                    // place in the list stays the same; inserting a sound shifts the serials of
                    // those after it.
                    std::uint32_t serial = 1;
                    // A sound's Name already holds its folder and lacks just the extension. The
                    // folder also picks the encoder quality: a name containing "/Bgm/" gets 0.3,
                    // others get 0.4.
                    for (const SynthesisedSound& sound : SynthesiseGameSounds()) {
                      // Music carries more detail than a crunch; both stay small.
                      const double quality = sound.Name.find("/Bgm/") != std::string::npos ? 0.3 : 0.4;
                      files.push_back({sound.Name + ".ogg",
                                       EncodeOggVorbis(sound.Samples, kSoundSampleRate, quality, serial++)});
                    }
                    return files;
                  }});
  list.push_back({"diggers", "Meshes/Diggers/<Name>.obj and <Name>_pieces.obj: drill and gear bodies",
                  [](const GeneratorInputs&, std::vector<std::string>&) {
                    std::vector<GeneratedFile> files;
                    // Each mesh gives two files with a common stem, the whole body and its pieces,
                    // so a renamed mesh changes both paths together.
                    for (const DiggerMesh& mesh : BuildDiggerMeshes()) {
                      files.push_back({"Meshes/Diggers/" + mesh.Name + ".obj", mesh.BodyObj});
                      files.push_back({"Meshes/Diggers/" + mesh.Name + "_pieces.obj", mesh.PiecesObj});
                    }
                    return files;
                  }});
  list.push_back({"miner", "Meshes/Characters/Miner.glb: the rigged miner with clips idle, walk, run, swing, hit, fall",
                  [](const GeneratorInputs&, std::vector<std::string>&) {
                    return std::vector<GeneratedFile>{{"Meshes/Characters/Miner.glb", BuildMinerGlb()}};
                  }});
  list.push_back({"gpu-animation",
                  "GPUAnimation/Miner/*: the miner's clips baked into a bone texture, with three levels of detail",
                  [](const GeneratorInputs& in, std::vector<std::string>& notes) {
                    return BakeMinerGPUAnimation(in.AssetRoot, notes);
                  }});
  list.push_back({"voxels",
                  "DestructibleVoxelMeshes/<Name>.json, <Name>.obj and Palette.png: the miner, crate, rock pillar and "
                  "lantern post as destructible voxel models",
                  [](const GeneratorInputs& in, std::vector<std::string>&) {
                    // Reads the miner from the asset root on disk, so a changed miner reaches the
                    // voxel models only after its own generator's output has been written there.
                    const VoxelModelSet set = BuildVoxelModels(in.AssetRoot / "Meshes/Characters/Miner.glb");
                    std::vector<GeneratedFile> files;
                    for (const PreparedVoxelModel& model : set.Models) {
                      const PreparedModelFiles written = WritePreparedModel(model);
                      // The template and the mesh of a model share this base path: a model named
                      // "Crate" becomes Crate.json and Crate.obj in the same folder.
                      const std::string base = std::string(kPreparedModelFolder) + "/" + model.Name;
                      files.push_back({base + ".json", written.TemplateJson});
                      files.push_back({base + ".obj", written.MeshObj});
                    }
                    // There is one palette for the whole set, written once after the loop and not
                    // per model.
                    files.push_back({kVoxelPalettePath, set.Palette.Paint().EncodePng(3)});
                    return files;
                  }});
  list.push_back({"fighter",
                  "VoxelFighters/Fighter.json: the voxel miner with a physical rig on its bones and the animated "
                  "skeleton its joints follow",
                  [](const GeneratorInputs& in, std::vector<std::string>&) {
                    // Combines two earlier outputs, the voxel miner's template and the skeleton of
                    // the rigged miner. Both must already be in the asset root, and they should
                    // come from the same miner, since the rig is placed on the voxel model's
                    // bones.
                    const std::filesystem::path model = in.AssetRoot / "DestructibleVoxelMeshes/Miner.json";
                    const std::string text = ReadFileOrEmpty(model);
                    if (text.empty()) throw std::runtime_error(model.string() + " not found: run asset_tools voxels first");
                    const engine::RiggedModelLoad rig = engine::LoadRiggedModel(in.AssetRoot / "Meshes/Characters/Miner.glb");
                    // Has to come before rig.Model is dereferenced below; a failed load ends the
                    // generator with the loader's own message.
                    if (!rig.Ok()) throw std::runtime_error(rig.Error);
                    return std::vector<GeneratedFile>{{kFighterTemplatePath, BuildFighterTemplate(text, rig.Model->Rig)}};
                  }});
  list.push_back({"ui", "Textures/UI/Panel.png, RetryIcon.png, SpeakerOn.png, SpeakerOff.png: white sprites the interface tints",
                  [](const GeneratorInputs&, std::vector<std::string>&) {
                    return std::vector<GeneratedFile>{
                        {"Textures/UI/Panel.png", PaintRoundedPanel(256, 56, 18.0f).EncodePng(4)},
                        {"Textures/UI/RetryIcon.png", PaintRetryIcon(128).EncodePng(4)},
                        {"Textures/UI/SpeakerOn.png", PaintSpeakerIcon(128, false).EncodePng(4)},
                        {"Textures/UI/SpeakerOff.png", PaintSpeakerIcon(128, true).EncodePng(4)}};
                  }});
  list.push_back({"results", "Textures/UI/Completed.png and Failed.png: the result banners",
                  [](const GeneratorInputs& in, std::vector<std::string>&) {
                    // The font is opened inside the lambda, so a font file is needed only by the
                    // generators that draw text, and the others run without one.
                    const TextRasterizer font(in.FontFile);
                    return std::vector<GeneratedFile>{
                        {"Textures/UI/Completed.png", PaintCompletedPicture(font, 512, 200).EncodePng(4)},
                        {"Textures/UI/Failed.png", PaintFailedPicture(font, 512, 200).EncodePng(4)}};
                  }});
  list.push_back({"depot", "Textures/Depot/*.png: the depot's buy buttons, bank note and upgrade icons",
                  [](const GeneratorInputs& in, std::vector<std::string>&) {
                    const TextRasterizer font(in.FontFile);
                    return std::vector<GeneratedFile>{
                        {"Textures/Depot/ButtonActive.png", PaintButtonBackground(240, 200, true).EncodePng(4)},
                        {"Textures/Depot/ButtonInactive.png", PaintButtonBackground(240, 200, false).EncodePng(4)},
                        {"Textures/Depot/BankNote.png", PaintBankNote(font, 96, 56).EncodePng(4)},
                        {"Textures/Depot/AddCharacter.png", PaintAddCharacterIcon(font, 128).EncodePng(4)},
                        {"Textures/Depot/RareBoxRate.png", PaintRareBoxIcon(128).EncodePng(4)},
                        {"Textures/Depot/IncreaseIncome.png", PaintIncomeIcon(font, 128).EncodePng(4)},
                        {"Textures/Depot/MergeCharacter.png", PaintMergeIcon(128).EncodePng(4)},
                        {"Textures/Depot/NextLevel.png", PaintNextLevelIcon(128).EncodePng(4)}};
                  }});
  // The voxel fighters' faces, the head blocks that show them and the dust of each colouring.
  list.push_back({"fighters",
                  "Textures/VoxelFighters/Face<Default|Damaged|Dead>.png, VoxelFighters/HeadBlocks/Head<Colour>.json and "
                  "VoxelFighters/Particles/Dust<Colour>.json: the voxel fighters' faces, head blocks and dust",
                  [](const GeneratorInputs&, std::vector<std::string>&) {
                    std::vector<GeneratedFile> files;
                    // The faces don't depend on the colouring, while each colouring adds a head
                    // block and a dust template: with 4 colourings the result is 3 + 2 * 4 = 11
                    // files. A new face has to be added to this list by hand to get a texture.
                    for (FighterFace face : {FighterFace::Default, FighterFace::Damaged, FighterFace::Dead}) {
                      files.push_back({FighterFaceTexturePath(face), PaintFighterFace(face, 32).EncodePng(4)});
                    }
                    for (const FighterColoring& coloring : FighterColorings()) {
                      files.push_back({FighterHeadBlockPath(coloring), WriteFighterHeadBlockTemplate(coloring)});
                      files.push_back({FighterDustPath(coloring), WriteFighterDustTemplate(coloring)});
                    }
                    return files;
                  }});
  return list;
}

}  // namespace

const std::vector<AssetGenerator>& AssetGenerators() {
  // A local static is initialised on the first call, and safely so if several threads arrive at
  // once. The vector is const and never changes afterwards, so pointers to its elements stay
  // valid.
  static const std::vector<AssetGenerator> generators = MakeGenerators();
  return generators;
}

// Compares names exactly, including case, and returns null for an unknown name. The pointer refers
// into the static table, so the caller must not delete it.
const AssetGenerator* FindAssetGenerator(const std::string& name) {
  for (const AssetGenerator& g : AssetGenerators()) {
    if (g.Name == name) return &g;
  }
  return nullptr;
}

// Writes in list order and throws at the first file that fails; files before it stay on disk,
// those after it are not attempted. If a path occurs twice, the later entry replaces the earlier
// one.
void WriteGeneratedFiles(const std::vector<GeneratedFile>& files, const std::filesystem::path& outputRoot) {
  for (const GeneratedFile& file : files) {
    const std::filesystem::path path = outputRoot / file.Path;
    std::error_code ec;
    // The error code keeps this call from throwing and isn't looked at: if the folder is missing
    // afterwards, opening the file fails and the check below reports it with the full path.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.Bytes.data(), static_cast<std::streamsize>(file.Bytes.size()));
    // Closing before the check matters: buffered bytes may reach the disk only now, and a failure
    // at that point, such as a full disk, sets the stream's error state that the next line tests.
    out.close();
    if (!out) throw std::runtime_error(path.string() + ": cannot write");
  }
}

}  // namespace tools
