/*
 * Builds a scene picker out of ordinary UI objects: a canvas, a toggle button and a list with one
 * row for each entry. SetScenes only stores the entries, and Awake turns them into rows once, so
 * the entries must be set first. Clicks come back through OnClick handlers: the toggle flips the
 * list's active state, and a row calls Choose, which closes the list and requests the load.
 */
#include "engine/ui/SceneMenu.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace engine {

namespace {

// Above the scenes' own canvases, whatever they choose.
constexpr int kMenuSortingOrder = 30000;
// Canvas units of the default reference resolution (1080 x 1920).
constexpr float kMargin = 20.0f;
constexpr float kButtonWidth = 220.0f;
constexpr float kRowHeight = 84.0f;
constexpr float kFontSize = 38.0f;

// With anchors and pivot at zero, position is the offset of the box's bottom-left corner from that
// of its parent. The image is a raycast target so that a button added to the box can be hit.
SceneObject& AddBox(SceneObject& parent, const std::string& name, glm::vec2 position, glm::vec2 size,
                    const glm::vec4& color) {
  SceneObject& box = parent.GetScene().CreateObject(name, &parent.GetTransform());
  auto& rect = box.AddComponent<UIRect>();
  rect.SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
  rect.SetPivot({0.0f, 0.0f});
  rect.SetAnchoredPosition(position);
  rect.SetSizeDelta(size);
  auto& image = box.AddComponent<UIImage>();
  image.SetColor(color);
  image.SetRaycastTarget(true);
  return box;
}

// The anchors span the box and the size delta is zero, so the label has exactly the box's size.
void AddLabel(SceneObject& box, const std::string& text, const glm::vec4& color) {
  SceneObject& label = box.GetScene().CreateObject("Label", &box.GetTransform());
  auto& rect = label.AddComponent<UIRect>();
  rect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
  rect.SetSizeDelta({0.0f, 0.0f});
  auto& uiText = label.AddComponent<UIText>();
  uiText.SetText(text);
  uiText.SetFontSize(kFontSize);
  uiText.SetColor(color);
}

}  // namespace

void SceneMenu::SetScenes(std::vector<Entry> scenes, std::string current) {
  _scenes = std::move(scenes);
  _current = std::move(current);
}

bool SceneMenu::IsOpen() const { return _list && _list->IsActiveSelf(); }

void SceneMenu::SetOpen(bool open) {
  // Before Awake there is no list, and the call has no effect.
  if (_list) _list->SetActive(open);
}

void SceneMenu::Choose(size_t index) {
  if (index >= _scenes.size()) return;
  SetOpen(false);
  Object().GetScene().RequestLoad(_scenes[index].Path);
}

void SceneMenu::Awake() {
  SceneObject& self = Object();
  auto& canvas = self.AddComponent<Canvas>();
  canvas.SetSortingOrder(kMenuSortingOrder);

  const glm::vec4 dark{0.08f, 0.08f, 0.1f, 0.78f};
  const glm::vec4 marked{0.85f, 0.6f, 0.15f, 0.92f};
  const glm::vec4 white{1.0f};

  SceneObject& toggle = AddBox(self, "SceneMenuButton", {kMargin, kMargin}, {kButtonWidth, kRowHeight}, dark);
  AddLabel(toggle, "Scenes", white);
  toggle.AddComponent<UIButton>().OnClick.Add([this] { SetOpen(!IsOpen()); });

  // The list opens upwards from the button, one row a scene.
  _list = &self.GetScene().CreateObject("SceneList", &self.GetTransform());
  // The list fills the canvas, so rows use the same coordinates as the toggle. It has no graphic
  // or button of its own, so it catches no pointer between the rows.
  auto& listRect = _list->AddComponent<UIRect>();
  listRect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
  listRect.SetSizeDelta({0.0f, 0.0f});
  for (size_t i = 0; i < _scenes.size(); ++i) {
    // Row 0 starts at 20 + 84 + 8 = 112, which is 8 above the toggle's top edge at 104; row 1
    // starts at 204, again 8 above the row below it.
    const float y = kMargin + kRowHeight * static_cast<float>(i + 1) + 8.0f * static_cast<float>(i + 1);
    const bool isCurrent = _scenes[i].Path == _current;
    SceneObject& row = AddBox(*_list, "Scene:" + _scenes[i].Name, {kMargin, y}, {kButtonWidth * 1.6f, kRowHeight},
                              isCurrent ? marked : dark);
    AddLabel(row, _scenes[i].Name, white);
    // The row keeps an index, not the entry, so _scenes must keep its order once the rows exist.
    row.AddComponent<UIButton>().OnClick.Add([this, i] { Choose(i); });
  }
  _list->SetActive(false);
}

}  // namespace engine
