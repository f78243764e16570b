// The 2D physics hot paths of the mine: boxes coming and going one at a time, and a fixed step
// with a few diggers among thousands of static boxes. Results: bench/engine/physics2d_bench.md.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/CompositeCollider2D.h"
#include "engine/physics2d/Physics2DWorld.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// The mine's layout: a container with a static body and the composite material, and one object
// carrying one box per exposed block. `carrierHasBody` false puts the boxes on a plain object.
struct Field {
  testing_support::TestWorld tw;
  SceneObject* container = nullptr;
  SceneObject* colliders = nullptr;
  std::vector<BoxCollider2D*> boxes;

  explicit Field(bool carrierHasBody = true) {
    Scene& scene = tw.GetScene();
    container = &scene.CreateObject("container");
    if (carrierHasBody) {
      container->AddComponent<Rigidbody2D>().SetBodyType(RigidbodyType2D::Static);
      container->AddComponent<CompositeCollider2D>();
    }
    colliders = &scene.CreateObject("colliders", &container->GetTransform());
  }
  BoxCollider2D& Add(int i) {
    auto& box = colliders->AddComponent<BoxCollider2D>();
    box.SetOffset({static_cast<float>(i % 50), static_cast<float>(i / 50)});
    box.SetSize({1, 1});
    return box;
  }
  void Remove(BoxCollider2D& box) { tw.GetScene().DestroyComponent(box); }
};

void BM_AddRemove1000Boxes(benchmark::State& state) {
  Field field(state.range(0) != 0);
  // A field already holding 2000 boxes, as at a match start.
  for (int i = 0; i < 2000; ++i) field.Add(i);
  Physics2DWorld& world = Physics2DWorld::Of(field.tw.GetScene());
  world.FixedStep(0.02f);
  std::vector<BoxCollider2D*> added;
  added.reserve(1000);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) added.push_back(&field.Add(3000 + i));
    world.FixedStep(0.02f);  // fixtures of the new boxes are made here
    for (BoxCollider2D* box : added) field.Remove(*box);
    field.tw.GetScene().FlushDestroyed();
    added.clear();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AddRemove1000Boxes)->Arg(1)->Arg(0)->ArgName("onStaticBody")->Unit(benchmark::kMicrosecond);

// One block broken per frame in the middle of a full field: remove its box, add four neighbours.
void BM_BreakOneBlockIn2000(benchmark::State& state) {
  Field field;
  std::vector<BoxCollider2D*> boxes;
  for (int i = 0; i < 2000; ++i) boxes.push_back(&field.Add(i));
  Physics2DWorld& world = Physics2DWorld::Of(field.tw.GetScene());
  world.FixedStep(0.02f);
  size_t next = 0;
  int id = 5000;
  for (auto _ : state) {
    BoxCollider2D* gone = boxes[next % boxes.size()];
    field.Remove(*gone);
    field.tw.GetScene().FlushDestroyed();
    BoxCollider2D* added = &field.Add(id++);
    boxes[next % boxes.size()] = added;
    next += 7;
    world.FixedStep(0.0f);  // flush the new fixture without moving anything
  }
}
BENCHMARK(BM_BreakOneBlockIn2000)->Unit(benchmark::kMicrosecond);

void BM_Step10DynamicAmong2000Static(benchmark::State& state) {
  Field field;
  for (int i = 0; i < 2000; ++i) field.Add(i);
  Scene& scene = field.tw.GetScene();
  std::vector<Rigidbody2D*> diggers;
  for (int i = 0; i < 10; ++i) {
    SceneObject& d = scene.CreateObject("digger");
    // Inside the field, overlapping blocks as diggers in tunnels do.
    d.GetTransform().SetPosition({5.0f + 4.0f * i, 20.0f, 0.0f});
    auto& body = d.AddComponent<Rigidbody2D>();
    body.SetGravityScale(0.0f);
    body.SetVelocity({(i % 2) ? 3.0f : -3.0f, 1.0f});
    d.AddComponent<BoxCollider2D>(glm::vec2(1.5f, 1.5f)).SetIsTrigger(i % 3 == 0);
    diggers.push_back(&body);
  }
  Physics2DWorld& world = Physics2DWorld::Of(scene);
  world.FixedStep(0.02f);
  int n = 0;
  for (auto _ : state) {
    // Keep them moving inside the field.
    if (++n % 50 == 0) {
      for (Rigidbody2D* body : diggers) body->SetVelocity(-body->Velocity() + glm::vec2(0.1f, 0.0f));
    }
    world.FixedStep(0.02f);
  }
  state.counters["pairs"] = static_cast<double>(world.TouchingPairCount());
}
BENCHMARK(BM_Step10DynamicAmong2000Static)->Unit(benchmark::kMicrosecond);

// The origin shift: the container moves, every box moves with its one static body.
void BM_ShiftContainerOf2000(benchmark::State& state) {
  Field field(state.range(0) != 0);
  for (int i = 0; i < 2000; ++i) field.Add(i);
  Physics2DWorld& world = Physics2DWorld::Of(field.tw.GetScene());
  world.FixedStep(0.02f);
  float dx = 30.0f;
  for (auto _ : state) {
    field.container->GetTransform().Translate({dx, 0, 0});
    dx = -dx;
    world.FixedStep(0.02f);
  }
}
BENCHMARK(BM_ShiftContainerOf2000)->Arg(1)->Arg(0)->ArgName("onStaticBody")->Unit(benchmark::kMicrosecond);

}  // namespace
