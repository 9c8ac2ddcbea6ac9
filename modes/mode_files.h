// Small helpers the package and mode loaders share: where a file named by
// their XML lies, and their XML element texts.
//
// Main thread only (they read the current directory).
#pragma once

#include <memory>
#include <string>

#include "library/package_file.h"

namespace tinyxml2 {
class XMLElement;
}

namespace q2 {

// The absolute path on disk of a file named by a mode or package XML, taken
// relative to the current directory (either separator; letter case and
// Shift-JIS names resolved). Empty for an empty text.
std::string AbsoluteFileOf(const std::string& text);

// The absolute current directory; empty when it cannot be read.
std::string CurrentDirectoryPath();

// The text of the first child element `name` of `parent`; empty when the
// element is missing or has no text (which counts as absent).
std::string ElementTextOf(const tinyxml2::XMLElement* parent, const char* name);

class GraphicsDevice;

// A mode's skin from the skin file `text` names (relative to the current
// directory): `*file` becomes its absolute path and `*skin` the skin made
// from it with `work_dir` and `device`; both stay empty for an empty text.
// A file that cannot be read gives the skin class's empty skin.
template <typename Skin>
void MakeSkin(const std::string& text, const WorkFolder& work_dir, GraphicsDevice* device,
              std::string* file, std::unique_ptr<Skin>* skin) {
  *file = AbsoluteFileOf(text);
  skin->reset();
  if (!file->empty()) *skin = std::make_unique<Skin>(*file, work_dir, device);
}

// The leading decimal integer of `text` (after optional blanks and sign),
// clamped to the int range; 0 when the text does not start with one. `found`
// (when given) tells whether there was one.
int LeadingInteger(const char* text, bool* found = nullptr);

// Changes into the directory part of `path` (everything before its last
// separator; nothing for a bare file name), one component at a time.
bool ChangeToDirectoryOf(const std::string& path);

// The path to read for a mode or package file: a packed "q2x" file is
// unpacked into `work_dir` first (its last file is then the one to read).
std::string UnpackedPathOf(const std::string& path, const WorkFolder& work_dir);

}  // namespace q2
