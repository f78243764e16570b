// A person plays the game in a window with the session recorded; the recording, replayed headless,
// must give the game the same pointer and the same match, frame for frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/GameApp.h"
#include "engine/core/Log.h"
#include "engine/input/ScriptedPointerSource.h"
#include "engine/window/WindowedRunner.h"
#include "game/Participant.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr std::uint64_t kSeed = 77;
constexpr int kFrames = 300;
constexpr int kWidth = 270, kHeight = 585;

class LogCapture final : public engine::LogSink {
 public:
  LogCapture() { engine::Log::AddSink(this); }
  ~LogCapture() override { engine::Log::RemoveSink(this); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  void Write(engine::LogLevel, std::string_view message) override {
    // The runner's own report of how the window went is not part of the game.
    if (message.rfind("[WindowedRunner]", 0) != 0) lines.emplace_back(message);
  }
  std::vector<std::string> lines;
};

// The game scene as the executable makes it.
struct GameWorld {
  GameWorld(std::uint64_t seed, int width, int height) {
    world.random.Seed(seed);
    world.input.SetScreenSize(width, height);
    borehole::RegisterComponentTypes(world.registry);
    world.GetScene().Instantiate(borehole::kGameScenePath);
  }
  testing_support::TempDir dir;
  testing_support::TestWorld world;
};

// One line per frame: the pointer the game read and where every digger stands.
std::string FrameLine(std::int64_t frame, engine::Scene& scene, const engine::Input& input) {
  std::ostringstream line;
  const engine::PointerState& p = input.State();
  line << "frame " << frame << " desktop " << input.IsMouseDesktop() << " screen " << input.ScreenWidth()
       << 'x' << input.ScreenHeight() << " mouse " << p.MouseButtonDown << p.MouseButtonHeld
       << p.MouseButtonUp << " (" << p.MousePosition.x << ',' << p.MousePosition.y << ") touches "
       << p.Touches.size();
  std::vector<Game::Participant*> diggers;
  for (engine::SceneObject* root : scene.RootObjects()) root->GetComponentsInChildren(diggers);
  for (const Game::Participant* d : diggers) {
    const glm::vec3 at = d->WorldPosition();
    line << " | " << d->Object().Name() << ' ' << at.x << ',' << at.y << ',' << at.z << " score "
         << d->CurrentScore();
  }
  return line.str();
}

void Push(engine::WindowedRunner& runner, Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.windowID = runner.Window().Id();
    e.motion.which = 0;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.windowID = runner.Window().Id();
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// The person: drags circles, loses the window mid-drag, presses and releases within one frame,
// and moves without the button; window coordinates, y down.
void PlayFrame(engine::WindowedRunner& runner, int frame) {
  const auto circle = [&](int f, int events) {
    for (int i = 0; i < events; ++i) {
      const double a = (f * 2 + i) * 0.11;
      Push(runner, SDL_MOUSEMOTION, kWidth / 2 + static_cast<int>(std::lround(70 * std::cos(a))),
           kHeight / 2 + static_cast<int>(std::lround(90 * std::sin(a))));
    }
  };
  if (frame == 20) Push(runner, SDL_MOUSEBUTTONDOWN, kWidth / 2 + 70, kHeight / 2);
  if (frame > 20 && frame < 260) circle(frame, frame % 3 == 0 ? 2 : 1);
  if (frame == 90) {
    // Focus goes mid-drag: the runner cancels the press and skips frames until it is back.
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.windowID = runner.Window().Id();
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    runner.HandleEvent(lost);
    runner.Step();
    SDL_Event gained = lost;
    gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    runner.HandleEvent(gained);
  }
  if (frame == 120) Push(runner, SDL_MOUSEBUTTONDOWN, kWidth / 2, kHeight / 3);
  if (frame == 170) {
    Push(runner, SDL_MOUSEBUTTONUP, kWidth / 2, kHeight / 3);
    Push(runner, SDL_MOUSEBUTTONDOWN, kWidth / 3, kHeight / 2);
  }
  if (frame == 230) Push(runner, SDL_MOUSEBUTTONUP, kWidth / 3, kHeight / 2);
  if (frame == 270) {
    Push(runner, SDL_MOUSEBUTTONDOWN, kWidth / 2, kHeight / 2);
    Push(runner, SDL_MOUSEBUTTONUP, kWidth / 2, kHeight / 2);
  }
}

struct Session {
  std::vector<std::string> frames;
  std::vector<std::string> log;
};

Session Replay(const engine::PointerScript& script, bool withInput) {
  GameWorld game(script.Seed.value_or(0), script.Screen ? script.Screen->x : kWidth,
                 script.Screen ? script.Screen->y : kHeight);
  engine::Input& input = game.world.input;
  if (withInput) {
    input.SetMouseDesktop(script.Pointer == engine::ScriptPointer::Mouse);
    input.SetSource(std::make_unique<engine::ScriptedPointerSource>(script.Events, script.Pointer));
  }
  Session session;
  LogCapture log;
  for (int frame = 0; frame < kFrames; ++frame) {
    game.world.Frames(1);
    session.frames.push_back(FrameLine(frame, game.world.GetScene(), input));
  }
  session.log = log.lines;
  input.SetSource(nullptr);
  return session;
}

void ExpectSameLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
    ASSERT_EQ(expected[i], actual[i]) << "first difference at line " << i;
  }
  EXPECT_EQ(expected.size(), actual.size());
}

TEST(RecordReplayTest, AWindowedSessionReplaysHeadlessFrameForFrame) {
  testing_support::TempDir dir;
  const auto file = dir.Path() / "session.txt";

  Session played;
  {
    GameWorld game(kSeed, kWidth, kHeight);
    engine::WindowedOptions o;
    o.Window.Width = kWidth;
    o.Window.Height = kHeight;
    o.Window.Hidden = true;
    o.Window.VSync = false;
    o.RecordFile = file;
    o.RecordSeed = kSeed;
    engine::Scene& scene = game.world.GetScene();
    engine::Input& input = game.world.input;
    LogCapture log;
    {
      engine::WindowedRunner runner(scene, game.world.clock, input, o);
      std::int64_t recorded = -1;
      while (runner.FramesRendered() < kFrames) {
        const std::int64_t frame = runner.FramesRendered();
        if (frame != recorded) PlayFrame(runner, static_cast<int>(frame));
        recorded = frame;
        ASSERT_TRUE(runner.Step());
        if (runner.FramesRendered() > frame) played.frames.push_back(FrameLine(frame, scene, input));
      }
    }
    played.log = log.lines;
  }

  const engine::PointerScript script = engine::ReadPointerScriptFile(file.string());
  EXPECT_EQ(script.Seed, std::optional<std::uint64_t>(kSeed));
  EXPECT_EQ(script.Screen, std::optional<glm::ivec2>(glm::ivec2(kWidth, kHeight)));
  EXPECT_EQ(script.Pointer, engine::ScriptPointer::Mouse);
  // Presses at 20, 120, 170 and 270 (the press of 20 is cancelled at 90), each with its release.
  const auto count = [&](engine::PointerAction action) {
    return std::count_if(script.Events.begin(), script.Events.end(),
                         [&](const engine::PointerEvent& e) { return e.Action == action; });
  };
  EXPECT_EQ(count(engine::PointerAction::Down), 4);
  EXPECT_EQ(count(engine::PointerAction::Up), 4);

  const Session replayed = Replay(script, true);
  ExpectSameLines(played.frames, replayed.frames);
  ExpectSameLines(played.log, replayed.log);

  // The hand changed the match, and so does the path it is read by: without the events, or with
  // them read as a finger (whose release the game sees a frame late), the diggers end elsewhere.
  const auto diggers = [](const Session& s) { return s.frames.back().substr(s.frames.back().find(" | ")); };
  EXPECT_NE(diggers(Replay(script, false)), diggers(played));
  engine::PointerScript asFinger = script;
  asFinger.Pointer = engine::ScriptPointer::Finger;
  EXPECT_NE(diggers(Replay(asFinger, true)), diggers(played));
}

}  // namespace
