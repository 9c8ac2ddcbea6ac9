/*
 * Builds the table of button layouts and rewrites key files as an edit of the parsed XML tree. A
 * save loads the document, or starts an empty one when the file is missing, swaps the codes inside
 * the lines of the wanted channels, then prints the whole tree and hands it to the atomic write.
 * Until that last step the changes are only in memory, so an early return leaves the disk
 * untouched.
 */
#include "library/key_file.h"

#include <tinyxml2.h>

#include <string_view>

#include "base/atomic_file.h"
#include "base/bms_number_text.h"
#include "platform/xml_file.h"

namespace q2 {

namespace {

// `labels` needs at least as many entries as `lanes`, since both are read with the same index.
// Prefix "2P " with label "S" gives "2P S".
std::vector<KeyLane> SideLanes(int side, const std::vector<int>& lanes, const std::string& prefix,
                               const std::vector<std::string>& labels) {
  std::vector<KeyLane> out;
  for (size_t i = 0; i < lanes.size(); ++i) out.push_back({side, lanes[i], prefix + labels[i]});
  return out;
}

std::vector<KeyLane> Join(std::vector<KeyLane> a, const std::vector<KeyLane>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Keys 1-5 are lanes 1-5, the scratch lane 6, keys 6-7 lanes 8-9; the
// scratch is drawn left of side 1's keys and right of side 2's.
std::vector<KeyLane> FiveKeys(int side, const std::string& prefix) {
  if (side == 2) return SideLanes(side, {1, 2, 3, 4, 5, 6}, prefix, {"1", "2", "3", "4", "5", "S"});
  return SideLanes(side, {6, 1, 2, 3, 4, 5}, prefix, {"S", "1", "2", "3", "4", "5"});
}
std::vector<KeyLane> SevenKeys(int side, const std::string& prefix) {
  if (side == 2) {
    return SideLanes(side, {1, 2, 3, 4, 5, 8, 9, 6}, prefix,
                     {"1", "2", "3", "4", "5", "6", "7", "S"});
  }
  return SideLanes(side, {6, 1, 2, 3, 4, 5, 8, 9}, prefix,
                   {"S", "1", "2", "3", "4", "5", "6", "7"});
}

// The side and lane of a `ch` attribute, as PlayKeyAssign::Load reads it;
// false for anything it ignores.
bool ReadChannel(const char* channel, int* side, int* lane) {
  // The null test must come first: a `line` without a `ch` attribute arrives here as null.
  if (!channel || (channel[0] != '1' && channel[0] != '2')) return false;
  *side = channel[0] - '0';
  *lane = bms_numbers::LeadingDigits(channel + 1, 36);
  return *lane >= 0 && *lane < PlayKeyAssign::kLaneCount;
}

// Null `codes` only clears the line. Each round asks for the first `dxi_index` again because
// DeleteChild frees the element just found; new ones go after whatever children remain.
void ReplaceCodes(tinyxml2::XMLElement* line, const PlayKeyAssign::LaneCodes* codes) {
  while (tinyxml2::XMLElement* old = line->FirstChildElement("dxi_index")) line->DeleteChild(old);
  if (!codes) return;
  for (int code : *codes) {
    // An unused slot leaves no element: {30, -1, 44, -1} writes two, 30 and 44.
    if (code < 0) continue;
    line->InsertNewChildElement("dxi_index")->SetText(code);
  }
}

}  // namespace

const std::vector<KeyLayout>& KnownKeyLayouts() {
  static const std::vector<KeyLayout> layouts = {
      {"9b", "9BUTTON.xml",
       Join(SideLanes(1, {1, 2, 3, 4, 5}, "", {"1", "2", "3", "4", "5"}),
            SideLanes(2, {2, 3, 4, 5}, "", {"6", "7", "8", "9"}))},
      {"5k", "5KEY.xml", FiveKeys(1, "")},
      {"7k", "7KEY.xml", SevenKeys(1, "")},
      {"10k", "10KEY.xml", Join(FiveKeys(1, "1P "), FiveKeys(2, "2P "))},
      {"14k", "14KEY.xml", Join(SevenKeys(1, "1P "), SevenKeys(2, "2P "))},
  };
  return layouts;
}

std::string KeyChannelText(int side, int lane) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text(1, static_cast<char>('0' + side));
  // Lane 8 gives '8', lane 10 'A' and lane 35 'Z'; the remainder keeps a larger lane inside the
  // table, so 36 gives '0'.
  text += kDigits[lane % 36];
  return text;
}

bool SaveKeyFileLanes(const std::string& path, const std::vector<KeyLaneCodes>& lanes,
                      std::string* error) {
  tinyxml2::XMLDocument doc;
  const tinyxml2::XMLError status = LoadXmlFile(&doc, path);
  tinyxml2::XMLElement* input = nullptr;
  // Only a missing file starts a new document. Any other load error leaves `input` null and ends
  // in the refusal below.
  if (status == tinyxml2::XML_ERROR_FILE_NOT_FOUND) {
    doc.Clear();
    doc.InsertEndChild(doc.NewDeclaration());
    input = doc.NewElement("input");
    doc.InsertEndChild(input);
  } else if (status == tinyxml2::XML_SUCCESS) {
    input = doc.FirstChildElement("input");
  }
  if (!input) {
    if (error) {
      *error = path + ": not a key file (XML with an \"input\" element); it is kept as it is";
    }
    return false;
  }
  tinyxml2::XMLElement* list = input->FirstChildElement("input_list");
  if (!list) list = input->InsertNewChildElement("input_list");

  for (const KeyLaneCodes& wanted : lanes) {
    bool written = false;
    // The walk goes on after a match so that later lines of the same channel are emptied too. If
    // `lanes` names a channel twice, the later entry wins.
    for (tinyxml2::XMLElement* line = list->FirstChildElement("line"); line;
         line = line->NextSiblingElement("line")) {
      int side = 0;
      int lane = 0;
      if (!ReadChannel(line->Attribute("ch"), &side, &lane)) continue;
      if (side != wanted.side || lane != wanted.lane) continue;
      ReplaceCodes(line, written ? nullptr : &wanted.codes);
      written = true;
    }
    if (!written) {
      tinyxml2::XMLElement* line = list->InsertNewChildElement("line");
      line->SetAttribute("ch", KeyChannelText(wanted.side, wanted.lane).c_str());
      ReplaceCodes(line, &wanted.codes);
    }
  }
  tinyxml2::XMLPrinter printer;
  doc.Print(&printer);
  // CStrSize counts the terminating null, which must not reach the file: 101 means 100 bytes of
  // text.
  return WriteFileAtomically(
      path, std::string_view(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1)), error);
}

}  // namespace q2
