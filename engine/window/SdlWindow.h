#pragma once

#include <SDL.h>

#include <glm/vec2.hpp>
#include <stdexcept>
#include <string>

namespace engine {

class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Which OpenGL the window's context speaks: the desktop's 3.3 core profile, or ES 3.0 as on a
// phone (Mesa offers both, so the phone's path runs in tests too).
enum class GlApi { Core33, Es30 };

struct WindowSettings {
  std::string Title = "Borehole";
  int Width = 540;
  int Height = 1170;
  bool Resizable = true;
  // A window that is never shown: offscreen work (screenshots, tests) under a display server.
  bool Hidden = false;
  bool VSync = true;
  GlApi Api = GlApi::Core33;
};

// An SDL window with an OpenGL context, current on the calling thread from construction on.
// SDL's video subsystem is initialised for the window's lifetime (SDL counts the inits, so
// windows may overlap). Destroy GL objects before the window.
class SdlWindow {
 public:
  // Throws WindowError with SDL's message when there is no display or no such context.
  explicit SdlWindow(const WindowSettings& settings);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* Handle() const { return _window; }
  Uint32 Id() const { return SDL_GetWindowID(_window); }
  GlApi Api() const { return _api; }
  // In window coordinates (what mouse events use).
  glm::ivec2 Size() const;
  // The density of the display the window is on, in pixels per inch; 0 when SDL cannot tell.
  float DisplayDpi() const;
  // In framebuffer pixels (larger on high-density screens).
  glm::ivec2 DrawableSize() const;
  void MakeCurrent() const { SDL_GL_MakeCurrent(_window, _context); }
  void Swap() const { SDL_GL_SwapWindow(_window); }

 private:
  SDL_Window* _window = nullptr;
  SDL_GLContext _context = nullptr;
  GlApi _api;
};

}  // namespace engine
