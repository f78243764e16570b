/*
 * Builds a scene with a fixed layout and moves it on by one frame per Advance() call, using no
 * random numbers of its own. The constructor paints the atlas, makes the containers, carves a
 * tunnel, adds diggers, effects, camera and HUD, and ends with a first Advance(). Digging goes
 * through Break(), which clears a cell in Solid and in the mask, then Rebuild(), which turns Solid
 * into wall triangles; Break() leaves the walls stale, so its caller must rebuild. The scene's
 * objects point at meshes, textures and materials owned here, so this object must outlive their
 * use.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/render/WorldTextLabel.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "tests/support/TestWorld.h"

namespace render_bench {

// The shape of the default match as the renderer sees it, built directly from render data so the
// benchmark does not wait for the game modules: a 4 × 4 field of 8 × 8-cell containers (rock
// face with its mask, wall mesh of the exposed blocks), a dozen diggers of two sub-meshes with
// their own material instances and name labels, broken-block effects, and the HUD (countdown,
// kill count, five leaderboard rows). Each Advance() moves the diggers and breaks one cell under
// the player, as digging does: one mask texel and one wall mesh change per frame.
class MatchScene {
 public:
  // Containers per side, so 16 in total and a field of 32 × 32 cells, one world unit each. The
  // tunnel and the diggers' orbits below use literal coordinates that fit this size; change them
  // together.
  static constexpr int kContainers = 4;
  static constexpr int kCells = 8;
  static constexpr int kDiggers = 12;

  explicit MatchScene(int width = 540, int height = 1170) : atlas(64, 16) {
    world.input.SetScreenSize(width, height);
    engine::Scene& scene = world.GetScene();
    const engine::Color32 bands[4] = {
        {117, 94, 74, 255}, {158, 128, 61, 255}, {77, 140, 158, 255}, {140, 77, 140, 255}};
    for (int x = 0; x < 64; ++x) {
      for (int y = 0; y < 16; ++y) {
        // Grain adds 0, 6, 12, 18 or 24 to red: at (1, 0), 7 % 5 = 2 gives 12, so the first band's
        // 117 becomes 129. Each of the four bands is 16 texels wide, hence x / 16.
        const int grain = ((x * 7 + y * 13) % 5) * 6;
        engine::Color32 c = bands[x / 16];
        c.r = static_cast<std::uint8_t>(std::min(255, c.r + grain));
        atlas.SetPixel(x, y, c);
      }
    }
    atlas.SetFilter(engine::FilterMode::Point);
    atlas.Apply();

    // Must exist before the containers are made, since each cover takes this quad's raw pointer.
    faceQuad = UnitQuad();
    facePrototype.SetShader("Mine/Face");
    wallPrototype.SetShader("Mine/Wall");
    for (int cy = 0; cy < kContainers; ++cy) {
      // The row is the outer loop, so container (cx, cy) lands at index cy * 4 + cx, which Break()
      // relies on.
      for (int cx = 0; cx < kContainers; ++cx) containers.push_back(MakeContainer(scene, cx, cy));
    }
    // A winding tunnel through the field, as diggers leave behind.
    for (int i = 0; i < 120; ++i) {
      const float t = static_cast<float>(i) * 0.23f;
      // Moves up one row about every five steps, from y = 4 to y = 27, while x swings at most 10
      // either side of 16, so it stays inside the field. Steps that land on an already empty cell
      // do nothing.
      Break(16 + static_cast<int>(10.0f * std::sin(t)), 4 + static_cast<int>(static_cast<float>(i) * 0.2f));
    }
    // One rebuild per container after the whole tunnel is cut, instead of one per broken cell.
    for (auto& c : containers) c->Rebuild();

    diggerMesh = DiggerMesh();
    bodyOuter.SetShader("Lit");
    bodyInner.SetShader("Lit");
    for (int i = 0; i < kDiggers; ++i) {
      engine::SceneObject& d = scene.CreateObject("Digger" + std::to_string(i));
      d.AddComponent<engine::MeshFilter>().SetSharedMesh(&diggerMesh);
      auto& r = d.AddComponent<engine::MeshRenderer>();
      r.SetSharedMaterials({&bodyOuter, &bodyInner});
      const float hue = static_cast<float>(i) / kDiggers;
      // GetMaterial gives this renderer its own instance, so the colour does not spread to the
      // other diggers sharing bodyOuter and bodyInner.
      r.GetMaterial(0).SetColor("_BaseColor", {0.5f + 0.5f * std::sin(hue * 6.28f), 0.5f, 1.0f - hue, 1.0f});
      r.GetMaterial(1).SetColor("_BaseColor", {0.9f, 0.9f, 0.9f, 1.0f});
      engine::SceneObject& name = scene.CreateObject("Name", &d.GetTransform());
      name.GetTransform().SetLocalPosition({0.0f, 1.4f, -1.0f});
      auto& label = name.AddComponent<engine::WorldTextLabel>();
      label.SetText(i == 0 ? "You" : "Digger " + std::to_string(i));
      label.SetFontSize(0.6f);
      diggers.push_back(&d);
    }

    for (int i = 0; i < 3; ++i) {
      engine::SceneObject& fx = scene.CreateObject("BrokenMineParticle");
      fx.GetTransform().SetPosition({14.0f + 2.0f * i, 12.0f, -0.6f});
      auto& effect = fx.AddComponent<engine::ParticleSystem>();
      effect.SetPlayOnAwake(false);
      effect.SetStartSize(0.25f);
      effect.SetStartSpeed(2.0f);
      // Long enough that the 20 particles emitted here do not die out during a run and change the
      // load.
      effect.SetStartLifetime(1000.0f);
      effect.Emit(20);
    }

    engine::SceneObject& camera = scene.CreateObject("Camera");
    camera.SetTag(engine::Camera::kMainCameraTag);
    cameraObject = &camera;
    camera.AddComponent<engine::Camera>().SetBackgroundColor({0.08f, 0.06f, 0.05f, 1.0f});

    BuildHud(scene);
    // Needs the diggers and the camera in place. It puts them at their first positions and breaks
    // one more cell, so frame is 1 when construction ends.
    Advance();
  }

  // One frame of movement and digging.
  void Advance() {
    ++frame;
    const float t = static_cast<float>(frame) / 60.0f;
    for (int i = 0; i < kDiggers; ++i) {
      const float a = t * 0.6f + static_cast<float>(i) * 0.52f;
      // The player circles at radius 3, the others at 4, 7, 10 or 13 around (16, 14). The widest
      // orbit spans x 3 to 29 and y 1 to 27, inside the field. Steps of 0.52 radians spread the
      // twelve over nearly a full turn.
      const float r = i == 0 ? 3.0f : 4.0f + static_cast<float>(i % 4) * 3.0f;
      diggers[static_cast<size_t>(i)]->GetTransform().SetPosition(
          {16.0f + r * std::cos(a), 14.0f + r * std::sin(a), 0.0f});
      // One turn per 60 frames, 6 degrees a frame. The name label is a child, so its offset turns
      // with the digger.
      diggers[static_cast<size_t>(i)]->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, t * 360.0f});
    }
    // Read after the loop has moved digger 0, so the camera is centred on this frame's position
    // and not the last one's.
    const glm::vec3 player = diggers[0]->GetTransform().Position();
    cameraObject->GetTransform().SetPosition({player.x, player.y, -20.0f});
    // One fresh cell a frame, walking the field with a stride prime to its size, so every frame
    // has a hole to upload somewhere (only the containers in view send theirs).
    constexpr int kFieldCells = kContainers * kCells * kContainers * kCells;
    // Cells that are already empty are skipped. 389 is odd and the field has 1024 cells, so 1024
    // tries visit each cell once; when none is solid the loop ends without a change. The first
    // call goes from 0 to 389, which is cell (5, 12).
    for (int tries = 0; tries < kFieldCells; ++tries) {
      _dig = (_dig + 389) % kFieldCells;
      if (Container* c = Break(_dig % (kContainers * kCells), _dig / (kContainers * kCells))) {
        c->Rebuild();
        break;
      }
    }
  }

  testing_support::TestWorld world;
  engine::Texture2D atlas;
  std::unique_ptr<engine::Mesh> faceQuad;
  engine::Mesh diggerMesh;
  engine::Material facePrototype, wallPrototype, bodyOuter, bodyInner;
  std::vector<engine::SceneObject*> diggers;
  engine::SceneObject* cameraObject = nullptr;
  int frame = 0;

 private:
  struct Container {
    std::unique_ptr<engine::Texture2D> Mask;
    engine::Mesh Walls;
    // Indexed [x][y]. Kept in step with Mask, where alpha 255 is solid and 0 is broken;
    // MakeContainer() fills it and Break() clears it.
    bool Solid[kCells][kCells];
    // Rebuilds the wall mesh from nothing, from Solid alone. An untouched container gives an empty
    // mesh.
    void Rebuild() {
      std::vector<glm::vec3> v, n;
      std::vector<glm::vec2> uv;
      std::vector<std::uint32_t> tris;
      for (int y = 0; y < kCells; ++y) {
        for (int x = 0; x < kCells; ++x) {
          if (!Solid[x][y]) continue;
          // Only neighbours inside this container count, and its outer border does not expose a
          // cell. A break at the edge therefore never changes the next container's walls, and
          // rebuilding one container is enough.
          const bool exposed = (x > 0 && !Solid[x - 1][y]) || (x < kCells - 1 && !Solid[x + 1][y]) ||
                               (y > 0 && !Solid[x][y - 1]) || (y < kCells - 1 && !Solid[x][y + 1]);
          if (!exposed) continue;
          const float cx = x + 0.5f, cy = y + 0.5f, h = 0.5f;
          // Picks one of the atlas's four bands: cell (3, 2) gives 5 % 4 = 1, so u runs from 0.25
          // to 0.5.
          const float u0 = 0.25f * ((x + y) % 4), u1 = u0 + 0.25f;
          // Each entry is the face's normal followed by its four corners. An exposed cell gets all
          // four sides, even those against solid neighbours: 16 vertices and 8 triangles. One hole
          // well inside solid rock exposes four cells, so 64 vertices.
          const glm::vec3 faces[4][5] = {{{-1, 0, 0},
                                          {cx - h, cy - h, h},
                                          {cx - h, cy + h, h},
                                          {cx - h, cy - h, -h},
                                          {cx - h, cy + h, -h}},
                                         {{0, 1, 0},
                                          {cx - h, cy + h, -h},
                                          {cx - h, cy + h, h},
                                          {cx + h, cy + h, -h},
                                          {cx + h, cy + h, h}},
                                         {{0, -1, 0},
                                          {cx - h, cy - h, h},
                                          {cx - h, cy - h, -h},
                                          {cx + h, cy - h, h},
                                          {cx + h, cy - h, -h}},
                                         {{1, 0, 0},
                                          {cx + h, cy - h, -h},
                                          {cx + h, cy + h, -h},
                                          {cx + h, cy - h, h},
                                          {cx + h, cy + h, h}}};
          for (const auto& f : faces) {
            const auto base = static_cast<std::uint32_t>(v.size());
            for (int k = 1; k <= 4; ++k) {
              v.push_back(f[k]);
              n.push_back(f[0]);
            }
            uv.insert(uv.end(), {{u0, 0}, {u0, 1}, {u1, 0}, {u1, 1}});
            // Corners go in a zigzag, so the second triangle is 1, 3, 2 to keep the same winding
            // as the first; both then face along the normal.
            tris.insert(tris.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
          }
        }
      }
      // The new vertex list may be shorter than the old one, so the old triangles must go before
      // it is set.
      Walls.Clear();
      Walls.SetVertices(v);
      Walls.SetNormals(n);
      Walls.SetUVs(uv);
      Walls.SetTriangles(tris);
    }
  };

  static std::unique_ptr<engine::Mesh> UnitQuad() {
    auto mesh = std::make_unique<engine::Mesh>();
    const glm::vec3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const glm::vec3 n[] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const glm::vec2 uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Wound to face -z, towards the camera at z = -20.
    const std::uint32_t tris[] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(v);
    mesh->SetNormals(n);
    mesh->SetUVs(uv);
    mesh->SetTriangles(tris);
    return mesh;
  }

  // A drill: a cube body (sub-mesh 0) and a smaller cube nose in front of it (sub-mesh 1).
  static engine::Mesh DiggerMesh() {
    engine::Mesh body = engine::Mesh::Cube(1.2f);
    std::vector<glm::vec3> v = body.Vertices(), n = body.Normals();
    std::vector<std::uint32_t> outer(body.Triangles().begin(), body.Triangles().end()), inner;
    const engine::Mesh nose = engine::Mesh::Cube(0.6f);
    // The nose's vertices follow the body's in one shared list, so its indices are shifted by the
    // body's vertex count.
    const auto base = static_cast<std::uint32_t>(v.size());
    for (const glm::vec3& p : nose.Vertices()) v.push_back(p + glm::vec3(0.0f, 0.0f, -0.8f));
    n.insert(n.end(), nose.Normals().begin(), nose.Normals().end());
    for (std::uint32_t i : nose.Triangles()) inner.push_back(base + i);
    engine::Mesh mesh;
    mesh.SetVertices(v);
    mesh.SetNormals(n);
    mesh.SetTriangles(outer, 0);
    mesh.SetTriangles(inner, 1);
    return mesh;
  }

  std::unique_ptr<Container> MakeContainer(engine::Scene& scene, int cx, int cy) {
    // Held by pointer so that the addresses of Walls and Mask, which the scene's components and
    // materials keep, stay valid when the containers vector grows.
    auto c = std::make_unique<Container>();
    for (auto& column : c->Solid) {
      for (bool& s : column) s = true;
    }
    c->Mask = std::make_unique<engine::Texture2D>(kCells, kCells, engine::Color32(0, 0, 0, 255));
    c->Mask->SetFilter(engine::FilterMode::Point);
    c->Mask->SetWrap(engine::WrapMode::Clamp);
    for (int y = 0; y < kCells; ++y) {
      for (int x = 0; x < kCells; ++x)
        c->Mask->SetPixel(x, y, {0, static_cast<std::uint8_t>(64 * ((x * 3 + y) % 4)), 0, 255});
    }
    c->Mask->Apply();
    engine::SceneObject& root = scene.CreateObject("MineContainer");
    root.GetTransform().SetPosition({static_cast<float>(cx * kCells), static_cast<float>(cy * kCells), 0.0f});
    engine::SceneObject& cover = scene.CreateObject("Cover", &root.GetTransform());
    // The walls reach z = -0.5; the cover sits 0.01 nearer the camera so the two do not fight for
    // depth at the edges.
    cover.GetTransform().SetLocalPosition({0.0f, 0.0f, -0.51f});
    cover.GetTransform().SetLocalScale({kCells, kCells, 1.0f});
    cover.AddComponent<engine::MeshFilter>().SetSharedMesh(faceQuad.get());
    auto& face = cover.AddComponent<engine::MeshRenderer>();
    face.SetSharedMaterial(&facePrototype);
    face.SetCastShadows(false);
    // Each container needs its own material instance because its mask differs; the atlas is
    // shared.
    engine::Material& fm = face.GetMaterial();
    fm.SetTexture("_BaseMap", &atlas);
    fm.SetTexture("_MaskMap", c->Mask.get());
    fm.SetVector("_TilingScale", {kCells, kCells, 0, 0});
    fm.SetInt("_AtlasNum", 4);
    engine::SceneObject& walls = scene.CreateObject("Walls", &root.GetTransform());
    walls.AddComponent<engine::MeshFilter>().SetSharedMesh(&c->Walls);
    auto& wr = walls.AddComponent<engine::MeshRenderer>();
    wr.SetSharedMaterial(&wallPrototype);
    engine::Material& wm = wr.GetMaterial();
    wm.SetTexture("_BaseMap", &atlas);
    wm.SetTexture("_MaskMap", c->Mask.get());
    wm.SetVector("_TilingScale", {kCells, kCells, 0, 0});
    wm.SetInt("_AtlasNum", 4);
    return c;
  }

  // Empties a cell of the field; the container it lies in, or null outside the field.
  Container* Break(int gx, int gy) {
    // Negative values must be refused before the division, which rounds towards zero: gx = -1
    // would pick container column 0 with a local x of -1.
    if (gx < 0 || gy < 0 || gx >= kContainers * kCells || gy >= kContainers * kCells) return nullptr;
    // Cell (16, 4) gives 0 * 4 + 2, container 2, and local cell (0, 4).
    Container& c = *containers[static_cast<size_t>((gy / kCells) * kContainers + gx / kCells)];
    const int x = gx % kCells, y = gy % kCells;
    if (!c.Solid[x][y]) return nullptr;
    c.Solid[x][y] = false;
    engine::Color32 texel = c.Mask->GetPixel(x, y);
    // Just alpha changes, so the green value set for the cell in MakeContainer() survives.
    texel.a = 0;
    c.Mask->SetPixel(x, y, texel);
    c.Mask->Apply();
    return &c;
  }

  void BuildHud(engine::Scene& scene) {
    engine::SceneObject& root = scene.CreateObject("Hud");
    root.AddComponent<engine::Canvas>();
    const auto element = [&](const char* name, glm::vec2 anchor, glm::vec2 position,
                             glm::vec2 size) -> engine::SceneObject& {
      engine::SceneObject& o = scene.CreateObject(name, &root.GetTransform());
      auto& rect = o.AddComponent<engine::UIRect>();
      rect.SetAnchors(anchor, anchor);
      rect.SetAnchoredPosition(position);
      rect.SetSizeDelta(size);
      return o;
    };
    element("Timer", {0.5f, 1.0f}, {0, -80}, {300, 90}).AddComponent<engine::UIText>().SetText("1:42");
    element("Kills", {0.0f, 1.0f}, {160, -80}, {260, 70}).AddComponent<engine::UIText>().SetText("Kills 3");
    for (int i = 0; i < 5; ++i) {
      // Rows are 60 apart and 54 high, leaving a gap of 6. The last one, at y = -310, reads "5.
      // Digger 12   260".
      engine::SceneObject& row = element("Row", {1.0f, 1.0f}, {-200, -70.0f - 60.0f * i}, {360, 54});
      row.AddComponent<engine::UIImage>().SetColor({0, 0, 0, 0.45f});
      auto& text = row.AddComponent<engine::UIText>();
      text.SetText(std::to_string(i + 1) + ". Digger " + std::to_string(i * 3) + "   " +
                   std::to_string(420 - 40 * i));
      text.SetFontSize(30);
    }
  }

  std::vector<std::unique_ptr<Container>> containers;
  // The last cell tried, as y * 32 + x. It carries over between frames so the walk goes on where
  // it stopped.
  int _dig = 0;
};

}  // namespace render_bench
