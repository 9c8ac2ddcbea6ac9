/*
 * Runs the settings screen: a cursor over the rows of four pages, which edit the game settings,
 * assign keys to lanes and measure a judge offset against a beat. Key handles navigation and
 * typing, while Input takes the raw key and button changes that a lane assignment or a calibration
 * waits for. Capturing, typing and a running calibration are modes kept in member flags, and each
 * one holds back normal navigation until it ends. Every change is made on a copy, written to its
 * file and only then taken over, so a failed write leaves the values in memory as they were. Rows,
 * RowCount and RowSetting must agree on the row order, because the cursor is just a row number.
 */
#include "skin/settings_screen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/input_code_names.h"

namespace q2 {

namespace {

// Scan codes in the DirectInput numbering, which Input compares with the raw changes. Key works
// with virtual-key codes instead, so the two sets must not be mixed.
constexpr int kDikDelete = 0xD3;
constexpr int kDikPadEnter = 0x9C;

// True only for a regular file; a directory of that name or a failed stat counts as missing.
bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The settings of the rows after row 0 of each page (the offsets page has
// the calibration row after them).
const std::vector<SettingId>& PageSettings(SettingsScreen::Page page) {
  // The lists are static because the function returns references to them. The empty one serves the
  // keys page, so RowSetting finds no setting on any row there.
  static const std::vector<SettingId> kNone;
  static const std::vector<SettingId> kOffsets = {SettingId::kJudgeOffset,
                                                  SettingId::kVisualOffset};
  static const std::vector<SettingId> kSound = {
      SettingId::kMasterVolume, SettingId::kKeySoundVolume, SettingId::kBackgroundVolume,
      SettingId::kAudioBufferFrames};
  static const std::vector<SettingId> kDisplay = {SettingId::kWindowWidth, SettingId::kWindowHeight,
                                                  SettingId::kFullScreen,  SettingId::kMaxFps,
                                                  SettingId::kVsync,       SettingId::kBga};
  switch (page) {
    case SettingsScreen::Page::kOffsets:
      return kOffsets;
    case SettingsScreen::Page::kSound:
      return kSound;
    case SettingsScreen::Page::kDisplay:
      return kDisplay;
    case SettingsScreen::Page::kKeys:
      break;
  }
  return kNone;
}

// The switch has no default, so a compiler that checks enum switches can point out a new id
// without a label. The return at the end covers values outside the enum.
const char* SettingLabel(SettingId id) {
  switch (id) {
    case SettingId::kJudgeOffset:
      return "Judge offset";
    case SettingId::kVisualOffset:
      return "Visual offset";
    case SettingId::kMasterVolume:
      return "Master volume";
    case SettingId::kKeySoundVolume:
      return "Key sound volume";
    case SettingId::kBackgroundVolume:
      return "Background volume";
    case SettingId::kAudioBufferFrames:
      return "Audio buffer";
    case SettingId::kWindowWidth:
      return "Window width";
    case SettingId::kWindowHeight:
      return "Window height";
    case SettingId::kFullScreen:
      return "Full screen";
    case SettingId::kMaxFps:
      return "Frame rate cap";
    case SettingId::kVsync:
      return "Vsync";
    case SettingId::kBga:
      return "Background animation";
  }
  return "";
}

std::string ShownValue(SettingId id, int value) {
  const SettingInfo& info = GetSettingInfo(id);
  // Switches are settled before the id is looked at, so the cases below deal only with numbers.
  if (info.boolean) return value ? "ON" : "OFF";
  switch (id) {
    case SettingId::kJudgeOffset:
    case SettingId::kVisualOffset: {
      char text[32];
      // The plus flag always prints a sign, as in "+5 ms", "-12 ms" and "+0 ms", which shows that
      // the value is an offset.
      std::snprintf(text, sizeof text, "%+d ms", value);
      return text;
    }
    case SettingId::kMasterVolume:
    case SettingId::kKeySoundVolume:
    case SettingId::kBackgroundVolume:
      return std::to_string(value) + " %";
    case SettingId::kAudioBufferFrames:
      return std::to_string(value) + " frames";
    case SettingId::kMaxFps:
      return value == 0 ? "display rate" : std::to_string(value) + " fps";
    default:
      return std::to_string(value);
  }
}

// The next value of a stepped setting: doubling for powers of two, a list
// of common rates for the frame cap, else `small` or `large` steps.
int SteppedValue(SettingId id, int value, int direction, bool shift) {
  const SettingInfo& info = GetSettingInfo(id);
  // A switch has only two values, so both directions flip it.
  if (info.boolean) return value ? 0 : 1;
  if (info.power_of_two) return direction > 0 ? value * 2 : value / 2;
  if (id == SettingId::kMaxFps) {
    static constexpr int kRates[] = {0, 30, 60, 75, 90, 120, 144, 165, 240, 360, 1000};
    const int* begin = std::begin(kRates);
    const int* end = std::end(kRates);
    // The two searches skip a value that is itself in the list, so a step always moves: 144 goes
    // up to 165 and down to 120. A typed value between two rates goes to its neighbour, 100 to 120
    // or 90. Past either end the result is 1001 or -1, outside the list, and Save hands it to Set
    // to judge.
    if (direction > 0) {
      const int* next = std::upper_bound(begin, end, value);
      return next == end ? 1001 : *next;
    }
    const int* at = std::lower_bound(begin, end, value);
    return at == begin ? -1 : *(at - 1);
  }
  int step = 1;
  if (id == SettingId::kMasterVolume || id == SettingId::kKeySoundVolume ||
      id == SettingId::kBackgroundVolume) {
    step = shift ? 10 : 5;
  } else if (id == SettingId::kWindowWidth || id == SettingId::kWindowHeight) {
    step = shift ? 256 : 32;
  } else if (shift) {
    step = 10;
  }
  return value + direction * step;
}

bool IsControllerCode(int code) {
  return code >= kControllerCodeBase;
}

}  // namespace

SettingsScreen::SettingsScreen(std::string settings_dir, Page first_page)
    : settings_dir_(std::move(settings_dir)), page_(first_page) {
  std::vector<std::string> warnings;
  // A message about an unreadable file takes priority; otherwise only the first warning is shown,
  // as there is a single message line.
  if (!LoadGameSettings(system_xml_path(), &settings_, &warnings)) {
    message_ = system_xml_path() + " is not readable; changes cannot be saved until it is fixed";
  } else if (!warnings.empty()) {
    message_ = warnings.front();
  }
  const std::vector<KeyLayout>& known = KnownKeyLayouts();
  for (const KeyLayout& layout : known) {
    const std::string path = settings_dir_ + "/input/" + layout.file;
    // The first known layout is kept even without a key file, so the list is not empty and
    // layout_index_ 0 is valid. The others appear only if their file exists. layouts_ and
    // assignments_ grow together and share one index, and the stored pointers refer to the
    // elements of the known list.
    if (&layout != &known.front() && !FileExists(path)) continue;
    layouts_.push_back(&layout);
    assignments_.emplace_back();
    assignments_.back().Load(path);
  }
}

const char* SettingsScreen::PageName(Page page) {
  switch (page) {
    case Page::kKeys:
      return "KEYS";
    case Page::kOffsets:
      return "OFFSETS";
    case Page::kSound:
      return "SOUND";
    case Page::kDisplay:
      return "DISPLAY";
  }
  return "";
}

// The index counts the layouts on this screen, not the known ones; the two differ as soon as a
// layout without a file has been left out.
std::string SettingsScreen::key_file_path(int layout) const {
  return settings_dir_ + "/input/" + layouts_[layout]->file;
}

// Must give the number of rows that Rows builds, since the cursor wraps at this count. The sound
// page has 1 + 4 = 5 rows, the offsets page 1 + 2 + 1 = 4 with its calibration row, and a layout
// of 9 lanes has 11.
int SettingsScreen::RowCount() const {
  if (page_ == Page::kKeys) {
    return 2 + static_cast<int>(layouts_[layout_index_]->lanes.size());
  }
  return 1 + static_cast<int>(PageSettings(page_).size()) + (page_ == Page::kOffsets ? 1 : 0);
}

// Settings start at row 1, below the page row. For row 0, the calibration row and every row of the
// keys page it returns false and leaves the id unset, so callers must test the result first.
bool SettingsScreen::RowSetting(int row, SettingId* id) const {
  const std::vector<SettingId>& settings = PageSettings(page_);
  if (row < 1 || row > static_cast<int>(settings.size())) return false;
  *id = settings[row - 1];
  return true;
}

std::vector<SettingsScreen::Row> SettingsScreen::Rows() const {
  std::vector<Row> rows;
  rows.push_back({"Page", std::string("< ") + PageName(page_) + " >"});
  if (page_ == Page::kKeys) {
    const KeyLayout& layout = *layouts_[layout_index_];
    rows.push_back({"Layout", "< " + layout.name + " >  " + layout.file});
    const PlayKeyAssign& keys = assignments_[layout_index_];
    for (size_t i = 0; i < layout.lanes.size(); ++i) {
      const KeyLane& lane = layout.lanes[i];
      std::string value;
      // Lanes begin at row 2, after the page and layout rows, hence the shift between the lane
      // index and the cursor.
      if (capturing_ && cursor_ == static_cast<int>(i) + 2) {
        value = "press a key or button...";
      } else {
        for (int code : keys.Codes(lane.side, lane.lane)) {
          // The first negative code ends a lane's list, an order AssignCode restores after every
          // change.
          if (code < 0) break;
          if (!value.empty()) value += ", ";
          value += InputCodeName(code);
        }
        if (value.empty()) value = "-";
      }
      rows.push_back({"Lane " + lane.label, value});
    }
    return rows;
  }
  const std::vector<SettingId>& settings = PageSettings(page_);
  for (size_t i = 0; i < settings.size(); ++i) {
    const SettingId id = settings[i];
    std::string value = ShownValue(id, settings_.Get(id));
    if (typing_ && cursor_ == static_cast<int>(i) + 1) value = typed_ + "_";
    rows.push_back({SettingLabel(id), value});
  }
  if (page_ == Page::kOffsets) {
    std::string value = "Enter to start";
    if (calibration_.running) {
      value = std::to_string(calibration_.offsets.size()) + " / " +
              std::to_string(kCalibrationPresses) + " presses";
    } else if (calibration_.done) {
      char text[64];
      std::snprintf(text, sizeof text, "mean %+d ms: Enter takes it", calibration_.mean_ms);
      value = text;
    }
    rows.push_back({"Calibration", value});
  }
  return rows;
}

std::string SettingsScreen::Help() const {
  if (cursor_ == 0) return "Left / Right: page.  Up / Down: row.  Esc: back.";
  if (page_ == Page::kKeys) {
    if (cursor_ == 1) return "Left / Right: the layout whose keys are shown.";
    if (capturing_) return "Press the new key or button.  Esc: cancel.  Delete: clear the lane.";
    return "Enter: set this lane's key or button.  Saved to the key file at once.";
  }
  SettingId id;
  if (RowSetting(cursor_, &id)) {
    std::string help = std::string(GetSettingInfo(id).element) + ": " + SettingRangeText(id);
    if (id == SettingId::kAudioBufferFrames) help += "; used from the next start";
    if (typing_) return help + ".  Type the value, Enter: take it, Esc: drop it.";
    return help + (GetSettingInfo(id).boolean ? ".  Left / Right: switch."
                                              : ".  Left / Right: change, Enter: type.");
  }
  // The page row, the keys page and the setting rows have returned by now, which leaves the
  // calibration row.
  if (calibration_.running) return "Press any key or button with the beat.  Esc: stop.";
  return "A steady beat plays: press with it " + std::to_string(kCalibrationPresses) +
         " times; the mean offset is offered as the judge offset.";
}

bool SettingsScreen::Key(int key, bool shift, uint32_t now_ms) {
  if (capturing_) return true;  // the raw input decides (see Input)
  if (typing_) {
    // The virtual-key codes of the digits equal their characters, so the key can be appended as it
    // is. At most six characters are accepted, which keeps the number within the range of int when
    // FinishTyping converts it.
    if (key >= '0' && key <= '9' && typed_.size() < 6) {
      typed_ += static_cast<char>(key);
    } else if ((key == kVkMinus || key == kVkSubtract) && typed_.empty()) {
      typed_.push_back('-');
    } else if (key == kVkBack && !typed_.empty()) {
      typed_.pop_back();
    } else if (key == kVkReturn) {
      FinishTyping();
    } else if (key == kVkEscape) {
      typing_ = false;
      typed_.clear();
    }
    // Every key is consumed while typing, arrows included. The cursor therefore still stands on
    // the setting being edited when FinishTyping looks it up.
    return true;
  }
  // The beat presses are counted in Input, so Key only has to swallow their key messages here and
  // watch for Escape.
  if (calibration_.running) {
    if (key == kVkEscape) {
      calibration_ = Calibration();
      message_ = "Calibration stopped.";
    }
    return true;
  }
  const int rows = RowCount();
  switch (key) {
    case kVkEscape:
      // The first Escape drops a finished measurement; only the next one returns false, which
      // tells the caller that the screen had no use for the key.
      if (calibration_.done) {
        calibration_ = Calibration();
        return true;
      }
      return false;
    case kVkUp:
      // Adding rows - 1 moves up without going negative: with 5 rows, 0 becomes 4 and 3 becomes 2.
      cursor_ = (cursor_ + rows - 1) % rows;
      break;
    case kVkDown:
      cursor_ = (cursor_ + 1) % rows;
      break;
    case kVkLeft:
    case kVkRight:
      Step(key == kVkLeft ? -1 : 1, shift);
      break;
    case kVkReturn:
      Enter(now_ms);
      break;
    case kVkDelete:
      // Delete clears a lane straight from the list, without waiting for a press; -1 stands for
      // "no code".
      if (page_ == Page::kKeys && cursor_ >= 2) AssignCode(cursor_, -1);
      break;
    default:
      break;
  }
  return true;
}

void SettingsScreen::Step(int direction, bool shift) {
  if (cursor_ == 0) {
    // The page count is added first because stepping left from page 0 would otherwise give a
    // remainder of -1, which is not a page.
    page_ = static_cast<Page>((static_cast<int>(page_) + kPageCount + direction) % kPageCount);
    calibration_ = Calibration();
    message_.clear();
    cursor_ = std::min(cursor_, RowCount() - 1);
    return;
  }
  if (page_ == Page::kKeys) {
    if (cursor_ != 1) return;
    const int count = static_cast<int>(layouts_.size());
    layout_index_ = (layout_index_ + count + direction) % count;
    cursor_ = std::min(cursor_, RowCount() - 1);
    return;
  }
  SettingId id;
  if (!RowSetting(cursor_, &id)) return;
  Save(id, SteppedValue(id, settings_.Get(id), direction, shift));
}

void SettingsScreen::Enter(uint32_t now_ms) {
  if (page_ == Page::kKeys) {
    if (cursor_ < 2) return;
    capturing_ = true;
    // The press of Enter that starts the wait also arrives as raw input, before or after this
    // call. If it has not been seen yet, Input must skip it, or Enter itself would be assigned to
    // the lane. If it is already down, nothing is left to skip.
    skip_enter_down_ = !enter_down_;
    message_.clear();
    return;
  }
  SettingId id;
  if (RowSetting(cursor_, &id)) {
    if (GetSettingInfo(id).boolean) {
      Save(id, settings_.Get(id) ? 0 : 1);
    } else {
      typing_ = true;
      // Typing starts from an empty text; the current value is replaced, not edited.
      typed_.clear();
    }
    return;
  }
  if (page_ != Page::kOffsets) return;
  if (calibration_.done) {
    // The mean is copied out before the reset, which would wipe it. The reset also returns the row
    // to its starting state, whether or not the save succeeds.
    const int32_t mean = calibration_.mean_ms;
    calibration_ = Calibration();
    Save(SettingId::kJudgeOffset, mean);
    return;
  }
  calibration_ = Calibration();
  calibration_.running = true;
  calibration_.first_beat_ms = now_ms + kLeadInMs;
  message_.clear();
}

void SettingsScreen::FinishTyping() {
  typing_ = false;
  SettingId id;
  // An empty text or a lone minus means that no number was entered, and the setting stays.
  // std::stoi would throw on either.
  if (!RowSetting(cursor_, &id) || typed_.empty() || typed_ == "-") {
    typed_.clear();
    return;
  }
  const int value = std::stoi(typed_);
  typed_.clear();
  Save(id, value);
}

// The one path by which a setting changes. A value that Set refuses or a file that cannot be
// written only produces a message; settings_ and the save counter move on after both steps have
// succeeded.
void SettingsScreen::Save(SettingId id, int value) {
  GameSettings changed = settings_;
  std::string error;
  if (!changed.Set(id, value, &error)) {
    message_ = error;
    return;
  }
  if (!SaveGameSettings(system_xml_path(), changed, {id}, &error)) {
    message_ = error;
    return;
  }
  settings_ = changed;
  message_.clear();
  ++saved_count_;
}

// Assigns a code to the lane of a row, or clears the lane if the code is negative. All edits go to
// a copy of the assignment, and the lanes they touch are collected in `writes` for a single save.
void SettingsScreen::AssignCode(int lane_row, int code) {
  const KeyLayout& layout = *layouts_[layout_index_];
  const KeyLane& target = layout.lanes[static_cast<size_t>(lane_row - 2)];
  PlayKeyAssign changed = assignments_[layout_index_];
  std::vector<KeyLaneCodes> writes;
  auto codes_of = [&](const KeyLane& lane) -> PlayKeyAssign::LaneCodes& {
    return (lane.side == 1 ? changed.side1_codes : changed.side2_codes)[lane.lane];
  };
  // Compacts a lane's codes so that the first negative one ends the list.
  auto compact = [](PlayKeyAssign::LaneCodes* codes) {
    // The partition is stable, so the remaining codes keep their order: {-1, 44, 30} becomes {44,
    // 30, -1}.
    std::stable_partition(codes->begin(), codes->end(), [](int c) { return c >= 0; });
  };
  PlayKeyAssign::LaneCodes& mine = codes_of(target);
  if (code < 0) {
    mine.fill(-1);
  } else {
    // A code may belong to only one lane of the layout, so it is first taken away from the others.
    // Each lane that loses it joins the writes, otherwise the file would still hold the old
    // assignment.
    for (const KeyLane& lane : layout.lanes) {
      PlayKeyAssign::LaneCodes& other = codes_of(lane);
      if (&other == &mine) continue;
      if (std::find(other.begin(), other.end(), code) == other.end()) continue;
      std::replace(other.begin(), other.end(), code, -1);
      compact(&other);
      writes.push_back({lane.side, lane.lane, other});
    }
    // The new code takes the place of the lane's first code of its kind
    // (keyboard or controller), or the first free slot, or the last slot.
    auto same_kind = std::find_if(mine.begin(), mine.end(), [&](int c) {
      return c >= 0 && IsControllerCode(c) == IsControllerCode(code);
    });
    // A code the lane already has is left in its place. Otherwise a new key replaces the lane's
    // first key, so a lane holding one key and one button keeps its button.
    if (std::find(mine.begin(), mine.end(), code) == mine.end()) {
      if (same_kind != mine.end()) {
        *same_kind = code;
      } else {
        auto free_slot = std::find(mine.begin(), mine.end(), -1);
        *(free_slot != mine.end() ? free_slot : mine.end() - 1) = code;
      }
    }
  }
  compact(&mine);
  writes.push_back({target.side, target.lane, mine});
  std::string error;
  if (!SaveKeyFileLanes(key_file_path(layout_index_), writes, &error)) {
    message_ = error;
    return;
  }
  // Taken over only after the save, so a failed write leaves the old keys both in effect and on
  // display.
  assignments_[layout_index_] = changed;
  message_.clear();
  ++saved_count_;
}

void SettingsScreen::Input(const InputChange& change) {
  if (change.code == kDikReturn || change.code == kDikPadEnter) {
    // Tracked on press and release in every mode, because Enter needs the current state at the
    // moment a wait begins.
    enter_down_ = change.down;
    if (change.down && capturing_ && skip_enter_down_) {
      skip_enter_down_ = false;
      return;  // the Enter that opened the wait
    }
  }
  if (!change.down) return;
  if (capturing_) {
    // The wait ends with the first press, whatever it is and whether or not the save succeeds.
    // Escape leaves the lane unchanged and Delete clears it, so neither can be assigned here.
    capturing_ = false;
    if (change.code == kDikEscape) return;
    AssignCode(cursor_, change.code == kDikDelete ? -1 : change.code);
    return;
  }
  if (calibration_.running) Calibrate(change);
}

void SettingsScreen::Calibrate(const InputChange& change) {
  if (change.code == kDikEscape) return;  // Esc stops through Key
  // The unsigned difference read as signed stays right when the millisecond counter wraps, and is
  // negative before the first beat.
  const int32_t since_first = static_cast<int32_t>(change.ms - calibration_.first_beat_ms);
  const int32_t half = static_cast<int32_t>(kBeatIntervalMs / 2);
  if (since_first < -half) return;  // before the beat has started
  const int32_t interval = static_cast<int32_t>(kBeatIntervalMs);
  // Rounds to the nearest beat; the check above keeps the sum from going negative, so the division
  // rounds down. If the interval were 600 ms, a press 1180 ms after the first beat would give
  // (1180 + 300) / 600 = beat 2 and an offset of -20, which means early.
  const int32_t beat = (since_first + half) / interval;
  calibration_.offsets.push_back(since_first - beat * interval);
  if (static_cast<int>(calibration_.offsets.size()) < kCalibrationPresses) return;
  double sum = 0;
  for (int32_t offset : calibration_.offsets) sum += offset;
  calibration_.mean_ms =
      static_cast<int32_t>(std::lround(sum / static_cast<double>(calibration_.offsets.size())));
  calibration_.running = false;
  calibration_.done = true;
}

// Returns the beats from from_ms up to but not including to_ms. Calls whose ranges join end to end
// therefore report each beat once.
std::vector<uint32_t> SettingsScreen::BeatsBetween(uint32_t from_ms, uint32_t to_ms) const {
  std::vector<uint32_t> beats;
  if (!calibration_.running) return beats;
  const int32_t since = static_cast<int32_t>(from_ms - calibration_.first_beat_ms);
  // Rounds up to the first beat not before from_ms. With an interval of 600 ms, 600 gives beat 1
  // and 601 gives beat 2; a start before the first beat begins at beat 0.
  int32_t k = since <= 0 ? 0
                         : (since + static_cast<int32_t>(kBeatIntervalMs) - 1) /
                               static_cast<int32_t>(kBeatIntervalMs);
  for (;; ++k) {
    const uint32_t beat = calibration_.first_beat_ms + static_cast<uint32_t>(k) * kBeatIntervalMs;
    if (static_cast<int32_t>(beat - to_ms) >= 0) break;
    beats.push_back(beat);
  }
  return beats;
}

bool SettingsScreen::BeatFlash(uint32_t now_ms) const {
  if (!calibration_.running) return false;
  const int32_t since = static_cast<int32_t>(now_ms - calibration_.first_beat_ms);
  // The sign is tested first, because a negative time turned unsigned would become a huge number
  // and could flash during the lead-in.
  return since >= 0 && static_cast<uint32_t>(since) % kBeatIntervalMs < kFlashMs;
}

}  // namespace q2
