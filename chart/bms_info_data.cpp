/*
 * Resets and copies a chart's header record and ties the lifetime of its image textures to it.
 * ResetFields clears the record, then copies a default-constructed one over it, so the defaults
 * come from the in-class initialisers. The textures are uniquely owned and stay out of the copy;
 * Clear releases them.
 */
#include "chart/bms_info_data.h"

#include "platform/graphics.h"

namespace q2 {

BMSInfoData::BMSInfoData() = default;

// Defined here, where platform/graphics.h is included, because unique_ptr needs the complete
// Texture type to delete it.
BMSInfoData::~BMSInfoData() {
  Clear();
}

void BMSInfoData::Clear() {
  stagefile_filename.clear();
  banner_filename.clear();
  backbmp_filename.clear();
  categoryimage1_filename.clear();
  categoryimage2_filename.clear();
  categoryimage3_filename.clear();
  stagefile_texture.reset();
  banner_texture.reset();
  backbmp_texture.reset();
  for (auto& texture : category_textures) texture.reset();
}

void BMSInfoData::ResetFields() {
  Clear();
  BMSInfoData defaults;
  CopyFieldsFrom(defaults);
}

// A new field must be added here too, or ResetFields would leave its old value in place. The
// target keeps its own textures while its image names change.
void BMSInfoData::CopyFieldsFrom(const BMSInfoData& o) {
  bms_hash = o.bms_hash;
  bms_directory = o.bms_directory;
  bms_filename = o.bms_filename;
  lanetype = o.lanetype;
  skin_filename = o.skin_filename;
  title = o.title;
  subtitle = o.subtitle;
  genre = o.genre;
  artist = o.artist;
  subartist1 = o.subartist1;
  subartist2 = o.subartist2;
  subartist3 = o.subartist3;
  playlevel = o.playlevel;
  playlevel_text = o.playlevel_text;
  comment = o.comment;
  stagefile_filename = o.stagefile_filename;
  banner_filename = o.banner_filename;
  backbmp_filename = o.backbmp_filename;
  categoryimage1_filename = o.categoryimage1_filename;
  categoryimage2_filename = o.categoryimage2_filename;
  categoryimage3_filename = o.categoryimage3_filename;
  difficulty = o.difficulty;
  bpm_default = o.bpm_default;
  bpm_max = o.bpm_max;
  bpm_min = o.bpm_min;
  bpm_question_mark = o.bpm_question_mark;
  bpm_string = o.bpm_string;
  rank = o.rank;
  use_random = o.use_random;
  use_mine = o.use_mine;
  use_longnote = o.use_longnote;
  demo_start = o.demo_start;
  demo_end = o.demo_end;
  demo_filename = o.demo_filename;
  layout = o.layout;
}

}  // namespace q2
