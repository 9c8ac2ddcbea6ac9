// One chart's header record: one field per column of the chart cache table.
// The library scan fills it from a header-only pass; the full parser fills the
// display subset (title, artists, level text, difficulty, images).
//
// Texts are raw bytes as written in the chart (usually Shift-JIS); convert
// with DisplayText() for the screen.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chart/game_layout.h"

namespace q2 {

class GraphicsDevice;
class Texture;
namespace ravo {
struct ArchiveSecrets;
}

class BMSInfoData {
 public:
  BMSInfoData();
  virtual ~BMSInfoData();
  BMSInfoData(const BMSInfoData&) = delete;
  BMSInfoData& operator=(const BMSInfoData&) = delete;

  // Empties the six image file names and releases the six image textures.
  void Clear();

  // Header-only pass over a chart file (fills the record); false when the
  // file cannot be read. `chart_path` is relative to the current directory
  // (or absolute); `bms_directory` / `bms_filename` become its directory
  // part and its last component. No images are loaded.
  bool ScanHeader(const std::string& chart_path);

  // The header scan of the library and of direct play. `file_name` is the
  // chart file as the list names it and `directory` its directory: the file
  // is read as directory/file_name when that exists, else as file_name
  // relative to the current directory (the library scan calls from inside
  // the chart's directory). Every field is first reset to its default, then
  // `bms_directory` = directory, `bms_filename` = file_name and `bms_hash` =
  // the SHA-1 of the file read. With `in_package` set, a "q2s" chart (a
  // packed chart) is unpacked into `work_dir` with `archive_secrets` (null:
  // only plain archives unpack) and the unpacked text is scanned; the hash
  // stays that of the packed file. With a device the
  // header images are loaded as their lines are met. False when the text
  // cannot be read or the chart's directory cannot be entered; the current
  // directory is restored in every case. Main thread only.
  bool ScanHeader(const std::string& file_name, const std::string& directory,
                  GraphicsDevice* device, const std::string& work_dir, bool in_package,
                  const ravo::ArchiveSecrets* archive_secrets = nullptr);

  // The header pass of ScanHeader over a chart's lines (as TextFileBuffer
  // splits them) into this record, without touching files, images or the
  // current directory; the caller resets the record and sets the names and
  // the hash. Any thread (the library scan reads headers in parallel).
  void ScanHeaderLines(const std::vector<std::string>& lines);
  // The same over lines as TextFileBuffer::SplitLines gives them.
  void ScanHeaderLines(const std::vector<std::string_view>& lines);
  // The same over a chart's whole text, read as TextFileBuffer splits it
  // into lines but in one pass, without a table of lines: what the library
  // scan uses. Any thread.
  void ScanHeaderText(std::string_view bytes);
  // The header pass over a bmson document (chart/bmson.h); false, with the
  // record as the caller reset it, when the bytes are not one. Any thread.
  bool ScanBmsonHeader(std::string_view bytes);

  // Loads the image textures whose file name is set and whose texture is not
  // loaded yet, relative to `bms_directory` (entered for the call and left
  // again; when it cannot be entered nothing is loaded). A failed load
  // leaves its slot empty; a null device loads nothing. Main thread only.
  void LoadImages(GraphicsDevice* device);

  // Puts every field back to its default and releases the six textures.
  void ResetFields();

  // Copies every field except the textures.
  void CopyFieldsFrom(const BMSInfoData& other);

  std::string bms_hash;
  std::string bms_directory;
  std::string bms_filename;
  std::string lanetype;
  std::string skin_filename;
  std::string title;
  std::string subtitle;
  std::string genre;
  std::string artist;
  std::string subartist1;
  std::string subartist2;
  std::string subartist3;
  int playlevel = -1;
  std::string playlevel_text;
  std::string comment;
  std::string stagefile_filename;
  std::unique_ptr<Texture> stagefile_texture;
  std::string banner_filename;
  std::unique_ptr<Texture> banner_texture;
  std::string backbmp_filename;
  std::unique_ptr<Texture> backbmp_texture;
  std::string categoryimage1_filename;
  std::string categoryimage2_filename;
  std::string categoryimage3_filename;
  std::unique_ptr<Texture> category_textures[3];
  int difficulty = 2;
  double bpm_default = 130.0;
  double bpm_max = -1.0;
  double bpm_min = -1.0;
  bool bpm_question_mark = false;
  std::string bpm_string;
  double rank = 1.0;
  bool use_random = false;
  bool use_mine = false;
  bool use_longnote = false;
  int demo_start = -1;
  int demo_end = -1;
  std::string demo_filename;
  // The game layout the chart's notes ask for (chart/game_layout.h): set
  // by the header scan and by the full load alike.
  GameLayout layout = GameLayout::kNineButton;
};

}  // namespace q2
