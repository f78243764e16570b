/*
 * Declares a leaderboard row that pairs a text label with a background image; UpdateView fills
 * both, while Show and Hide switch the row's scene object.
 */
#pragma once

#include <glm/vec4.hpp>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class UIImage;
class UIText;
}  // namespace engine

namespace IOSystem {

// One row of the leaderboard: "{place} {points}Pts {name}" on a background that marks the player.
class IOSystemUILeaderboardParticipant final : public engine::Component {
 public:
  void BindFields(engine::FieldReader& fields) override;

  void UpdateView(bool isPlayer, int place, const std::string& name, int point);
  void Show();
  void Hide();
  void SetVisible(bool flag) { flag ? Show() : Hide(); }
  // Stores the flag without recolouring: the background follows the isPlayer argument of
  // UpdateView, so a caller has to give both the same value.
  void SetIsPlayer(bool flag) { _isPlayer = flag; }
  bool IsPlayer() const { return _isPlayer; }
  bool IsVisible() const;

  const engine::UIText* Text() const { return _text; }
  const engine::UIImage* Background() const { return _bgImage; }

 private:
  engine::UIImage* _bgImage = nullptr;
  engine::UIText* _text = nullptr;
  glm::vec4 _defaultBgColor{0.0f, 0.0f, 0.0f, 0.5f};
  glm::vec4 _playerBgColor{1.0f, 0.8f, 0.2f, 0.8f};
  bool _isPlayer = false;
};

}  // namespace IOSystem
