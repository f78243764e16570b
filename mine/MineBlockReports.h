#pragma once

#include <glm/vec3.hpp>

#include "mine/MineBlockData.h"

namespace engine {
class Component;
}

namespace MineSytem {

// Who marked a block for breaking, and from where. The causer is an observer (the digger in this
// game); it is read in the frame the block was marked, before anything is destroyed.
struct NeedsBreakCauser {
  glm::vec3 WorldPosition{0.0f};
  engine::Component* CauserObject = nullptr;
};

// The answer to one hit: whether it marked the block for breaking, and the block's kind.
struct DamagedMineBlockInfo {
  bool IsNeedsBreak = false;
  MineBlockData InitialMineBlockData;
};

// One block that broke in a container update.
struct BrokenMineInfo {
  // The block's centre in the space of the containers' parent.
  glm::vec3 WorldPosition{0.0f};
  MineBlockData InitialMineBlockData;
  int Score = 1;
  bool IsRare = false;
  ::MineSytem::NeedsBreakCauser NeedsBreakCauser;
};

}  // namespace MineSytem
