// `CMainData`: the window, the graphics device and the shared text renderer
// of the game, with the single-instance lock.
//
// The graphics device (an SDL renderer) is also the sprite drawer.
// Owned by the Platform (Platform::main_data, g_main_data). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/instance_lock.h"

struct SDL_Cursor;
struct SDL_Window;

namespace q2 {

class CMainData {
 public:
  // The lock file of the single-instance check, inside the data root.
  static constexpr const char* kLockFileName = InstanceLock::kFileName;

  CMainData() = default;
  virtual ~CMainData();
  CMainData(const CMainData&) = delete;
  CMainData& operator=(const CMainData&) = delete;

  // Empties every field, then takes an exclusive lock on the lock file in
  // `data_root` (created with the directory when missing), held until this
  // object is destroyed. False when another process (or another CMainData)
  // holds it: the game is already running (a tool command that writes under
  // the tree holds the same lock for a moment). When the lock file cannot be
  // created at all (a read-only tree), the check is skipped and Init
  // succeeds. Sets `fullscreen` false.
  bool Init(const std::string& data_root = "quorel2_data");

  // Starts SDL video and creates the hidden window: 1024x768 client pixels,
  // resizable (the canvas scales), desktop full screen when `fullscreen`,
  // titled "Quorel 2 beta", with the icon of resource 100 and the
  // horizontal-resize cursor; text input is switched off. False when SDL
  // video cannot start or the window cannot be created.
  bool CreateMainWindow();

  // Shows the cursor again when `fullscreen`, hides the window, releases the
  // font (its textures first), the device, the window and the cursor.
  // Returns `exit_code`. Safe to call more than once.
  int Release();

  std::unique_ptr<GraphicsDevice> device;
  std::unique_ptr<CDXGFont8> font;
  SDL_Window* window = nullptr;
  int exit_code = 0;
  bool fullscreen = false;

 private:
  void Unlock();
  SDL_Cursor* cursor_ = nullptr;
  InstanceLock lock_;
  bool video_started_ = false;
};

}  // namespace q2
