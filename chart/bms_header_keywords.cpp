#include "chart/bms_header_keywords.h"

namespace q2 {
namespace {

struct KeywordName {
  std::string_view name;  // upper case
  HeaderKeyword keyword;
};

constexpr KeywordName kKeywordNames[] = {
    {"#LANETYPE", HeaderKeyword::kLaneType},
    {"#BMSFMT_QRLSETSKIN", HeaderKeyword::kSkin},
    {"#TITLE", HeaderKeyword::kTitle},
    {"#SUBTITLE", HeaderKeyword::kSubtitle},
    {"#GENRE", HeaderKeyword::kGenre},
    {"#ARTIST", HeaderKeyword::kArtist},
    {"#SUBARTIST", HeaderKeyword::kSubartist},
    {"#PLAYLEVEL", HeaderKeyword::kPlaylevel},
    {"#COMMENT", HeaderKeyword::kComment},
    {"#STAGEFILE", HeaderKeyword::kStageFile},
    {"#BANNER", HeaderKeyword::kBanner},
    {"#BACKBMP", HeaderKeyword::kBackBmp},
    {"#CATEGORYIMAGE", HeaderKeyword::kCategoryImage},
    {"#DISPLAYBPM", HeaderKeyword::kDisplayBpm},
    {"#DIFFICULTY", HeaderKeyword::kDifficulty},
    {"#BPM", HeaderKeyword::kBpm},
    {"#TOTAL", HeaderKeyword::kTotal},
    {"#RANK", HeaderKeyword::kRank},
    {"#DEFEXRANK", HeaderKeyword::kDefExRank},
    {"#LNOBJ", HeaderKeyword::kLnObj},
    {"#POORBGA", HeaderKeyword::kPoorBga},
    {"#OPTION", HeaderKeyword::kOption},
    {"#DEFJUDGERANGE", HeaderKeyword::kDefJudgeRange},
    {"#DEMO", HeaderKeyword::kDemo},
    {"#DEMOFILE", HeaderKeyword::kDemoFile},
    {"#PLAYER", HeaderKeyword::kPlayer},
    {"#RANDOM", HeaderKeyword::kRandom},
    {"#SETRANDOM", HeaderKeyword::kSetRandom},
    {"#SWITCH", HeaderKeyword::kSwitch},
    {"#SETSWITCH", HeaderKeyword::kSetSwitch},
    {"#STATICBRANCH", HeaderKeyword::kStaticBranch},
};

constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsUpper(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (UpperAscii(text[i]) != word[i]) return false;
  }
  return true;
}

}  // namespace

HeaderKeyword FindHeaderKeyword(std::string_view token) {
  for (const KeywordName& entry : kKeywordNames) {
    if (EqualsUpper(token, entry.name)) return entry.keyword;
  }
  return HeaderKeyword::kNone;
}

bool IsBranchKeyword(HeaderKeyword keyword) {
  return keyword == HeaderKeyword::kRandom || keyword == HeaderKeyword::kSetRandom ||
         keyword == HeaderKeyword::kSwitch || keyword == HeaderKeyword::kSetSwitch ||
         keyword == HeaderKeyword::kStaticBranch;
}

}  // namespace q2
