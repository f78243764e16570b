#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// SDL unloads the OpenGL library when its last window closes, and Mesa's driver goes with it.
// Holding the video subsystem for the whole program keeps the driver mapped until exit, so leak
// reports name Mesa's modules (which lsan.supp waives) instead of showing unknown addresses.
class KeepGlLoaded final : public ::testing::Environment {
 public:
  void SetUp() override { SDL_InitSubSystem(SDL_INIT_VIDEO); }
};

::testing::Environment* const kKeepGlLoaded = ::testing::AddGlobalTestEnvironment(new KeepGlLoaded);

}  // namespace
