// Header pass of chart loading: the id mode and every "#" keyword line.
#include <algorithm>
#include <string>
#include <string_view>

#include "base/text_util.h"
#include "chart/bms_header_keywords.h"
#include "chart/bms_load_sounds.h"
#include "chart/bms_object_builder.h"
#include "platform/graphics.h"
#include "platform/trace.h"

namespace q2 {
namespace {

// Reads the "#" lines of a chart into the play data and the parsing tables. DetectIdMode has to
// run first, as it fixes the width, radix and number of ids; Reset then sizes the tables to match,
// and ParseHeaderLines fills them. It hands the lines in file order to one HeaderParser, which
// tries a fixed keyword, then a keyword ending in an id, then a measure length, and stops at the
// first match. Sound lines are only queued as requests.
bool EqualsUpper(std::string_view line, std::string_view upper_word) {
  if (line.size() != upper_word.size()) return false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper_word[i]) return false;
  }
  return true;
}

// A header image line: the file name is stored for BMSInfoData::LoadImages;
// a texture of another file held in the slot is released.
void SetHeaderImage(std::string* name, std::unique_ptr<Texture>* texture,
                    const std::string& value) {
  if (*name == value && *texture) return;  // that picture is already loaded
  // Releasing the old texture keeps the slot from showing a picture that no longer belongs to the
  // stored name.
  texture->reset();
  *name = value;
}

// Parses one line at a time and writes straight into the objects passed in, which must outlive it.
// The token, keyword and value members are scratch for the current line, shared by the private
// methods.
class HeaderParser {
 public:
  HeaderParser(BMSParseTables* tables, BMSPlayData* data, std::vector<ChartSoundRequest>* sounds)
      : tables_(*tables), data_(*data), info_(data->info), sounds_(*sounds) {}

  void Line(const std::string& line) {
    // A line without separators or quotes is one token without a value:
    // only a measure-length line can do anything then (channel lines, the
    // bulk of a chart, take this way).
    if (std::none_of(line.begin(), line.end(), [](char c) {
          return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"';
        })) {
      // The keyword is not upper-cased here, which is harmless because MeasureLength tests only
      // digits and a colon. has_value_ keeps its old state, and that method does not read it.
      keyword_ = line;
      MeasureLength();
      return;
    }
    SplitHeaderTokens(line, &tokens_);
    if (tokens_.empty()) return;
    // Only the keyword is upper-cased, so keywords match in either case while titles and file
    // names keep theirs.
    keyword_ = ToUpper(tokens_[0]);
    has_value_ = tokens_.size() >= 2;
    // Tokens are rejoined with single blanks, so a run of blanks in a title shrinks to one unless
    // it stands in quotes.
    value_ = has_value_ ? JoinTokens(tokens_, 1, " ") : std::string();
    if (FixedKeyword()) return;
    if (IdKeyword()) return;
    // Reached by a measure-length line that also holds a separator, such as a trailing blank or
    // CR; the first token is then the whole "#mmm02:length".
    MeasureLength();
  }

 private:
  // The keywords that must equal the whole keyword. True when one matched
  // (a matched keyword without a value is skipped).
  bool FixedKeyword() {
    const std::string& v = value_;
    switch (FindHeaderKeyword(keyword_)) {
      case HeaderKeyword::kLaneType: {
        if (has_value_) DebugTrace("lane_type: %s\n", v.c_str());
        break;
      }
      case HeaderKeyword::kTitle: {
        if (has_value_) info_.title = v;
        break;
      }
      case HeaderKeyword::kSubtitle: {
        if (has_value_) info_.subtitle = v;
        break;
      }
      case HeaderKeyword::kGenre: {
        if (has_value_) info_.genre = v;
        break;
      }
      case HeaderKeyword::kArtist: {
        if (has_value_) info_.artist = v;
        break;
      }
      case HeaderKeyword::kSubartist: {
        if (!has_value_) return true;
        // Takes the first empty slot, so three lines fill subartist1 to subartist3 in file order
        // and a fourth is ignored.
        for (std::string* slot : {&info_.subartist1, &info_.subartist2, &info_.subartist3}) {
          if (slot->empty()) {
            *slot = v;
            break;
          }
        }
        break;
      }
      case HeaderKeyword::kPlaylevel: {
        if (has_value_) info_.playlevel_text = v;
        break;
      }
      case HeaderKeyword::kBackBmp: {
        if (has_value_) SetHeaderImage(&info_.backbmp_filename, &info_.backbmp_texture, v);
        break;
      }
      case HeaderKeyword::kStageFile: {
        if (has_value_) SetHeaderImage(&info_.stagefile_filename, &info_.stagefile_texture, v);
        break;
      }
      case HeaderKeyword::kBanner: {
        if (has_value_) SetHeaderImage(&info_.banner_filename, &info_.banner_texture, v);
        break;
      }
      case HeaderKeyword::kCategoryImage: {
        if (!has_value_) return true;
        std::string* names[3] = {&info_.categoryimage1_filename, &info_.categoryimage2_filename,
                                 &info_.categoryimage3_filename};
        for (int slot = 0; slot < 3; ++slot) {
          // A slot is free only if it has neither a name nor a texture; a texture held without a
          // name keeps the slot taken.
          if (names[slot]->empty() && !info_.category_textures[slot]) {
            *names[slot] = v;
            break;
          }
        }
        break;
      }
      case HeaderKeyword::kBpm: {
        if (!has_value_) return true;
        const double bpm = ReadChartReal(v);
        // A tempo of 0 or below falls back to 130, so initial_bpm stays positive for the tick
        // calculations of the object build.
        data_.initial_bpm = bpm > 0 ? bpm : 130.0;
        DebugTrace("bpm(default): %f\n", data_.initial_bpm);
        break;
      }
      case HeaderKeyword::kTotal: {
        if (!has_value_) return true;
        const double total = ReadChartReal(v);
        // The value is a percentage: 160 is stored as 1.6. Zero or less gives 3.0, the same as
        // writing 300.
        data_.total = total > 0 ? total * 0.01 : 3.0;
        DebugTrace("total(/100): %f\n", data_.total);
        break;
      }
      case HeaderKeyword::kDifficulty: {
        if (!has_value_) return true;
        const int difficulty = ReadChartInt(v);
        // A number outside 1 to 5 becomes 2 rather than being clamped, so 9 gives 2 and not 5.
        info_.difficulty = difficulty >= 1 && difficulty <= 5 ? difficulty : 2;
        break;
      }
      case HeaderKeyword::kRank: {
        if (!has_value_) return true;
        data_.initial_rank = RankFactorOfRank(ReadChartInt(v));
        DebugTrace("rank: %f\n", data_.initial_rank);
        break;
      }
      case HeaderKeyword::kDefExRank: {
        if (!has_value_) return true;
        // The value is a percentage, so 120 becomes 1.2 before clamping. It shares initial_rank
        // with the rank keyword above, so whichever line comes later in the file wins.
        data_.initial_rank = ClampRankFactor(ReadChartReal(v) * 0.01);
        DebugTrace("rank(ex): %f\n", data_.initial_rank);
        break;
      }
      case HeaderKeyword::kLnObj: {
        if (!has_value_) return true;
        // Read in the radix of the id mode, like the channel slots, because LaneObjects compares
        // the two numbers directly.
        const int id = ReadChartInt(v, tables_.id_radix);
        tables_.lnobj = id < 0 || id > tables_.id_capacity ? 0 : id;
        DebugTrace("lnobj: %s\n", v.c_str());
        break;
      }
      case HeaderKeyword::kPoorBga: {
        if (!has_value_) return true;
        // Set to 0 first so that an invalid value resets the mode instead of keeping that of an
        // earlier line.
        data_.poorbga = 0;
        const int poorbga = ReadChartInt(v);
        if (poorbga >= 0 && poorbga <= 2) data_.poorbga = poorbga;
        DebugTrace("poorbga: %d\n", data_.poorbga);
        break;
      }
      case HeaderKeyword::kOption: {
        // Read by nothing.
        break;
      }
      case HeaderKeyword::kPlayer: {
        if (!has_value_) return true;
        tables_.player = ReadChartInt(v);
        break;
      }
      case HeaderKeyword::kDefJudgeRange: {
        if (!has_value_) return true;
        // Takes only the first token after the keyword, not the joined value.
        data_.default_judge_range.Parse(tokens_[1]);
        // The current range is kept in step with the new default.
        data_.current_judge_range.multiplier = data_.default_judge_range.multiplier;
        break;
      }
      default:
        // Tells Line to go on with the id keywords.
        return false;
    }
    return true;
  }

  // `prefix` followed by exactly id-digits characters; *id = those digits.
  bool MatchId(std::string_view prefix, int* id) const {
    const size_t digits = static_cast<size_t>(tables_.id_digits);
    // The exact length separates a plain keyword from one with an id. With 2 digits, "#WAV0A" is 4
    // + 2 characters and gives id 10 in radix 36; "#WAV" alone is too short.
    if (keyword_.size() != prefix.size() + digits) return false;
    if (keyword_.find(prefix) == std::string::npos) return false;
    *id =
        ReadChartInt(std::string_view(keyword_).substr(keyword_.size() - digits), tables_.id_radix);
    return true;
  }

  // The keywords carrying an id. True when one matched (the line may still
  // have been ignored for a missing value or an id out of range).
  bool IdKeyword() {
    const int capacity = tables_.id_capacity;
    int id = 0;
    // Id 0 is refused because a zero slot means empty in the channel lines, and the upper bound
    // protects the table writes below. The lambda captures id by reference, so it sees the value
    // MatchId has just stored.
    auto object_id_ok = [&] { return has_value_ && id >= 1 && id < capacity; };
    if (MatchId(header_id_prefix::kWav, &id)) {
      // Unlike the table keywords, id 0 is accepted here. Repeated ids are all queued, in file
      // order.
      if (has_value_ && id >= 0 && id < capacity) sounds_.push_back(ChartSoundRequest{id, value_});
    } else if (MatchId(header_id_prefix::kExRank, &id)) {
      if (!object_id_ok()) return true;
      // A percentage again: 100 is stored as 1.0, which is also the default from Reset.
      tables_.ex_rank[static_cast<size_t>(id)] = ClampRankFactor(ReadChartReal(value_) * 0.01);
      DebugTrace("exrank(%d): %f\n", id, tables_.ex_rank[static_cast<size_t>(id)]);
    } else if (MatchId(header_id_prefix::kBpm, &id) || MatchId(header_id_prefix::kExBpm, &id)) {
      if (!object_id_ok()) return true;
      // Stored as written, even when it is 0 or negative; the object build skips such values when
      // it looks for the last tempo.
      tables_.ex_bpm[static_cast<size_t>(id)] = ReadChartReal(value_);
      DebugTrace("exbpm(%d): %f\n", id, tables_.ex_bpm[static_cast<size_t>(id)]);
    } else if (MatchId(header_id_prefix::kChangeOption, &id)) {
      if (!object_id_ok()) return true;
      tables_.change_option[static_cast<size_t>(id)] = tokens_[1];
      DebugTrace("changeoption(%d): %s\n", id, tokens_[1].c_str());
    } else if (MatchId(header_id_prefix::kStop, &id)) {
      if (!object_id_ok()) return true;
      // A length of 0 or below has the effect of no stop, since the channel pass drops slots that
      // refer to it.
      tables_.stop_value[static_cast<size_t>(id)] = ReadChartReal(value_);
      DebugTrace("stop(%d): %f\n", id, tables_.stop_value[static_cast<size_t>(id)]);
    } else if (MatchId(header_id_prefix::kText, &id)) {
      if (!object_id_ok()) return true;
      data_.texts[static_cast<size_t>(id)] = tokens_[1];
      DebugTrace("text(%d): %s\n", id, tokens_[1].c_str());
    } else if (MatchId(header_id_prefix::kSetCursor, &id)) {
      if (!object_id_ok()) return true;
      // Empty pieces are kept so that later numbers do not move up: "10,,5" still has 5 as its
      // third piece.
      const std::vector<std::string_view> pieces = SplitAtCommas(value_, EmptyPieces::kKeep);
      if (pieces.size() < 2) return true;
      // The third number is optional and defaults to 192.
      tables_.cursor[static_cast<size_t>(id)] = {
          ReadChartInt(pieces[0]), ReadChartInt(pieces[1]),
          pieces.size() >= 3 ? ReadChartInt(pieces[2]) : 192};
    } else if (MatchId(header_id_prefix::kArgb, &id)) {
      if (!object_id_ok()) return true;
      const std::vector<std::string_view> pieces = SplitAtCommas(value_, EmptyPieces::kKeep);
      if (pieces.size() < 4) return true;
      uint32_t argb = 0;
      for (int k = 0; k < 4; ++k) {
        // The remainder of a negative number is negative in C++, so 256 is added before the second
        // modulo: -1 becomes 255, and 300 becomes 44.
        const int component = ((ReadChartInt(pieces[static_cast<size_t>(k)]) % 256) + 256) % 256;
        // The first piece ends up in the highest byte: 255,0,16,32 packs to 0xFF001020.
        argb = argb << 8 | static_cast<uint32_t>(component);
      }
      tables_.argb[static_cast<size_t>(id)] = argb;
    } else if (MatchId(header_id_prefix::kSeek, &id)) {
      if (!object_id_ok()) return true;
      tables_.seek[static_cast<size_t>(id)] = ReadChartInt(value_);
    } else if (MatchId(header_id_prefix::kJudgeRange, &id)) {
      if (!object_id_ok()) return true;
      data_.judge_ranges[static_cast<size_t>(id)].Parse(tokens_[1]);
    } else if (MatchId(header_id_prefix::kBmp, &id)) {
      if (!has_value_ || id < 0 || id >= capacity) return true;
      // The picture list is sized outside this parser, so its own length is checked as well as the
      // id capacity.
      if (static_cast<size_t>(id) >= data_.bga.pictures.size()) return true;
      data_.bga.pictures[static_cast<size_t>(id)] = BgaPicture{value_};
    } else if (MatchId(header_id_prefix::kBga, &id)) {
      // "#BGAxx yy x1 y1 x2 y2 dx dy": id xx shows a rectangle of yy.
      if (!object_id_ok() || tokens_.size() < 8) return true;
      if (static_cast<size_t>(id) >= data_.bga.pictures.size()) return true;
      BgaPicture crop;
      crop.crop = true;
      // The source is an object id and so uses the id radix, unlike the six coordinates after it.
      crop.source = ReadChartInt(tokens_[1], tables_.id_radix);
      if (crop.source < 0 || crop.source >= capacity) return true;
      int* fields[] = {&crop.x1, &crop.y1, &crop.x2, &crop.y2, &crop.dx, &crop.dy};
      // Tokens 0 and 1 are the keyword and the source id, so the six fields come from tokens 2 to
      // 7, which the size test above guarantees.
      for (size_t k = 0; k < 6; ++k) *fields[k] = ReadChartInt(tokens_[k + 2]);
      // Stored only after the checks have passed, so a rejected line leaves the earlier picture in
      // place.
      data_.bga.pictures[static_cast<size_t>(id)] = crop;
    } else {
      return false;
    }
    return true;
  }

  // "#mmm02:length", written without blanks so the whole line is the keyword.
  void MeasureLength() {
    const std::string& k = keyword_;
    // The size test comes first because it makes indexes 4 to 6 valid, and it also demands at
    // least one character after the colon.
    if (k.size() <= 7 || k[4] != '0' || k[5] != '2' || k[6] != ':') return;
    const std::vector<std::string> parts = SplitText(k, ":");
    if (parts.size() < 2) return;
    const int measure = ReadChartInt(std::string_view(k).substr(1, 3));
    if (measure < 0 || measure >= kMeasureCount) return;
    // "#00302:0.75" gives measure 3 a length of 0.75, so it spans 0.75 * kTicksPerMeasure and
    // later measures start earlier. The channel pass divides by slot on this value, so the whole
    // header pass must come before it.
    data_.measure_length[static_cast<size_t>(measure)] = ReadChartReal(parts[1]);
    DebugTrace("channel02(%03d): %lf\n", measure,
               data_.measure_length[static_cast<size_t>(measure)]);
  }

  BMSParseTables& tables_;
  BMSPlayData& data_;
  BMSInfoData& info_;
  std::vector<ChartSoundRequest>& sounds_;
  std::vector<std::string> tokens_;
  std::string keyword_;
  std::string value_;
  // tokens_[1] exists only while this is true, so the keyword branches test it before they read
  // that token.
  bool has_value_ = false;
};

}  // namespace

void BMSParseTables::DetectIdMode(const std::vector<std::string>& lines) {
  // The defaults are restored first, so a mode found in an earlier chart does not carry over.
  id_digits = 2;
  id_radix = 36;
  id_capacity = 1296;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] != '#') continue;
    // The whole line must match, so a trailing blank or CR keeps it from being recognised.
    if (EqualsUpper(line, "#DICIMALMODE")) {
      id_digits = 4;
      id_radix = 10;
      // The capacity is also the table size, so the usable indexes are 0 to 9998.
      id_capacity = 9999;
      DebugTrace("BMSFMT_DICIMALMODE\n");
      return;
    }
    if (EqualsUpper(line, "#HEXMODE")) {
      // This mode equals the defaults, but returning here keeps a later decimal line from changing
      // it.
      DebugTrace("BMSFMT_HEXMODE\n");
      return;
    }
  }
}

void BMSParseTables::Reset() {
  // Uses the capacity chosen by DetectIdMode; a change of mode after this would leave the tables
  // at the wrong size.
  const size_t n = static_cast<size_t>(id_capacity);
  lnobj = 0;
  player = 0;
  ex_bpm.assign(n, 130.0);
  // With 0.0 as the default, a stop id that no header line defines is dropped by the channel pass,
  // whereas an undefined tempo id means 130.
  stop_value.assign(n, 0.0);
  ex_rank.assign(n, 1.0);
  change_option.assign(n, std::string());
  argb.assign(n, 0xFFFFFFFFu);
  seek.assign(n, 0);
  cursor.assign(n, {0, 0, 0});
}

void ParseHeaderLines(const std::vector<std::string>& lines, BMSParseTables* tables,
                      BMSPlayData* data, std::vector<ChartSoundRequest>* sounds) {
  // One parser serves the whole chart, so its token and string buffers can be reused from line to
  // line.
  HeaderParser parser(tables, data, sounds);
  for (const std::string& line : lines) {
    if (!line.empty() && line[0] == '#') parser.Line(line);
  }
}

}  // namespace q2
