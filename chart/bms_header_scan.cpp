// The header-only pass over a chart file that fills a BMSInfoData record for
// the chart library, and the loading of the record's images.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "chart/bms_info_data.h"
#include "chart/bms_number_text.h"
#include "library/sha1.h"
#include "library/smart_change_directory.h"
#include "library/text_file_buffer.h"
#include "library/text_util.h"
#include "modes/ravo/zip_extend_archiver.h"
#include "platform/graphics.h"
#include "platform/paths.h"
#include "platform/trace.h"

namespace q2 {
namespace {

using bms_numbers::LeadingDigits;
using bms_numbers::LeadingInt;
using bms_numbers::LeadingReal;

// Tokens of a header line: blanks, tabs, CR and LF separate; a double quote
// starts or ends a stretch in which they do not; the quotes are dropped.
std::vector<std::string> HeaderTokens(std::string_view line) {
  std::vector<std::string> tokens;
  auto is_separator = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_separator(line[i])) ++i;
    if (i >= line.size()) break;
    std::string token;
    bool quoted = false;
    while (i < line.size() && (quoted || !is_separator(line[i]))) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else {
        token += line[i];
      }
      ++i;
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

bool IsBase36Digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// The branch commands whose presence marks a chart as having branches.
bool IsBranchWord(const std::string& word) {
  return word == "#RANDOM" || word == "#SETRANDOM" || word == "#SWITCH" || word == "#SETSWITCH" ||
         word == "#STATICBRANCH";
}

double RankFactor(int rank) {
  switch (rank) {
    case 0:
      return 0.36;
    case 1:
      return 0.64;
    case 3:
      return 1.2;
    case 4:
      return 1.4;
    default:
      return 1.0;
  }
}

// #PLAYLEVEL as a number: 0 only for a written "0", otherwise the leading
// integer with 0 (no number) taken as -1.
int PlaylevelNumber(const std::string& first_token) {
  if (first_token == "0") return 0;
  int level = LeadingInt(first_token);
  return level == 0 ? -1 : level;
}

void LoadSlot(GraphicsDevice* device, const std::string& file, std::unique_ptr<Texture>* slot) {
  if (!device) return;
  slot->reset();
  LoadTexture(device, file, slot);
}

// One pass of the header scan over the lines of a chart.
class HeaderScan {
 public:
  HeaderScan(BMSInfoData* info, GraphicsDevice* device) : info_(*info), device_(device) {}

  void Run(const std::vector<std::string>& lines) {
    PreScan(lines);
    for (const std::string& line : lines) {
      if (!line.empty() && line[0] == '#') ScanLine(line);
    }
  }

 private:
  // The long-note end text (#LNOBJ) and whether the chart has branches.
  // Branch commands are recognised by their first token, so "#RANDOM 2"
  // counts; the pass goes on to the end so that a later #LNOBJ is seen.
  void PreScan(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (line.empty() || line[0] != '#') continue;
      std::string upper = ToUpper(line);
      std::vector<std::string> tokens = HeaderTokens(upper);
      if (upper.find("#LNOBJ") != std::string::npos) {
        if (tokens.size() >= 2) longnote_end_ = tokens[1];
      } else if (!tokens.empty() && IsBranchWord(tokens[0])) {
        info_.use_random = true;
      }
    }
  }

  void TempoCandidate(double v) {
    if (v > info_.bpm_max) info_.bpm_max = v;
    if (v < info_.bpm_min || info_.bpm_min < 0) info_.bpm_min = v;
  }

  void ScanLine(const std::string& line) {
    std::vector<std::string> tokens = HeaderTokens(line);
    if (tokens.empty()) return;
    std::string keyword = ToUpper(tokens[0]);
    bool has_value = tokens.size() >= 2;
    std::string value = JoinTokens(tokens, 1, " ");
    const std::string& first = has_value ? tokens[1] : value;

    if (keyword == "#LANETYPE") {
      info_.lanetype = value;
    } else if (keyword == "#BMSFMT_QRLSETSKIN") {
      info_.skin_filename = value;
    } else if (keyword == "#TITLE") {
      info_.title = value;
    } else if (keyword == "#SUBTITLE") {
      info_.subtitle = value;
    } else if (keyword == "#GENRE") {
      info_.genre = value;
    } else if (keyword == "#ARTIST") {
      info_.artist = value;
    } else if (keyword == "#SUBARTIST") {
      for (std::string* slot : {&info_.subartist1, &info_.subartist2, &info_.subartist3}) {
        if (slot->empty()) {
          *slot = value;
          break;
        }
      }
    } else if (keyword == "#PLAYLEVEL") {
      if (!has_value) return;
      info_.playlevel = PlaylevelNumber(first);
      info_.playlevel_text = value;
    } else if (keyword == "#COMMENT") {
      info_.comment = value;
    } else if (keyword == "#STAGEFILE") {
      info_.stagefile_filename = value;
      LoadSlot(device_, value, &info_.stagefile_texture);
    } else if (keyword == "#BANNER") {
      info_.banner_filename = value;
      LoadSlot(device_, value, &info_.banner_texture);
    } else if (keyword == "#BACKBMP") {
      info_.backbmp_filename = value;
      LoadSlot(device_, value, &info_.backbmp_texture);
    } else if (keyword == "#CATEGORYIMAGE") {
      std::string* names[3] = {&info_.categoryimage1_filename, &info_.categoryimage2_filename,
                               &info_.categoryimage3_filename};
      for (int i = 0; i < 3; ++i) {
        if (names[i]->empty()) {
          *names[i] = value;
          LoadSlot(device_, value, &info_.category_textures[i]);
          break;
        }
      }
    } else if (keyword == "#DISPLAYBPM") {
      display_tempo_seen_ = true;
      DebugTrace("#DISPLAYBPM\n");
      if (has_value) DisplayTempo(first);
    } else if (keyword == "#DIFFICULTY") {
      if (!has_value) return;
      int difficulty = LeadingInt(value);
      info_.difficulty = difficulty >= 1 && difficulty <= 5 ? difficulty : 2;
    } else if (keyword == "#BPM") {
      if (!has_value || display_tempo_seen_) return;
      double bpm = LeadingReal(value);
      info_.bpm_default = bpm <= 0 ? 130.0 : bpm;
      DebugTrace("bpm_default: %lf\n", info_.bpm_default);
    } else if ((keyword.find("#BPM") != std::string::npos && keyword.size() > 4) ||
               (keyword.find("#EXBPM") != std::string::npos && keyword.size() > 6)) {
      if (!has_value || display_tempo_seen_) return;
      TempoCandidate(LeadingReal(first));
      DebugTrace("bpm_min/max: %lf - %lf\n", info_.bpm_min, info_.bpm_max);
    } else if (keyword == "#RANK") {
      if (has_value) info_.rank = RankFactor(LeadingInt(value));
    } else if (keyword == "#DEFEXRANK") {
      if (!has_value) return;
      double rank = LeadingReal(value) * 0.01;
      info_.rank = rank < 0.01 ? 0.01 : (rank > 2.0 ? 2.0 : rank);
    } else if (keyword == "#DEMO") {
      if (!has_value) return;
      if (first.find(',') == std::string::npos) {
        info_.demo_start = LeadingInt(first);
        info_.demo_end = -1;
      } else {
        std::vector<std::string> parts = SplitText(first, ",");
        if (parts.size() >= 2) {
          info_.demo_start = LeadingInt(parts[0]);
          info_.demo_end = LeadingInt(parts[1]);
        }
      }
    } else if (keyword == "#DEMOFILE") {
      info_.demo_filename = value;
    } else if (line.size() >= 9 && line[6] == ':') {
      ChannelLine(line);
    }
  }

  void DisplayTempo(const std::string& t) {
    if (t.find('?') != std::string::npos) info_.bpm_question_mark = true;
    if (t.find(',') != std::string::npos) {
      std::vector<std::string> parts = SplitText(t, ",");
      if (parts.size() >= 2) {
        info_.bpm_min = LeadingReal(parts[0]);
        info_.bpm_max = LeadingReal(parts[1]);
      } else {
        info_.bpm_string = t;
      }
    } else {
      info_.bpm_default = LeadingReal(t);
      if (info_.bpm_default == 0) info_.bpm_string = t;
    }
  }

  // "#mmmcc:data": the tempo objects of channel 03 and the marks of long
  // notes (channels 5x / 6x, or the #LNOBJ text in 1x / 2x) and mines
  // (Dx / Ex).
  void ChannelLine(const std::string& line) {
    std::vector<std::string> parts = SplitText(ToUpper(line), ":");
    if (parts.size() < 2 || parts[0].size() != 6) return;
    char high = parts[0][4], low = parts[0][5];
    if (!IsBase36Digit(high) || !IsBase36Digit(low)) return;
    const std::string& data = parts[1];
    if (high == '0' && low == '3') {
      for (size_t i = 0; i + 2 <= data.size(); i += 2) {
        int bpm = LeadingDigits(std::string_view(data).substr(i, 2), 16);
        if (bpm >= 1 && bpm <= 255) TempoCandidate(bpm);
      }
    } else if (high == '1' || high == '2') {
      if (!longnote_end_.empty() && !info_.use_longnote &&
          data.find(longnote_end_) != std::string::npos) {
        info_.use_longnote = true;
        DebugTrace("use_longnote\n");
      }
    } else if (high == '5' || high == '6') {
      info_.use_longnote = true;
      DebugTrace("use_longnote\n");
    } else if (high == 'D' || high == 'E') {
      info_.use_mine = true;
      DebugTrace("use_mine\n");
    }
  }

  BMSInfoData& info_;
  GraphicsDevice* device_;
  std::string longnote_end_;
  bool display_tempo_seen_ = false;
};

std::string DirectoryPart(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return "";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAbsolute(const std::string& path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

// Reads, enters the chart's directory and scans. `chart_file` is the file
// to read (relative to the current directory), `chart_dir` the directory
// that file lies in, entered for the scan ("" = stay).
bool ScanChartFile(BMSInfoData* info, const std::string& chart_file, const std::string& chart_dir,
                   GraphicsDevice* device, const std::string& work_dir, bool in_package) {
  info->bms_hash = Sha1OfFile(chart_file);

  TextFileBuffer text;
  if (in_package && GetPathExtension(info->bms_filename) == "q2s") {
    // The packed chart unpacks from inside its directory; the work directory
    // must therefore not depend on the current one.
    std::error_code ec;
    std::string destination = std::filesystem::absolute(work_dir, ec).string();
    std::string unpacked;
    {
      SmartChangeDirectory guard;
      if (!ChangeDirectoryStepwise(chart_dir)) {
        DebugTrace("_chdir() failed.\n");
        return false;
      }
      unpacked = ExtractPackageFile(ResolvePath(LastComponent(chart_file)), destination);
    }
    if (!text.Load(unpacked)) return false;
  } else if (!text.Load(chart_file)) {
    return false;
  }

  SmartChangeDirectory guard;
  if (!ChangeDirectoryStepwise(chart_dir)) {
    DebugTrace("_chdir() failed.\n");
    return false;
  }
  HeaderScan(info, device).Run(text.lines());
  return true;
}

}  // namespace

bool BMSInfoData::ScanHeader(const std::string& chart_path) {
  ResetFields();
  bms_directory = DirectoryPart(chart_path);
  bms_filename = LastComponent(chart_path);
  std::string resolved = ResolvePath(chart_path);
  return ScanChartFile(this, resolved, DirectoryPart(resolved), nullptr, "", false);
}

bool BMSInfoData::ScanHeader(const std::string& file_name, const std::string& directory,
                             GraphicsDevice* device, const std::string& work_dir, bool in_package) {
  ResetFields();
  bms_directory = directory;
  bms_filename = file_name;
  // Direct play names the chart by its directory and file name from the
  // program's directory; the library scan calls from inside the chart's
  // directory, where `directory` may be written relative to somewhere else.
  if (!directory.empty() && !IsAbsolute(file_name)) {
    std::string joined = directory;
    if (joined.back() != '/' && joined.back() != '\\') joined += '/';
    std::string resolved = ResolvePath(joined + file_name);
    if (FileExists(resolved)) {
      return ScanChartFile(this, resolved, DirectoryPart(resolved), device, work_dir, in_package);
    }
  }
  std::string resolved = ResolvePath(file_name);
  return ScanChartFile(this, resolved, DirectoryPart(resolved), device, work_dir, in_package);
}

void BMSInfoData::ScanHeaderLines(const std::vector<std::string>& lines) {
  HeaderScan(this, nullptr).Run(lines);
}

void BMSInfoData::LoadImages(GraphicsDevice* device) {
  struct Image {
    const std::string* name;
    std::unique_ptr<Texture>* texture;
  };
  const Image images[] = {
      {&stagefile_filename, &stagefile_texture},
      {&banner_filename, &banner_texture},
      {&backbmp_filename, &backbmp_texture},
      {&categoryimage1_filename, &category_textures[0]},
      {&categoryimage2_filename, &category_textures[1]},
      {&categoryimage3_filename, &category_textures[2]},
  };
  bool missing = false;
  for (const Image& image : images) {
    if (!image.name->empty() && !*image.texture) missing = true;
  }
  if (!missing) return;

  SmartChangeDirectory guard;
  if (!ChangeDirectoryStepwise(bms_directory)) {
    DebugTrace("_chdir() failed.\n");
    return;
  }
  if (!device) return;
  for (const Image& image : images) {
    if (!image.name->empty() && !*image.texture) LoadTexture(device, *image.name, image.texture);
  }
}

}  // namespace q2
