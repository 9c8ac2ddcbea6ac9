// One chart's header record: one field per column of the chart cache table.
// The library scan fills it from a header-only pass; the full parser fills the
// display subset (title, artists, level text, difficulty, images).
//
// Texts are raw bytes as written in the chart (usually Shift-JIS); convert
// with DisplayText() for the screen.
#pragma once

#include <memory>
#include <string>

namespace q2 {

class GraphicsDevice;
class Texture;

class BMSInfoData {
 public:
  BMSInfoData();
  virtual ~BMSInfoData();
  BMSInfoData(const BMSInfoData&) = delete;
  BMSInfoData& operator=(const BMSInfoData&) = delete;

  // Empties the six image file names and releases the six image textures.
  void Clear();

  // Header-only pass over a chart file (fills the record); false when the
  // file cannot be read.
  bool ScanHeader(const std::string& chart_path);

  // Loads the image textures whose file name is set and whose texture is not
  // loaded yet, from the chart's directory. Main thread only.
  void LoadImages(GraphicsDevice* device);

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
};

}  // namespace q2
