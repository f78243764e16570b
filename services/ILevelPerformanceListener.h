#pragma once

namespace Services {

// What the game's entry component tells the rendering services about the course of a level: a
// level started, was cleared or was failed. Each flag says whether the event is also reported to
// analytics; listeners that do not report anything ignore it.
//
// Declared here rather than in the game so that services depend on nothing above the engine; the
// game holds its optimizer through this interface.
class ILevelPerformanceListener {
 public:
  virtual ~ILevelPerformanceListener() = default;
  virtual void OnLevelStart(bool isSendAnalyticsEvent) = 0;
  virtual void OnLevelEnd(bool isSendAnalyticsEvent) = 0;
  virtual void OnLevelFail(bool isSendAnalyticsEvent) = 0;
};

}  // namespace Services
