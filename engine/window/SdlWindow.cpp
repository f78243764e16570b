/*
 * Brings up SDL video, a window and an OpenGL context in that order, and takes them down in
 * reverse. When the window or the context fails, the constructor undoes the earlier steps itself,
 * because C++ runs no destructor for an object whose constructor threw. The size and density
 * queries ask SDL on each call, so nothing is cached across a resize or a move to another display.
 */
#include "engine/window/SdlWindow.h"

namespace engine {

SdlWindow::SdlWindow(const WindowSettings& settings) : _api(settings.Api) {
  // Touches reach the game as touches (and, through SdlPointerSource, as the mouse); SDL's own
  // synthesised mouse events for them would count every tap twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    throw WindowError(std::string("cannot start SDL video (is there a display? tests use xvfb-run): ") +
                      SDL_GetError());
  }
  // GL attributes are global to SDL and outlive a window, so values left by an earlier one are
  // cleared first. They must be set before SDL_CreateWindow, which uses them to choose the pixel
  // format.
  SDL_GL_ResetAttributes();
  if (settings.Api == GlApi::Es30) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // At render scale 1 without MSAA the scene is drawn straight into the window, depth and all.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  // With high DPI allowed, the drawable can have more pixels than the window has units, so Size
  // and DrawableSize may differ.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.Resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= settings.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  _window = SDL_CreateWindow(settings.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(settings.Width, 1), std::max(settings.Height, 1), flags);
  if (!_window) {
    // Copied before the cleanup, since further SDL calls may overwrite the message.
    const std::string error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw WindowError("cannot open a window: " + error);
  }
  _context = SDL_GL_CreateContext(_window);
  if (!_context) {
    const std::string error = SDL_GetError();
    SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw WindowError(std::string("cannot create an OpenGL ") +
                      (settings.Api == GlApi::Es30 ? "ES 3.0" : "3.3 core") + " context: " + error);
  }
  SDL_GL_MakeCurrent(_window, _context);
  // The swap interval applies to the current context, so this has to follow SDL_GL_MakeCurrent.
  SDL_GL_SetSwapInterval(settings.VSync ? 1 : 0);
}

// The context goes before its window, and SDL's video last.
SdlWindow::~SdlWindow() {
  SDL_GL_DeleteContext(_context);
  SDL_DestroyWindow(_window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 SdlWindow::Size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(_window, &w, &h);
  return {w, h};
}

glm::ivec2 SdlWindow::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(_window, &w, &h);
  return {w, h};
}

float SdlWindow::DisplayDpi() const {
  float diagonal = 0.0f;
  const int display = SDL_GetWindowDisplayIndex(_window);
  // A failed display lookup returns a negative index, which is caught before it reaches the DPI
  // query.
  if (display < 0 || SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) != 0) return 0.0f;
  return diagonal > 0.0f ? diagonal : 0.0f;
}

}  // namespace engine
