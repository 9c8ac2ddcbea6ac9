/*
 * Maps the first token of a chart line to its keyword through a constant table of upper-case
 * names. The names are grouped by the letter after "#", and an index built at compile time gives
 * each letter its slice of the table, so a lookup compares the token with the names of one letter
 * only. A new keyword needs just an entry within its letter's group, as the index follows from the
 * table. Nothing here changes at run time.
 */
#include "chart/bms_header_keywords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace q2 {
namespace {

struct KeywordName {
  std::string_view name;  // upper case, "#" and a letter first
  HeaderKeyword keyword;
};

// In the order of the letter after the "#", which the index below relies on.
constexpr KeywordName kKeywordNames[] = {
    {"#ARTIST", HeaderKeyword::kArtist},
    {"#BMSFMT_QRLSETSKIN", HeaderKeyword::kSkin},
    {"#BANNER", HeaderKeyword::kBanner},
    {"#BACKBMP", HeaderKeyword::kBackBmp},
    {"#BPM", HeaderKeyword::kBpm},
    {"#COMMENT", HeaderKeyword::kComment},
    {"#CATEGORYIMAGE", HeaderKeyword::kCategoryImage},
    {"#DISPLAYBPM", HeaderKeyword::kDisplayBpm},
    {"#DIFFICULTY", HeaderKeyword::kDifficulty},
    {"#DEFEXRANK", HeaderKeyword::kDefExRank},
    {"#DEFJUDGERANGE", HeaderKeyword::kDefJudgeRange},
    {"#DEMO", HeaderKeyword::kDemo},
    {"#DEMOFILE", HeaderKeyword::kDemoFile},
    {"#GENRE", HeaderKeyword::kGenre},
    {"#LANETYPE", HeaderKeyword::kLaneType},
    {"#LNOBJ", HeaderKeyword::kLnObj},
    {"#OPTION", HeaderKeyword::kOption},
    {"#PLAYLEVEL", HeaderKeyword::kPlaylevel},
    {"#POORBGA", HeaderKeyword::kPoorBga},
    {"#PLAYER", HeaderKeyword::kPlayer},
    {"#RANK", HeaderKeyword::kRank},
    {"#RANDOM", HeaderKeyword::kRandom},
    {"#SUBTITLE", HeaderKeyword::kSubtitle},
    {"#SUBARTIST", HeaderKeyword::kSubartist},
    {"#STAGEFILE", HeaderKeyword::kStageFile},
    {"#SETRANDOM", HeaderKeyword::kSetRandom},
    {"#SWITCH", HeaderKeyword::kSwitch},
    {"#SETSWITCH", HeaderKeyword::kSetSwitch},
    {"#STATICBRANCH", HeaderKeyword::kStaticBranch},
    {"#TITLE", HeaderKeyword::kTitle},
    {"#TOTAL", HeaderKeyword::kTotal},
};

// Only the letter after "#" has to ascend; names sharing it may stand in any order, as
// "#BMSFMT_QRLSETSKIN" before "#BANNER" does. The 'A'..'Z' test also keeps the subtraction in
// IndexByLetter within 0..25.
constexpr bool InLetterOrder() {
  for (size_t i = 0; i < std::size(kKeywordNames); ++i) {
    const std::string_view name = kKeywordNames[i].name;
    if (name.size() < 2 || name[0] != '#' || name[1] < 'A' || name[1] > 'Z') return false;
    if (i > 0 && kKeywordNames[i - 1].name[1] > name[1]) return false;
  }
  return true;
}
static_assert(InLetterOrder());

// The entries [begin, end) of kKeywordNames whose letter after "#" is one
// letter, for each of 'A'..'Z'.
struct EntryRange {
  uint8_t begin = 0;
  uint8_t end = 0;
};

constexpr std::array<EntryRange, 26> IndexByLetter() {
  std::array<EntryRange, 26> index{};
  for (size_t i = 0; i < std::size(kKeywordNames); ++i) {
    EntryRange& range = index[static_cast<size_t>(kKeywordNames[i].name[1] - 'A')];
    // An empty range means the letter is new, so its begin is set once while end moves with each
    // entry: "#ARTIST" gives A [0, 1), the four B names give [1, 5). Letters without a name stay
    // [0, 0).
    if (range.begin == range.end) range.begin = static_cast<uint8_t>(i);
    range.end = static_cast<uint8_t>(i + 1);
  }
  return index;
}

constexpr std::array<EntryRange, 26> kEntriesByLetter = IndexByLetter();

constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only `text` is folded, so a lower-case letter in `word` could never match.
bool EqualsUpper(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (UpperAscii(text[i]) != word[i]) return false;
  }
  return true;
}

}  // namespace

HeaderKeyword FindHeaderKeyword(std::string_view token) {
  // Every name is "#" and a letter first: only the entries of that letter
  // can match.
  if (token.size() < 2 || token[0] != '#') return HeaderKeyword::kNone;
  const char letter = UpperAscii(token[1]);
  // Channel lines such as "#00111:" leave here, before the letter is used as an index.
  if (letter < 'A' || letter > 'Z') return HeaderKeyword::kNone;
  const EntryRange range = kEntriesByLetter[static_cast<size_t>(letter - 'A')];
  for (size_t i = range.begin; i < range.end; ++i) {
    // The whole token must match: "#BPM01" is not "#BPM" and ends as kNone.
    if (EqualsUpper(token, kKeywordNames[i].name)) return kKeywordNames[i].keyword;
  }
  return HeaderKeyword::kNone;
}

// Words inside a block, such as "#IF" or "#CASE", have no table entry and so arrive as kNone,
// which gives false.
bool IsBranchKeyword(HeaderKeyword keyword) {
  return keyword == HeaderKeyword::kRandom || keyword == HeaderKeyword::kSetRandom ||
         keyword == HeaderKeyword::kSwitch || keyword == HeaderKeyword::kSetSwitch ||
         keyword == HeaderKeyword::kStaticBranch;
}

}  // namespace q2
