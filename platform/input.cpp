/*
 * Turns SDL keyboard and joystick events into on/off changes of numbered input codes and hands
 * them to a reader through a queue. OnSdlEvent, UpdateTurntables and InjectChange feed SetCode,
 * which records the newest state in producer_states_ and queues each real change while there is
 * room. Poll or NextChange takes changes out and applies them to states_, which IsActive reads.
 * When the queue overflows, the reader drops its contents and copies producer_states_ instead, so
 * states end up right although single changes are lost. UpdateTurntables has to be called
 * regularly, because a turntable that stops sends no event.
 */
#include "platform/input.h"

#include "platform/clock.h"
#include "platform/trace.h"

namespace q2 {
namespace {

// SDL axis values (-32768..32767) on the -10000..10000 range of the input
// codes.
int ScaleAxis(int value) {
  return value >= 0 ? value * 10000 / 32767 : value * 10000 / 32768;
}

// Codes that can ever be active: 260..269 never are.
bool IsCode(int code) {
  return (code >= 0 && code < kKeyboardCodeCount) ||
         (code >= kTurntableCodeBase && code < kTurntableCodeBase + kMaxControllers) ||
         (code >= kControllerCodeBase && code < kInputCodeCount);
}

// The step of a turntable axis from `from` to `to` (-10000..10000), taking
// a jump of more than half the range as the axis wrapping around.
int TurntableStep(int from, int to) {
  // Moving from 9990 to -9990 gives -19980, which becomes 21: a small step forwards across the
  // end, not a long way back. The 20001 is the number of values from -10000 to 10000.
  int step = to - from;
  if (step > 10000) step -= 20001;
  if (step < -10000) step += 20001;
  return step;
}

}  // namespace

CDirectInput::CDirectInput() {
  for (auto& state : producer_states_) state.store(false, std::memory_order_relaxed);
  for (auto& state : states_) state.store(false, std::memory_order_relaxed);
}

CDirectInput::~CDirectInput() {
  Release();
}

// Empties the queue and resets both the producer's and the reader's states, so no change from
// before survives. Open controllers stay open, with 0 as their neutral position again.
bool CDirectInput::Init() {
  InputChange dropped;
  while (queue_.TryPop(&dropped)) {
  }
  overflowed_.store(false, std::memory_order_relaxed);
  for (auto& state : producer_states_) state.store(false, std::memory_order_relaxed);
  for (auto& state : states_) state.store(false, std::memory_order_relaxed);
  touched_.fill(false);
  for (Controller& controller : controllers_) controller.neutral.fill(0);
  return true;
}

bool CDirectInput::CreateDevices() {
  if (!joysticks_started_) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
      DebugTrace("CDirectInput: no joystick support: %s\n", SDL_GetError());
      return false;
    }
    joysticks_started_ = true;
  }
  const int count = SDL_NumJoysticks();
  // A second call, or an SDL_JOYDEVICEADDED event for a stick opened here, opens nothing twice:
  // OpenController skips an instance id that already has a slot.
  for (int index = 0; index < count; ++index) OpenController(index);
  return true;
}

void CDirectInput::Release() {
  if (joysticks_started_ && SDL_WasInit(SDL_INIT_JOYSTICK) == 0) {
    // SDL was shut down first and has closed the joysticks itself.
    for (Controller& controller : controllers_) controller = Controller{};
    joysticks_started_ = false;
  }
  const uint32_t now = TimeGetTime();
  for (int slot = 0; slot < kMaxControllers; ++slot) CloseController(slot, now);
  if (joysticks_started_) {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    joysticks_started_ = false;
  }
  Init();
}

int CDirectInput::controller_count() const {
  int count = 0;
  for (const Controller& controller : controllers_) count += controller.joystick ? 1 : 0;
  return count;
}

int CDirectInput::SlotOf(SDL_JoystickID id) const {
  for (int slot = 0; slot < kMaxControllers; ++slot) {
    if (controllers_[slot].joystick && controllers_[slot].id == id) return slot;
  }
  return -1;
}

void CDirectInput::OpenController(int device_index) {
  if (!joysticks_started_) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  if (id < 0 || SlotOf(id) >= 0) return;
  int slot = 0;
  while (slot < kMaxControllers && controllers_[slot].joystick) ++slot;
  if (slot == kMaxControllers) return;
  SDL_Joystick* joystick = SDL_JoystickOpen(device_index);
  if (!joystick) return;
  Controller& controller = controllers_[slot];
  controller.joystick = joystick;
  controller.id = id;
  const int axes = SDL_JoystickNumAxes(joystick);
  for (int axis = 0; axis < kControllerAxes; ++axis) {
    controller.axis[axis] = axis < axes ? ScaleAxis(SDL_JoystickGetAxis(joystick, axis)) : 0;
  }
  DebugTrace("CDirectInput: controller %d: %s\n", slot, SDL_JoystickName(joystick));
  // SDL reports an axis only when it moves, so a stick already held off neutral needs its codes
  // set from the values just read.
  UpdateAxisCodes(slot, TimeGetTime());
}

void CDirectInput::CloseController(int slot, uint32_t ms) {
  Controller& controller = controllers_[slot];
  if (!controller.joystick) return;
  for (int s = 0; s < kCodesPerController; ++s) {
    // Everything held on this controller is released first, as no further events will come from it
    // and the codes would stay down.
    SetCode(kControllerCodeBase + kCodesPerController * slot + s, false, ms);
  }
  SetCode(TurntableCode(slot), false, ms);
  SDL_JoystickClose(controller.joystick);
  controller.joystick = nullptr;
  controller.id = -1;
  controller.axis.fill(0);
  controller.turn_direction = 0;
  controller.repress_pending = false;
}

void CDirectInput::Calibrate() {
  const uint32_t now = TimeGetTime();
  for (int slot = 0; slot < kMaxControllers; ++slot) {
    Controller& controller = controllers_[slot];
    if (!controller.joystick) continue;
    const int axes = SDL_JoystickNumAxes(controller.joystick);
    for (int axis = 0; axis < kControllerAxes; ++axis) {
      controller.axis[axis] =
          axis < axes ? ScaleAxis(SDL_JoystickGetAxis(controller.joystick, axis)) : 0;
      // The position at this moment becomes neutral, so the update below finds a deviation of 0
      // and releases the direction codes.
      controller.neutral[axis] = controller.axis[axis];
    }
    UpdateAxisCodes(slot, now);
  }
}

void CDirectInput::UpdateAxisCodes(int slot, uint32_t ms) {
  const Controller& controller = controllers_[slot];
  for (int axis = 0; axis < kControllerAxes; ++axis) {
    // No dead zone: any deviation from the neutral value is a direction.
    const int deviation = controller.axis[axis] - controller.neutral[axis];
    // Both directions are set every time, so crossing neutral releases one and presses the other.
    // With neutral 120, a value of 121 presses the positive code and 120 releases both.
    SetCode(ControllerAxisCode(slot, axis, true), deviation > 0, ms);
    SetCode(ControllerAxisCode(slot, axis, false), deviation < 0, ms);
  }
}

void CDirectInput::TurntableMoved(int slot, int old_value, int new_value, uint32_t ms) {
  Controller& controller = controllers_[slot];
  const int step = TurntableStep(old_value, new_value);
  if (step == 0) return;
  const int direction = step > 0 ? 1 : -1;
  controller.last_turn_ms = ms;
  if (direction == controller.turn_direction) return;
  const int code = TurntableCode(slot);
  if (controller.turn_direction != 0 || controller.repress_pending) {
    // A turn the other way: released now, pressed again at the next update.
    SetCode(code, false, ms);
    controller.repress_pending = true;
    controller.repress_ms = ms;
  } else {
    SetCode(code, true, ms);
  }
  controller.turn_direction = direction;
}

void CDirectInput::UpdateTurntables(uint32_t now_ms) {
  for (int slot = 0; slot < kMaxControllers; ++slot) {
    Controller& controller = controllers_[slot];
    if (!controller.joystick || controller.turn_direction == 0) continue;
    const int code = TurntableCode(slot);
    // The unsigned difference is read as signed, so it survives the millisecond counter wrapping,
    // and a turn stamped just after now_ms gives a small negative value rather than a huge one.
    if (static_cast<int32_t>(now_ms - controller.last_turn_ms) >=
        static_cast<int32_t>(kTurntableStopMs)) {
      SetCode(code, false, now_ms);
      controller.turn_direction = 0;
      controller.repress_pending = false;
      continue;
    }
    if (controller.repress_pending && now_ms != controller.repress_ms) {
      // The press carries the time of the turn that caused it, not of this later update.
      SetCode(code, true, controller.repress_ms);
      controller.repress_pending = false;
    }
  }
}

void CDirectInput::SetCode(int code, bool down, uint32_t ms) {
  if (!IsCode(code)) return;
  if (producer_states_[code].load(std::memory_order_relaxed) == down) return;
  // Stored before the push, so when the push fails the state is already here for the reader to
  // copy; the flag tells it to do so.
  producer_states_[code].store(down, std::memory_order_release);
  if (!queue_.TryPush(InputChange{ms, code, down})) {
    overflowed_.store(true, std::memory_order_release);
  }
}

void CDirectInput::InjectChange(const InputChange& change) {
  SetCode(change.code, change.down, change.ms);
}

void CDirectInput::OnSdlEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event.key.repeat) return;
      const int dik = ScancodeToDik(event.key.keysym.scancode);
      if (dik >= 0) SetCode(dik, event.type == SDL_KEYDOWN, TimeGetTime());
      return;
    }
    case SDL_JOYAXISMOTION: {
      const int slot = SlotOf(event.jaxis.which);
      if (slot < 0 || event.jaxis.axis >= kControllerAxes) return;
      const uint32_t now = TimeGetTime();
      const int old_value = controllers_[slot].axis[event.jaxis.axis];
      controllers_[slot].axis[event.jaxis.axis] = ScaleAxis(event.jaxis.value);
      if (event.jaxis.axis == 0) {
        TurntableMoved(slot, old_value, controllers_[slot].axis[0], now);
      }
      UpdateAxisCodes(slot, now);
      return;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      const int slot = SlotOf(event.jbutton.which);
      if (slot < 0) return;
      SetCode(ControllerButtonCode(slot, event.jbutton.button), event.type == SDL_JOYBUTTONDOWN,
              TimeGetTime());
      return;
    }
    case SDL_JOYDEVICEADDED:
      // SDL passes a device index for an added joystick but an instance id for a removed one,
      // hence SlotOf only below.
      OpenController(event.jdevice.which);
      return;
    case SDL_JOYDEVICEREMOVED: {
      const int slot = SlotOf(event.jdevice.which);
      if (slot >= 0) CloseController(slot, TimeGetTime());
      return;
    }
    default:
      return;
  }
}

void CDirectInput::ApplyChange(const InputChange& change) {
  states_[change.code].store(change.down, std::memory_order_relaxed);
}

void CDirectInput::TakeProducerStates() {
  InputChange dropped;
  // Emptied before the copy: with the order reversed, a change pushed between the two steps would
  // be thrown away and its state missed.
  while (queue_.TryPop(&dropped)) {
  }
  // Changes pushed after this point are still in the queue and re-apply
  // the same states later, so nothing is lost.
  for (int code = 0; code < kInputCodeCount; ++code) {
    states_[code].store(producer_states_[code].load(std::memory_order_acquire),
                        std::memory_order_relaxed);
  }
}

void CDirectInput::DiscardPendingChanges() {
  overflowed_.store(false, std::memory_order_relaxed);
  TakeProducerStates();
}

void CDirectInput::Poll() {
  // The exchange clears the flag before the states are copied, so an overflow during the copy sets
  // it again for the next call.
  if (overflowed_.exchange(false, std::memory_order_acq_rel)) {
    TakeProducerStates();
    return;
  }
  int touched_codes[kInputCodeCount];
  int touched_count = 0;
  while (const InputChange* change = queue_.Front()) {
    // A second change of the same code waits for the next call, with all behind it. If a key goes
    // down and up between two calls, the first shows it down and the second up, so a short tap is
    // not missed.
    if (touched_[change->code]) break;
    touched_[change->code] = true;
    touched_codes[touched_count++] = change->code;
    ApplyChange(*change);
    queue_.Pop();
  }
  for (int i = 0; i < touched_count; ++i) touched_[touched_codes[i]] = false;
}

bool CDirectInput::NextChange(InputChange* out) {
  // After an overflow the dropped changes are not handed out; they show only in IsActive.
  if (overflowed_.exchange(false, std::memory_order_acq_rel)) TakeProducerStates();
  if (!queue_.TryPop(out)) return false;
  ApplyChange(*out);
  return true;
}

bool CDirectInput::IsActive(int code) const {
  return IsCode(code) && states_[code].load(std::memory_order_relaxed);
}

}  // namespace q2
