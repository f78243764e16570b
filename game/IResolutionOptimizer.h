#pragma once

namespace Game {

// What Main tells the render-scale optimizer about the course of a level. Each flag says whether
// the optimizer reports the event to analytics. The scene's optimizer implements it; a scene
// without one renders at its fixed settings.
class IResolutionOptimizer {
 public:
  virtual ~IResolutionOptimizer() = default;
  virtual void OnLevelStart(bool isSendAnalyticsEvent) = 0;
  virtual void OnLevelEnd(bool isSendAnalyticsEvent) = 0;
  virtual void OnLevelFail(bool isSendAnalyticsEvent) = 0;
};

}  // namespace Game
