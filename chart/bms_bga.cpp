/*
 * Finds the file behind a picture id, following at most one crop to its source picture.
 */
#include "chart/bms_bga.h"

namespace q2 {

const std::string* BMSBgaData::FileOf(int id) const {
  if (id < 0 || static_cast<size_t>(id) >= pictures.size()) return nullptr;
  const BgaPicture* picture = &pictures[static_cast<size_t>(id)];
  if (picture->crop) {
    // The source id is range-checked like the id itself before it indexes pictures.
    if (picture->source < 0 || static_cast<size_t>(picture->source) >= pictures.size())
      return nullptr;
    picture = &pictures[static_cast<size_t>(picture->source)];
    if (picture->crop) return nullptr;  // a crop of a crop shows nothing
  }
  return picture->file.empty() ? nullptr : &picture->file;
}

}  // namespace q2
