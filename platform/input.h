// Keyboard and game controllers as one integer input-code space (see
// platform/input_codes.h), read by polling.
//
// SDL events can only be pumped on the main thread and SDL stamps an event
// when it is pumped, so the work is split in two sides:
// - Producer (main thread): the main loop hands every SDL event to
//   OnSdlEvent. Each change of a code (a key, a button, an axis direction
//   crossing its neutral value) is stamped with TimeGetTime() at that moment
//   and pushed into a single-producer single-consumer queue. Calibrate and
//   InjectChange also belong to this side.
// - Consumer (the play input thread; the main thread when no play runs):
//   Poll and NextChange take the changes out in order and keep the per-code
//   states that IsActive reads.
// Neither side blocks the other. Init, CreateDevices and Release run on the
// main thread with no consumer running.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/input_codes.h"
#include "platform/spsc_queue.h"

namespace q2 {

// One change of one input code. `ms` is the TimeGetTime() value at which the
// main thread saw the change.
struct InputChange {
  uint32_t ms = 0;
  int code = 0;
  bool down = false;
};

class CDirectInput {
 public:
  // Changes that fit between two polls; past that the consumer re-reads the
  // states instead (the stamps of the lost changes are gone, the states are
  // right).
  static constexpr size_t kQueueCapacity = 4096;
  // A turntable that stands still this long is released (ms).
  static constexpr uint32_t kTurntableStopMs = 80;

  CDirectInput();
  virtual ~CDirectInput();
  CDirectInput(const CDirectInput&) = delete;
  CDirectInput& operator=(const CDirectInput&) = delete;

  // Clears every state and change. True.
  bool Init();
  // Starts SDL's joystick subsystem (background events allowed, so
  // controllers keep working while the window is not focused) and opens up
  // to four controllers in device order; controllers plugged in later take
  // a free slot. The keyboard needs nothing. False when the joystick
  // subsystem cannot start (the keyboard still works).
  bool CreateDevices();
  // Closes the controllers and the joystick subsystem; every code goes up.
  void Release();

  // --- Producer side (main thread) ---

  // Every SDL event of the main loop, before or after the game's own
  // handling; events of no interest are ignored.
  void OnSdlEvent(const SDL_Event& event);
  // Takes each present controller's current axis values as its neutral
  // position ("DefAxis").
  void Calibrate();
  // The turntables' timed part: a turntable that has not moved for
  // kTurntableStopMs is released, and the press that follows a turn the
  // other way is made here, stamped at the turn (so the consumer has seen
  // the release first). Called at every pass of the main loop with the
  // TimeGetTime() value of the pass.
  void UpdateTurntables(uint32_t now_ms);
  // A change as if it came from a device, with its own stamp (tests, tools,
  // scripted play). Ignored when the code already has that state or is not
  // a valid code.
  void InjectChange(const InputChange& change);

  // --- Consumer side ---

  // Applies the queued changes in order, but stops before a change of a
  // code that already changed in this Poll, so that a press and release
  // between two polls are both seen, each by its own Poll.
  void Poll();
  // Takes the oldest queued change and applies it; false when there is
  // none. Lets the play engine judge every change at its own stamp.
  bool NextChange(InputChange* out);
  // Drops every queued change and takes the producer's current states.
  void DiscardPendingChanges();
  // The state of `code` after the last Poll / NextChange; false for codes
  // that are never active.
  bool IsActive(int code) const;

  // Controllers open now (main thread).
  int controller_count() const;

 private:
  struct Controller {
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID id = -1;
    std::array<int, kControllerAxes> axis{};     // -10000..10000
    std::array<int, kControllerAxes> neutral{};  // recorded by Calibrate
    // Turntable (first axis): the direction it turns (-1, 0, 1), when it
    // last moved, and a press waiting after a turn the other way.
    int turn_direction = 0;
    uint32_t last_turn_ms = 0;
    bool repress_pending = false;
    uint32_t repress_ms = 0;
  };

  // Producer side.
  void SetCode(int code, bool down, uint32_t ms);
  void UpdateAxisCodes(int slot, uint32_t ms);
  void TurntableMoved(int slot, int old_value, int new_value, uint32_t ms);
  void OpenController(int device_index);
  void CloseController(int slot, uint32_t ms);
  int SlotOf(SDL_JoystickID id) const;
  void ApplyChange(const InputChange& change);
  void TakeProducerStates();

  SpscQueue<InputChange, kQueueCapacity> queue_;
  // Set by the producer when a change did not fit into the queue.
  std::atomic<bool> overflowed_{false};
  // Producer's view of every code (written by the producer only; read by
  // the consumer when it has to re-read the states).
  std::array<std::atomic<bool>, kInputCodeCount> producer_states_;
  // Consumer's view, read by IsActive.
  std::array<std::atomic<bool>, kInputCodeCount> states_;
  // Codes changed in the current Poll (consumer only).
  std::array<bool, kInputCodeCount> touched_{};

  std::array<Controller, kMaxControllers> controllers_{};
  bool joysticks_started_ = false;
};

}  // namespace q2
