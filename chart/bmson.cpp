/*
 * Turns bmson JSON into the player's own chart model in two stages. ParseBmson copies the fields
 * it can use into a BmsonDocument, dropping unusable values one by one. From that document
 * BmsonToInfo fills a library record, and BuildBmsonChart fills a playable chart and lists the
 * sounds to load. Both go through SetDisplayFields, InitialBpm, RankFactor and BmsonLane, so
 * record and chart agree on those values. BuildBmsonChart depends on its order: notes get
 * temporary ids, tempo and stops are built, and only then can the stretches of sound be timed and
 * the ids replaced.
 */
#include "chart/bmson.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>
#include <unordered_map>

#include "chart/bms_info_data.h"
#include "chart/bms_judge_range.h"
#include "chart/bms_load_sounds.h"
#include "chart/bms_object_builder.h"
#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "platform/graphics.h"

namespace q2 {
namespace {

using Json = nlohmann::json;

constexpr int kMaxDepth = 32;
// Up to this size a double holds every whole number exactly, so whole positions lose nothing and a
// float id converts to int64_t without overflow.
constexpr double kMaxPulse = 9007199254740992.0;  // 2^53

std::string TextOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::string();
  return it->get<std::string>();
}

// A number member; false when absent or not a finite number.
bool NumberOf(const Json& object, const char* key, double* value) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return false;
  const double v = it->get<double>();
  if (!std::isfinite(v)) return false;
  *value = v;
  return true;
}

// Accepts a whole number however it is written: 12 and 12.0 both give 12, while 12.5 fails. On
// failure *value is left as it was.
bool IntegerOf(const Json& object, const char* key, int64_t* value) {
  const auto it = object.find(key);
  if (it == object.end()) return false;
  if (it->is_number_integer()) {
    if (it->is_number_unsigned()) {
      const uint64_t u = it->get<uint64_t>();
      if (u > static_cast<uint64_t>(INT64_MAX)) return false;
      *value = static_cast<int64_t>(u);
    } else {
      *value = it->get<int64_t>();
    }
    return true;
  }
  if (it->is_number_float()) {
    const double v = it->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > kMaxPulse || v != std::floor(v)) return false;
    *value = static_cast<int64_t>(v);
    return true;
  }
  return false;
}

bool PulseOf(const Json& object, const char* key, double* y) {
  double v = 0;
  if (!NumberOf(object, key, &v) || v < 0 || v > kMaxPulse) return false;
  *y = v;
  return true;
}

const Json* ArrayOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return nullptr;
  return &*it;
}

void ReadValueEvents(const Json& root, const char* key, const char* value_key,
                     std::vector<BmsonValueEvent>* out) {
  const Json* events = ArrayOf(root, key);
  if (!events) return;
  for (const Json& e : *events) {
    if (!e.is_object()) continue;
    BmsonValueEvent event;
    if (!PulseOf(e, "y", &event.y) || !NumberOf(e, value_key, &event.value)) continue;
    out->push_back(event);
  }
}

void ReadBgaEvents(const Json& bga, const char* key, std::vector<BmsonBgaEvent>* out) {
  const Json* events = ArrayOf(bga, key);
  if (!events) return;
  for (const Json& e : *events) {
    if (!e.is_object()) continue;
    BmsonBgaEvent event;
    if (!PulseOf(e, "y", &event.y) || !IntegerOf(e, "id", &event.id)) continue;
    out->push_back(event);
  }
}

// Only `text` is upper-cased, so `word` must already be in capitals to match.
bool ContainsNoCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (size_t at = 0; at + word.size() <= text.size(); ++at) {
    size_t k = 0;
    while (k < word.size() && std::toupper(static_cast<unsigned char>(text[at + k])) ==
                                  static_cast<unsigned char>(word[k]))
      ++k;
    if (k == word.size()) return true;
  }
  return false;
}

int DifficultyOfChartName(std::string_view name) {
  // Table order decides when a name holds several of the words: "Another Hyper" gives 3, because
  // HYPER is tried before ANOTHER.
  static constexpr std::pair<const char*, int> kNames[] = {
      {"BEGINNER", 1}, {"NORMAL", 2}, {"HYPER", 3}, {"ANOTHER", 4}, {"INSANE", 5}};
  for (const auto& [word, difficulty] : kNames) {
    if (ContainsNoCase(name, word)) return difficulty;
  }
  return 2;
}

double InitialBpm(const BmsonDocument& d) {
  return d.init_bpm > 0 ? d.init_bpm : 130.0;
}

double RankFactor(const BmsonDocument& d) {
  return d.judge_rank > 0 ? ClampRankFactor(d.judge_rank * 0.01) : 1.0;
}

double GaugeTotal(const BmsonDocument& d) {
  return d.total > 0 ? 3.0 * d.total * 0.01 : 3.0;
}

// The header fields both the library record and the loaded chart hold.
void SetDisplayFields(const BmsonDocument& d, BMSInfoData* info) {
  info->title = d.title;
  info->subtitle = d.subtitle;
  info->genre = d.genre;
  info->artist = d.artist;
  std::string* slots[] = {&info->subartist1, &info->subartist2, &info->subartist3};
  // At most three subartists fit. Further ones are dropped, and slots beyond the end of the list
  // keep what they held.
  for (size_t i = 0; i < 3 && i < d.subartists.size(); ++i) *slots[i] = d.subartists[i];
  info->playlevel_text = std::to_string(d.level);
  info->difficulty = DifficultyOfChartName(d.chart_name);
  // A texture already held for another file goes (as with a chart text's
  // image lines).
  auto image = [](std::string* name, std::unique_ptr<Texture>* texture, const std::string& file) {
    if (*name != file) texture->reset();
    *name = file;
  };
  image(&info->stagefile_filename, &info->stagefile_texture, d.eyecatch_image);
  image(&info->banner_filename, &info->banner_texture, d.banner_image);
  image(&info->backbmp_filename, &info->backbmp_texture, d.back_image);
}

}  // namespace

bool LooksLikeBmson(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  for (char c : bytes) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == '{';
  }
  return false;
}

bool ParseBmson(std::string_view bytes, BmsonDocument* document, std::string* error) {
  *document = BmsonDocument();
  bool too_deep = false;
  // The parser calls this at each step. The first object or array opened too deep sets the flag,
  // and from then on every value is discarded, so the tree stops growing.
  const Json::parser_callback_t limit = [&too_deep](int depth, Json::parse_event_t event, Json&) {
    if (depth > kMaxDepth &&
        (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)) {
      too_deep = true;
      return false;
    }
    return !too_deep;
  };
  Json root;
  try {
    root = Json::parse(bytes.begin(), bytes.end(), limit, /*allow_exceptions=*/true,
                       /*ignore_comments=*/false);
  } catch (const Json::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  // Tested before the object check, since a parse with discarded parts may no longer have an
  // object at the top and would then report the wrong reason.
  if (too_deep) {
    if (error) *error = "nested deeper than 32 levels";
    return false;
  }
  if (!root.is_object()) {
    if (error) *error = "the document is not a JSON object";
    return false;
  }

  // The document is still in its default state up to here, so a failed parse leaves an empty one,
  // not a half-filled one.
  BmsonDocument& d = *document;
  const auto info_it = root.find("info");
  if (info_it != root.end() && info_it->is_object()) {
    const Json& info = *info_it;
    d.title = TextOf(info, "title");
    d.subtitle = TextOf(info, "subtitle");
    d.artist = TextOf(info, "artist");
    d.genre = TextOf(info, "genre");
    d.chart_name = TextOf(info, "chart_name");
    d.mode_hint = TextOf(info, "mode_hint");
    d.back_image = TextOf(info, "back_image");
    d.eyecatch_image = TextOf(info, "eyecatch_image");
    d.banner_image = TextOf(info, "banner_image");
    d.preview_music = TextOf(info, "preview_music");
    if (const Json* subartists = ArrayOf(info, "subartists")) {
      for (const Json& s : *subartists) {
        if (s.is_string()) d.subartists.push_back(s.get<std::string>());
      }
    }
    double level = 0;
    // The bound keeps the cast in range. The cast cuts the fraction toward zero, so 11.9 becomes
    // 11.
    if (NumberOf(info, "level", &level) && std::fabs(level) < 1e9) {
      d.level = static_cast<int64_t>(level);
    }
    // NumberOf writes only on success, so a missing or bad member leaves the default from
    // BmsonDocument. Zero and negative values do get through; InitialBpm, RankFactor and
    // GaugeTotal replace them later.
    NumberOf(info, "init_bpm", &d.init_bpm);
    NumberOf(info, "judge_rank", &d.judge_rank);
    NumberOf(info, "total", &d.total);
    double resolution = 0;
    if (NumberOf(info, "resolution", &resolution) && resolution >= 1 && resolution <= kMaxPulse) {
      d.resolution = resolution;
    }
  }
  if (const Json* lines = ArrayOf(root, "lines")) {
    for (const Json& line : *lines) {
      double y = 0;
      if (line.is_object() && PulseOf(line, "y", &y)) d.lines.push_back(y);
    }
  }
  ReadValueEvents(root, "bpm_events", "bpm", &d.bpm_events);
  ReadValueEvents(root, "stop_events", "duration", &d.stop_events);
  if (const Json* channels = ArrayOf(root, "sound_channels")) {
    for (const Json& ch : *channels) {
      if (!ch.is_object()) continue;
      BmsonChannel channel;
      channel.name = TextOf(ch, "name");
      if (const Json* notes = ArrayOf(ch, "notes")) {
        for (const Json& n : *notes) {
          if (!n.is_object()) continue;
          BmsonNote note;
          // A note without a usable position is skipped whole, while a bad x or l merely leaves 0,
          // which makes it a background sound or a short note.
          if (!PulseOf(n, "y", &note.y)) continue;
          int64_t x = 0;
          if (IntegerOf(n, "x", &x)) note.x = x;
          double l = 0;
          if (PulseOf(n, "l", &l)) note.l = l;
          const auto c = n.find("c");
          note.c = c != n.end() && c->is_boolean() && c->get<bool>();
          channel.notes.push_back(note);
        }
      }
      d.sound_channels.push_back(std::move(channel));
    }
  }
  const auto bga_it = root.find("bga");
  if (bga_it != root.end() && bga_it->is_object()) {
    const Json& bga = *bga_it;
    if (const Json* header = ArrayOf(bga, "bga_header")) {
      for (const Json& h : *header) {
        if (!h.is_object()) continue;
        BmsonBgaHeader entry;
        if (!IntegerOf(h, "id", &entry.id)) continue;
        entry.name = TextOf(h, "name");
        d.bga_header.push_back(std::move(entry));
      }
    }
    ReadBgaEvents(bga, "bga_events", &d.bga_events);
    ReadBgaEvents(bga, "layer_events", &d.layer_events);
    ReadBgaEvents(bga, "poor_events", &d.poor_events);
  }
  return true;
}

bool BmsonLane(std::string_view mode_hint, int64_t x, int* side, int* lane) {
  if (mode_hint == "popn-9k" || mode_hint == "popn-5k") {
    const int64_t first = mode_hint == "popn-9k" ? 1 : 3;  // the button of x = 1
    const int64_t count = mode_hint == "popn-9k" ? 9 : 5;
    if (x < 1 || x > count) return false;
    // The table is indexed from 0. For popn-5k, x = 1 gives 1 - 1 + 3 - 1 = 2, the third button,
    // and x = 5 gives 6, the seventh.
    const ButtonLane& button = kNineButtonLanes[static_cast<size_t>(x - 1 + first - 1)];
    *side = button.side;
    *lane = button.lane;
    return true;
  }
  int64_t keys = 7;
  bool double_play = false;
  if (mode_hint == "beat-5k") {
    keys = 5;
  } else if (mode_hint == "beat-10k") {
    keys = 5;
    double_play = true;
  } else if (mode_hint == "beat-14k") {
    double_play = true;
  }
  if (x < 1 || x > (double_play ? 16 : 8)) return false;
  // Folds side 2 onto the numbering of side 1: x = 13 gives 12 % 8 + 1 = 5, and x = 16 gives 8.
  const int64_t key = (x - 1) % 8 + 1;  // 1..7 keys, 8 the scratch
  // With five keys, x = 6 and 7 fail here while x = 8 still passes, so the scratch has the same
  // number in every beat mode.
  if (key != 8 && key > keys) return false;
  // Indexed by key; entry 0 is a filler, since key starts at 1. Keys 6 and 7 go to lanes 8 and 9
  // because lane 6 belongs to the scratch.
  static constexpr int kLaneOfKey[] = {0, 1, 2, 3, 4, 5, 8, 9, 6};
  *side = x > 8 ? 2 : 1;
  *lane = kLaneOfKey[key];
  return true;
}

const char* BmsonLayoutName(std::string_view mode_hint) {
  static constexpr std::pair<std::string_view, const char*> kLayouts[] = {
      {"beat-5k", "5k"},   {"beat-7k", "7k"}, {"beat-10k", "10k"},
      {"beat-14k", "14k"}, {"popn-5k", "9b"}, {"popn-9k", "9b"}};
  for (const auto& [hint, layout] : kLayouts) {
    if (mode_hint == hint) return layout;
  }
  return "";
}

void BmsonToInfo(const BmsonDocument& d, BMSInfoData* info) {
  SetDisplayFields(d, info);
  info->playlevel = d.level < 0 ? 0 : static_cast<int>(std::min<int64_t>(d.level, 999999));
  info->lanetype = d.mode_hint;
  info->demo_filename = d.preview_music;
  info->bpm_default = InitialBpm(d);
  info->rank = RankFactor(d);
  // The range fields are written only when some positive tempo differs from the initial one. A
  // chart that merely repeats its tempo leaves them as they were.
  bool changes = false;
  for (const BmsonValueEvent& e : d.bpm_events)
    changes |= e.value > 0 && e.value != info->bpm_default;
  if (changes) {
    info->bpm_min = info->bpm_max = info->bpm_default;
    for (const BmsonValueEvent& e : d.bpm_events) {
      if (e.value <= 0) continue;
      info->bpm_min = std::min(info->bpm_min, e.value);
      info->bpm_max = std::max(info->bpm_max, e.value);
    }
  }
  ChartLaneUse use;
  for (const BmsonChannel& channel : d.sound_channels) {
    for (const BmsonNote& note : channel.notes) {
      int side = 0, lane = 0;
      // A note without a lane will be a background sound, so it marks nothing and cannot set the
      // long-note flag, whatever its length.
      if (!BmsonLane(d.mode_hint, note.x, &side, &lane)) continue;
      use.Mark(side, lane);
      if (note.l > 0) info->use_longnote = true;
    }
  }
  // The layout the mode hint names, else as the full load finds it from the
  // same lanes.
  if (!ParseGameLayout(BmsonLayoutName(d.mode_hint), &info->layout)) {
    info->layout = DetectGameLayout(use, false);
  }
}

void BuildBmsonChart(const BmsonDocument& d, BMSPlayData* data,
                     std::vector<ChartSoundRequest>* sounds) {
  SetDisplayFields(d, &data->info);
  data->initial_bpm = InitialBpm(d);
  data->initial_rank = RankFactor(d);
  data->total = GaugeTotal(d);
  data->poorbga = 0;
  const double ticks_per_pulse = kTicksPerMeasure / 4.0 / d.resolution;
  auto tick = [ticks_per_pulse](double y) { return y * ticks_per_pulse; };

  // Measure lengths from the bar lines (measure 0 starts at 0).
  data->measure_length.fill(1.0);
  data->measure_start.fill(0.0);
  // Adding 0 guarantees a first bar, and removing duplicates after the sort keeps a repeated line
  // from making a measure of length zero.
  std::vector<double> bars = d.lines;
  bars.push_back(0);
  std::sort(bars.begin(), bars.end());
  bars.erase(std::unique(bars.begin(), bars.end()), bars.end());
  // At resolution 240, bars at 0, 960 and 1680 give lengths 1.0 and 0.75. The last bar opens a
  // measure with no known end, so that one and those after it keep 1.0.
  for (size_t m = 0; m + 1 < bars.size() && m < static_cast<size_t>(kMeasureCount); ++m) {
    data->measure_length[m] = (bars[m + 1] - bars[m]) / (4.0 * d.resolution);
  }

  BMSParseTables tables;
  tables.lnobj = 0;
  // Ids run from 1, so the tempo and stop tables get one extra entry and index 0 belongs to no
  // event.
  tables.ex_bpm.assign(d.bpm_events.size() + 1, 130.0);
  tables.stop_value.assign(d.stop_events.size() + 1, 0.0);
  tables.ex_rank.assign(1, 1.0);

  BMSChannelRecords records;
  for (size_t i = 0; i < d.bpm_events.size(); ++i) {
    const int id = static_cast<int>(i + 1);
    tables.ex_bpm[i + 1] = d.bpm_events[i].value;
    records.ex_tempo.push_back(BMSParseRecord{0, tick(d.bpm_events[i].y), id});
  }
  for (size_t i = 0; i < d.stop_events.size(); ++i) {
    // A stop of 240 pulses at resolution 240 gives 48, a quarter note; at 120 BPM ChartTimeMap
    // holds it for 500 ms.
    const double value = d.stop_events[i].value * 48.0 / d.resolution;  // 1/192 measure
    if (!(value > 0)) continue;
    const int id = static_cast<int>(i + 1);
    tables.stop_value[i + 1] = value;
    records.stop.push_back(BMSParseRecord{0, tick(d.stop_events[i].y), id});
  }

  // Every note gets a sound id of its own first (1, 2, ... in channel
  // order); once the tempo and stops are built, the ids are replaced by the
  // slots of the stretches of sound they play.
  int next_note = 1;
  for (const BmsonChannel& channel : d.sound_channels) {
    for (const BmsonNote& note : channel.notes) {
      const int id = next_note++;
      const double position = tick(note.y);
      int side = 0, lane = 0;
      if (!BmsonLane(d.mode_hint, note.x, &side, &lane)) {
        records.bgm.push_back(BMSParseRecord{0, position, id});
        continue;
      }
      BMSLaneRecords& lane_records = records.lanes[side - 1][lane];
      if (note.l > 0) {
        PlayObject object;
        object.position = position;
        object.end_position = tick(note.y + note.l);
        object.sound_id = id;
        lane_records.paired_long_notes.push_back(object);
      } else {
        lane_records.visible.push_back(BMSParseRecord{0, position, id});
      }
    }
  }
  BuildChartObjectsFromRecords(&records, tables, data);
  GameLayout hinted = GameLayout::k7Key;
  // Runs after the object building so that a layout named by the hint has the last word. Without
  // such a hint, the layout already in the chart stays.
  if (ParseGameLayout(BmsonLayoutName(d.mode_hint), &hinted)) data->info.layout = hinted;

  // The stretches of sound, timed by the chart's own clock.
  const ChartTimeMap times(*data);
  std::vector<int> slot_of_note(static_cast<size_t>(next_note), 0);
  int next_slot = 1;
  sounds->clear();
  int first_note = 1;
  for (const BmsonChannel& channel : d.sound_channels) {
    const size_t n = channel.notes.size();
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    // Sorting indices leaves the notes in document order, which the temporary ids follow.
    // Stability lets the first note in the document speak for all notes at its position.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return channel.notes[a].y < channel.notes[b].y; });
    ChartSoundRequest request;
    // -1 means that no note has played the file from start to finish yet. The first one that does
    // takes a slot, and later ones in the channel share it.
    request.id = -1;
    request.file = channel.name;
    std::map<std::pair<double, double>, int> slot_of_stretch;
    double carried_ms = 0;  // where the sound stands when the next note continues it
    size_t g = 0;
    while (g < n) {
      // Notes at one position share one stretch.
      size_t h = g;
      while (h < n && channel.notes[order[h]].y == channel.notes[order[g]].y) ++h;
      const BmsonNote& first = channel.notes[order[g]];
      // The first group starts at 0 even with `c` set. For later groups carried_ms is a real time
      // whenever first.c holds, because the group before tested this same note's flag and so set
      // an end other than -1.
      const double begin_ms = first.c && g > 0 ? carried_ms : 0;
      // -1 means to the end of the file. At 120 BPM and resolution 240, without stops, notes at 0,
      // 240 and 480 with `c` false, true, false play 0 to 500 ms, 500 ms to the end, and the whole
      // file. Stops between two notes lengthen the stretch.
      double end_ms = -1;
      if (h < n && channel.notes[order[h]].c) {
        const double here = times.TimeMsAt(tick(first.y));
        const double next = times.TimeMsAt(tick(channel.notes[order[h]].y));
        end_ms = begin_ms + (next - here);
      }
      carried_ms = end_ms;
      int slot;
      if (begin_ms == 0 && end_ms < 0) {
        if (request.id < 0) request.id = next_slot++;
        slot = request.id;
      } else {
        auto [it, fresh] = slot_of_stretch.emplace(std::make_pair(begin_ms, end_ms), next_slot);
        if (fresh) {
          request.slices.push_back(ChartSoundSlice{next_slot, begin_ms, end_ms});
          ++next_slot;
        }
        slot = it->second;
      }
      for (size_t k = g; k < h; ++k) {
        // order[k] turns the sorted place back into the note's place in its channel, which added
        // to first_note gives the id from the first pass. Both passes must therefore walk channels
        // and notes in the same order and count every note.
        slot_of_note[static_cast<size_t>(first_note) + order[k]] = slot;
      }
      g = h;
    }
    first_note += static_cast<int>(n);
    if (request.id >= 0 || !request.slices.empty()) sounds->push_back(std::move(request));
  }
  // An id that belongs to no note becomes 0. Each object may be remapped only once, since a second
  // pass would read its slot number as a note id.
  auto remap = [&slot_of_note](int id) {
    return id > 0 && static_cast<size_t>(id) < slot_of_note.size()
               ? slot_of_note[static_cast<size_t>(id)]
               : 0;
  };
  for (BgmEvent& e : data->c01_bgm.items) e.sound_id = remap(e.sound_id);
  for (int side = 1; side <= 2; ++side) {
    for (int lane = 0; lane < kLaneCount; ++lane) {
      for (PlayObject& o : data->lane(side, lane).objects) o.sound_id = remap(o.sound_id);
    }
  }

  // next_slot is one past the highest slot, so every slot can serve as an index into the lists
  // sized below.
  data->id_capacity = std::max(1296, next_slot);
  const size_t capacity = static_cast<size_t>(data->id_capacity);
  data->sounds.clear();
  data->sounds.resize(capacity);
  data->texts.assign(capacity, std::string());
  data->judge_ranges.assign(capacity, BMSJudgeRange());

  // BGA: bmson ids become 1, 2, ... in header order.
  BMSBgaData& bga = data->bga;
  bga.Clear();
  bga.pictures.resize(1);
  std::unordered_map<int64_t, int> picture_of;
  for (const BmsonBgaHeader& h : d.bga_header) {
    // A repeated id keeps its first number but takes the later name: headers with ids 7, 9, 7
    // leave two pictures, and picture 1 has the name of the last entry.
    auto [it, fresh] = picture_of.emplace(h.id, static_cast<int>(bga.pictures.size()));
    if (fresh) {
      bga.pictures.push_back(BgaPicture{h.name});
    } else {
      bga.pictures[static_cast<size_t>(it->second)] = BgaPicture{h.name};
    }
  }
  auto track = [&](const std::vector<BmsonBgaEvent>& events, std::vector<BgaEvent>* out) {
    for (const BmsonBgaEvent& e : events) {
      const auto it = picture_of.find(e.id);
      if (it != picture_of.end()) out->push_back(BgaEvent{tick(e.y), it->second});
    }
    std::stable_sort(out->begin(), out->end(),
                     [](const BgaEvent& a, const BgaEvent& b) { return a.position < b.position; });
  };
  track(d.bga_events, &bga.base);
  track(d.layer_events, &bga.layer);
  track(d.poor_events, &bga.poor);
}

// Parses the whole document, notes included, since the long-note flag and possibly the layout come
// from them. When parsing fails this record is not touched and the reason is dropped.
bool BMSInfoData::ScanBmsonHeader(std::string_view bytes) {
  BmsonDocument document;
  if (!ParseBmson(bytes, &document, nullptr)) return false;
  BmsonToInfo(document, this);
  return true;
}

}  // namespace q2
