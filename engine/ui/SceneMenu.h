#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class SceneObject;

// A small button in the bottom-left corner that opens a list of the program's scenes; picking one
// asks the scene to load it (Scene::RequestLoad, at the end of the frame). The menu builds its own
// canvas, drawn above every other, when it wakes, so a program can add it to any scene without a
// template of its own. The menu goes with the scene's content on a load; whoever added it adds
// it again to the new content (Scene::OnLoaded).
class SceneMenu : public Component {
 public:
  struct Entry {
    std::string Name;  // shown on the button
    std::string Path;  // the template loaded when it is picked
  };

  // The scenes listed, in order; the one whose path is `current` is marked. Call before it wakes.
  void SetScenes(std::vector<Entry> scenes, std::string current);

  bool IsOpen() const;
  void SetOpen(bool open);
  // Asks for the scene at `index` of the list to be loaded at the end of the frame, and closes
  // the list. Picking the scene that is running reloads it.
  void Choose(size_t index);

  void Awake() override;

 private:
  std::vector<Entry> _scenes;
  std::string _current;
  SceneObject* _list = nullptr;  // child of this object, made in Awake
};

}  // namespace engine
