#pragma once

#include <string>

namespace IOSystem {

// What the match manager and the HUD need of a digger.
class IOSystemIParticipant {
 public:
  virtual ~IOSystemIParticipant() = default;
  virtual bool IsPlayer() const = 0;
  virtual int CurrentScore() const = 0;
  virtual int CurrentRank() const = 0;
  virtual std::string NameLabel() const = 0;
  virtual int KillParticipantCount() const = 0;
  virtual void Join() = 0;
  virtual void Leave() = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual void SetRank(int rank) = 0;
};

}  // namespace IOSystem
