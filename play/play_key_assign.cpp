/*
 * Fills a table of input codes per side and lane from an XML file and answers lookups in it. The
 * constructor marks every slot empty, Load overwrites just the slots the file names, and Codes
 * hands out one lane's row by reference. Since Load writes straight into the table without a lock,
 * it has to finish before another thread calls Codes.
 */
#include "play/play_key_assign.h"

#include <tinyxml2.h>

#include "base/bms_number_text.h"
#include "base/smart_change_directory.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "platform/xml_file.h"

namespace q2 {

PlayKeyAssign::PlayKeyAssign() {
  for (LaneCodes& lane : side1_codes) lane.fill(-1);
  for (LaneCodes& lane : side2_codes) lane.fill(-1);
}

bool PlayKeyAssign::Load(const std::string& path) {
  std::string resolved = ResolvePath(path);
  tinyxml2::XMLDocument document;
  if (LoadXmlFile(&document, resolved) != tinyxml2::XML_SUCCESS) return false;

  // The file is read from inside its own directory, as every loader does.
  SmartChangeDirectory guard;
  size_t slash = resolved.find_last_of('/');
  if (slash != std::string::npos) ChangeDirectoryStepwise(resolved.substr(0, slash + 1));

  if (DebugTraceEnabled()) {
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    DebugTrace("\n\n%s\n\n", printer.CStr());
  }

  const tinyxml2::XMLElement* input = document.FirstChildElement("input");
  const tinyxml2::XMLElement* list = input ? input->FirstChildElement("input_list") : nullptr;
  // A document that parses but has no input_list still counts as loaded, with all codes unchanged.
  if (!list) return true;
  for (const tinyxml2::XMLElement* line = list->FirstChildElement("line"); line;
       line = line->NextSiblingElement("line")) {
    const char* channel = line->Attribute("ch");
    if (!channel || channel[0] == '\0') continue;
    std::array<LaneCodes, kLaneCount>* side = nullptr;
    if (channel[0] == '1') side = &side1_codes;
    if (channel[0] == '2') side = &side2_codes;
    if (!side) continue;
    // The digits after the side character are base 36: "11" is side 1 lane 1, "1Z" is side 1 lane
    // 35.
    int lane = bms_numbers::LeadingDigits(channel + 1, 36);
    if (lane < 0 || lane >= kLaneCount) continue;
    // Slots restart at 0 for each line, so a second line for the same lane overwrites from the
    // first slot on.
    int slot = 0;
    for (const tinyxml2::XMLElement* code = line->FirstChildElement("dxi_index");
         code && slot < kCodesPerLane; code = code->NextSiblingElement("dxi_index")) {
      // An element without text still uses up a slot and stores 0, which is a code and does not
      // end the list as -1 would.
      const char* text = code->GetText();
      (*side)[lane][slot++] = text ? bms_numbers::LeadingInt(text) : 0;
    }
  }
  return true;
}

const PlayKeyAssign::LaneCodes& PlayKeyAssign::Codes(int side, int lane) const {
  // Static, because the function returns a reference that must stay valid after the call.
  static const LaneCodes kNoCodes = {-1, -1, -1, -1};
  if (lane < 0 || lane >= kLaneCount) return kNoCodes;
  if (side == 1) return side1_codes[lane];
  if (side == 2) return side2_codes[lane];
  return kNoCodes;
}

}  // namespace q2
