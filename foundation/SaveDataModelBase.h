#pragma once

#include <cstdint>

namespace Game {

// The base of every save model: the fields every model shares. Models list their fields with
// Fields (base first), which is what the save record reads and writes.
struct SaveDataModelBase {
  std::int32_t LevelIndex = 0;

  virtual ~SaveDataModelBase() = default;
  // Writes the model's fields to the log; the base writes nothing.
  virtual void Log() const {}

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("LevelIndex", self.LevelIndex);
  }
};

// The game's own model; it adds nothing to the base.
struct SaveDataModel : SaveDataModelBase {
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    SaveDataModelBase::Fields(self, visit);
  }
};

}  // namespace Game
