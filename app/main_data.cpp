/*
 * Takes the single-instance lock, brings up SDL video with a hidden window, and takes both down
 * again. Init comes before CreateMainWindow; the device and the font are not made here but are
 * released here. Release leaves the lock held, and the destructor drops it last.
 */
#include "app/main_data.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/application_core.h"
#include "app/resources.h"
#include "platform/trace.h"

namespace q2 {

CMainData::~CMainData() {
  // The window goes before the lock, so a second instance cannot start while it still exists.
  Release();
  Unlock();
}

bool CMainData::Init(const std::string& data_root) {
  Release();
  exit_code = 0;
  fullscreen = false;
  if (lock_.held()) return true;  // this object already holds the lock

  switch (lock_.Acquire(data_root, "game", 0)) {
    case InstanceLock::Result::kAcquired:
      return true;
    case InstanceLock::Result::kSkipped:
      DebugTrace("CMainData::Init: no lock; instance check skipped\n");
      return true;
    case InstanceLock::Result::kHeldByGame:
    case InstanceLock::Result::kBusy:
      break;
  }
  DebugTrace("CMainData::Init: another instance is running\n");
  return false;
}

void CMainData::Unlock() {
  lock_.Release();
}

bool CMainData::CreateMainWindow() {
  // Remembered so that a second call does not start the subsystems twice, since SDL counts each
  // start and Release quits them once.
  if (!video_started_) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      DebugTrace("CreateMainWindow: %s\n", SDL_GetError());
      return false;
    }
    video_started_ = true;
  }
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                            kCanvasWidth, kCanvasHeight, flags);
  if (!window) {
    DebugTrace("CreateMainWindow: %s\n", SDL_GetError());
    return false;
  }
  ArgbImage icon;
  if (LoadImageFile(ResourcePath(kResourceIcon), &icon) == 0) {
    // The surface borrows icon.pixels, so it must be freed before icon goes out of scope. The row
    // pitch is 4 bytes a pixel: 128 for a 32-pixel width. An icon that cannot be loaded is no
    // failure.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.pixels.data(), icon.width, icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface) {
      SDL_SetWindowIcon(window, surface);  // SDL copies the pixels
      SDL_FreeSurface(surface);
    }
  }
  cursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
  if (cursor_) SDL_SetCursor(cursor_);
  // Key presses are read as keys; no input method or text events.
  SDL_StopTextInput();
  return true;
}

int CMainData::Release() {
  if (fullscreen && video_started_) SDL_ShowCursor(SDL_ENABLE);
  if (window) SDL_HideWindow(window);
  // Font, device, window: each is released before the one it depends on.
  if (font) {
    font->Release();
    font.reset();
  }
  device.reset();
  if (window) {
    SDL_DestroyWindow(window);
    window = nullptr;
  }
  if (cursor_) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(cursor_);
    cursor_ = nullptr;
  }
  if (video_started_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    video_started_ = false;
  }
  return exit_code;
}

}  // namespace q2
