// The "#" keywords of a chart's header, in one table for both readers of
// it: the chart parser (which fills the play data) and the header scan
// (which fills the library record). Each reader looks a line's first token
// up here and then reads the value by its own rules; a keyword that one of
// them does not act on is skipped by that reader as if it were unknown.
#pragma once

#include <string_view>

namespace q2 {

enum class HeaderKeyword {
  kNone,  // not a keyword of the table
  // Whole-token keywords.
  kLaneType,       // "#LANETYPE": text
  kSkin,           // "#BMSFMT_QRLSETSKIN": skin file name
  kTitle,          // "#TITLE": text
  kSubtitle,       // "#SUBTITLE": text
  kGenre,          // "#GENRE": text
  kArtist,         // "#ARTIST": text
  kSubartist,      // "#SUBARTIST": text, first free of three slots
  kPlaylevel,      // "#PLAYLEVEL": text (and its leading number)
  kComment,        // "#COMMENT": text
  kStageFile,      // "#STAGEFILE": image file name
  kBanner,         // "#BANNER": image file name
  kBackBmp,        // "#BACKBMP": image file name
  kCategoryImage,  // "#CATEGORYIMAGE": image file name, first free of three slots
  kDisplayBpm,     // "#DISPLAYBPM": tempo or "min,max" shown in place of the chart's
  kDifficulty,     // "#DIFFICULTY": integer 1..5
  kBpm,            // "#BPM": real, the initial tempo
  kTotal,          // "#TOTAL": real, gauge total
  kRank,           // "#RANK": integer judge rank
  kDefExRank,      // "#DEFEXRANK": real, judge rank in percent
  kLnObj,          // "#LNOBJ": object id ending a long note
  kPoorBga,        // "#POORBGA": integer 0..2
  kOption,         // "#OPTION": read by nothing
  kDefJudgeRange,  // "#DEFJUDGERANGE": judge-window text
  kDemo,           // "#DEMO": start or "start,end"
  kDemoFile,       // "#DEMOFILE": file name
  kPlayer,         // "#PLAYER": integer, 3 for both sides
  // Branch commands; their presence marks a chart as having branches.
  kRandom,        // "#RANDOM"
  kSetRandom,     // "#SETRANDOM"
  kSwitch,        // "#SWITCH"
  kSetSwitch,     // "#SETSWITCH"
  kStaticBranch,  // "#STATICBRANCH"
};

// The whole-token keyword `token` names, compared without regard to ASCII
// case; kNone for any other token.
HeaderKeyword FindHeaderKeyword(std::string_view token);

bool IsBranchKeyword(HeaderKeyword keyword);

// The keywords followed by an object id ("#WAV01"), as the prefix before
// the id digits. Upper case.
namespace header_id_prefix {
inline constexpr std::string_view kWav = "#WAV";
inline constexpr std::string_view kExRank = "#EXRANK";
inline constexpr std::string_view kBpm = "#BPM";
inline constexpr std::string_view kExBpm = "#EXBPM";
inline constexpr std::string_view kChangeOption = "#CHANGEOPTION";
inline constexpr std::string_view kStop = "#STOP";
inline constexpr std::string_view kText = "#TEXT";
inline constexpr std::string_view kSetCursor = "#SETCURSOR";
inline constexpr std::string_view kArgb = "#ARGB";
inline constexpr std::string_view kSeek = "#SEEK";
inline constexpr std::string_view kJudgeRange = "#JUDGERANGE";
inline constexpr std::string_view kLnObj = "#LNOBJ";
inline constexpr std::string_view kBmp = "#BMP";
inline constexpr std::string_view kBga = "#BGA";
}  // namespace header_id_prefix

}  // namespace q2
