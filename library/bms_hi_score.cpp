/*
 * Keeps the best result of a chart and player, in memory and in the bmsscore_002 table. A finished
 * play goes through MergeAndSave, which resets the record, reads the stored row with Load, then
 * merges and writes with Save, so that read and write share one transaction. Load and
 * LoadPlayerScores both fill records through LoadCallback and accept the values only when
 * ComputeSeal reproduces the stored score_hash. Save therefore has to seal after its last change
 * to a sealed value, and what it stores has to read back to the same text.
 */
#include "library/bms_hi_score.h"

#include <cstdlib>
#include <cstring>

#include "base/sha1.h"
#include "base/text_format.h"
#include "library/sqlite_exec.h"
#include "library/system_settings.h"
#include "platform/trace.h"

namespace q2 {

namespace {

// Counters add as unsigned 32-bit values, so a huge stored value wraps
// instead of overflowing.
int WrapAdd(int a, int64_t b) {
  // Both operands are cut to their low 32 bits, so 2147483647 plus 1 gives -2147483648 instead of
  // undefined signed overflow.
  return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

// Result 7 lies one past the worst real result, so in Save a play with result 0..6 replaces a
// reset record even when its score is 0.
void BMSHiScore::Reset() {
  result = 7;
  playrank = 8;
  for (int& c : play_count) c = 0;
  score = 0;
  play_rate = 0;
  ex_score = 0;
  notes_count = 0;
  max_combo = 0;
  for (int& c : judge_count) c = 0;
  for (int& c : timing_count) c = 0;
  mine_count = 0;
  update_timestamp = 0;
  combo_rate = 0;
  for (double& r : judge_rate) r = 0;
}

// The sum goes into the seal, so a different overflow rule here would unseal rows whose counts
// wrap.
int BMSHiScore::TotalPlays() const {
  int sum = 0;
  for (int c : play_count) sum = WrapAdd(sum, c);
  return sum;
}

// The rates are not stored, so code that fills the counts has to call this afterwards. A record
// without notes keeps rates of 0, which avoids a division by zero. With 500 notes, a max_combo of
// 450 gives 90.0.
void BMSHiScore::ComputeRates() {
  combo_rate = 0;
  for (double& r : judge_rate) r = 0;
  if (notes_count <= 0) return;
  combo_rate = static_cast<double>(max_combo) / notes_count * 100.0;
  // Only the first five of the seven judge counts have a rate.
  for (int i = 0; i < 5; ++i) {
    if (judge_count[i] > 0)
      judge_rate[i] = static_cast<double>(judge_count[i]) / notes_count * 100.0;
  }
}

// The values are streamed in the order of the format's slots, and the hash covers the resulting
// text. Changing a slot, the order or the set of values makes stored seals stop matching, so their
// rows would read as never played. update_timestamp is left out, which lets Save set it after
// sealing.
std::string BMSHiScore::ComputeSeal() const {
  const SecretSettings& secrets = Secrets();
  const uint32_t offset =
      static_cast<uint32_t>(std::strtoul(secrets.seal_offset.c_str(), nullptr, 10));
  TextFormat text("%s%s%d%d%d%d%d%d%d%d%d%d%u%f%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%s%u");
  text << secrets.seal_salt_1 << player_key << int32_t{result} << int32_t{playrank};
  for (int c : play_count) text << int32_t{c};
  // A score that fits 32 bits is sealed exactly as it always was (the offset
  // added as an unsigned 32-bit sum), so stored rows keep their seal; a
  // larger one is written whole.
  const bool fits = score >= 0 && score <= int64_t{UINT32_MAX};
  text << int32_t{TotalPlays()};
  if (fits) {
    text << static_cast<uint32_t>(score);
  } else {
    text << score;
  }
  text << play_rate << ex_score << int32_t{notes_count} << int32_t{max_combo};
  for (int c : judge_count) text << int32_t{c};
  for (int c : timing_count) text << int32_t{c};
  text << int32_t{mine_count} << static_cast<int32_t>(WrapAdd(notes_count, max_combo))
       << secrets.seal_salt_2;
  // The 32-bit sum wraps: a score of 4294967295 with an offset of 2 would be sealed as 1. A score
  // outside the 32-bit range takes the 64-bit sum instead.
  if (fits) {
    text << static_cast<uint32_t>(static_cast<uint32_t>(score) + offset);
  } else {
    text << static_cast<int64_t>(static_cast<uint64_t>(score) + offset);
  }
  return Sha1OfText(text.str());
}

namespace {

// The stored seal is kept beside the record, not in it, so that it can be compared with a freshly
// computed one.
struct LoadContext {
  BMSHiScore* record;
  std::string stored_seal;
  bool found = false;
};

// Columns are matched by name, so their order in the table does not matter, and a column the row
// lacks leaves the record's earlier value. The seal is not checked here; the caller does that once
// the row is complete.
int LoadCallback(void* context, int count, char** values, char** names) {
  auto* ctx = static_cast<LoadContext*>(context);
  BMSHiScore& r = *ctx->record;
  ctx->found = true;
  for (int i = 0; i < count; ++i) {
    const char* name = names[i] ? names[i] : "";
    const char* value = values[i];
    DebugTrace("%s%s = %s", i == 0 ? "" : ", ", name, value ? value : "");
    auto as_int = [value] { return static_cast<int>(ColumnInteger(value)); };
    int index = 0;
    if (std::strcmp(name, "bms_hash") == 0) {
      r.bms_hash = std::string(ColumnText(value));
    } else if (std::strcmp(name, "player_key") == 0) {
      r.player_key = std::string(ColumnText(value));
    } else if (std::strcmp(name, "score_hash") == 0) {
      ctx->stored_seal = std::string(ColumnText(value));
    } else if (std::strcmp(name, "result") == 0) {
      r.result = as_int();
    } else if (std::strcmp(name, "playrank") == 0) {
      r.playrank = as_int();
    } else if (std::sscanf(name, "play_count%d", &index) == 1 && index >= 1 && index <= 7 &&
               std::strlen(name) == 11) {
      // sscanf accepts text after the number, so the length test is what rejects a name such as
      // play_count1x. The range test keeps the index inside the array: play_count7 goes to element
      // 6.
      r.play_count[index - 1] = as_int();
    } else if (std::strcmp(name, "score") == 0) {
      // Rows written while scores were 32-bit hold a score past 2^31 as its
      // negative 32-bit image; it reads back as the score it was.
      r.score = ColumnInteger(value);
      // For example, a stored -1 reads as 4294967295 and -2147483648 as 2147483648. A value below
      // INT32_MIN cannot be such an image and stays as it is.
      if (r.score < 0 && r.score >= INT32_MIN) r.score = static_cast<uint32_t>(r.score);
    } else if (std::strcmp(name, "play_rate") == 0) {
      r.play_rate = ColumnReal(value);
    } else if (std::strcmp(name, "ex_score") == 0) {
      r.ex_score = ColumnInteger(value);
    } else if (std::strcmp(name, "notes_count") == 0) {
      r.notes_count = as_int();
    } else if (std::strcmp(name, "max_combo") == 0) {
      r.max_combo = as_int();
    } else if (std::sscanf(name, "judge_count%d", &index) == 1 && index >= 1 && index <= 7 &&
               std::strlen(name) == 12) {
      r.judge_count[index - 1] = as_int();
    } else if (std::sscanf(name, "timing_count%d", &index) == 1 && index >= 1 && index <= 3 &&
               std::strlen(name) == 13) {
      r.timing_count[index - 1] = as_int();
    } else if (std::strcmp(name, "mine_count") == 0) {
      r.mine_count = as_int();
    } else if (std::strcmp(name, "update_timestamp") == 0) {
      r.update_timestamp = ColumnInteger(value);
    }
    // Unknown columns: ignored.
  }
  DebugTrace("\n");
  return 0;
}

// Runs once per row, so the flag stays false when the select finds none.
int FoundCallback(void* context, int, char**, char**) {
  *static_cast<bool*>(context) = true;
  return 0;
}

// The stored real of play_rate: the value at the six decimals it is sealed
// with, so that what is read back seals as it was sealed when written.
double SixDecimals(double value) {
  // The largest double takes 309 digits before the point, so 512 bytes hold any finite value with
  // its sign and six decimals.
  char text[512];
  std::snprintf(text, sizeof text, "%f", value);
  return std::strtod(text, nullptr);
}

}  // namespace

bool LoadPlayerScores(Database* db, const std::string& player,
                      std::unordered_map<std::string, BMSHiScore>* out) {
  struct Context {
    std::unordered_map<std::string, BMSHiScore>* out;
  } context{out};
  // A lambda without captures converts to a plain function pointer, so the output map has to
  // travel through the context argument.
  auto callback = [](void* c, int count, char** values, char** names) {
    auto* ctx = static_cast<Context*>(c);
    BMSHiScore loaded;
    LoadContext row{&loaded};
    LoadCallback(&row, count, values, names);
    loaded.ComputeRates();
    // A row whose seal does not match reads as never played, as in Load.
    if (loaded.ComputeSeal() != row.stored_seal) {
      std::string hash = loaded.bms_hash, key = loaded.player_key;
      loaded.Reset();
      loaded.bms_hash = std::move(hash);
      loaded.player_key = std::move(key);
    }
    // The key is copied first, so it does not depend on the record that is being handed over. A
    // later row with the same hash replaces the earlier one.
    std::string hash = loaded.bms_hash;
    (*ctx->out)[std::move(hash)] = std::move(loaded);
    return 0;
  };
  return sqlite_exec("select * from bmsscore_002 where player_key = ?", db, {player}, callback,
                     &context);
}

bool BMSHiScore::Load(Database* db, const std::string& hash, const std::string& player) {
  // Read into a copy: a missing row or a failed select leaves this record.
  BMSHiScore loaded;
  loaded.bms_hash = bms_hash;
  loaded.player_key = player_key;
  LoadContext context{&loaded};
  bool ok = sqlite_exec("select * from bmsscore_002 where bms_hash = ? and player_key = ?", db,
                        {hash, player}, LoadCallback, &context);
  if (!ok || !context.found) return ok;

  loaded.ComputeRates();
  const std::string seal = loaded.ComputeSeal();
  DebugTrace("score_hash1: %s\n", context.stored_seal.c_str());
  DebugTrace("score_hash2: %s\n", seal.c_str());
  // The keys are taken over before the seal is judged, because Reset keeps them: a rejected row
  // still leaves the record naming its chart and player.
  bms_hash = loaded.bms_hash;
  player_key = loaded.player_key;
  if (seal != context.stored_seal) {
    DebugTrace("ハッシュが違いました。\n");
    Reset();
    return ok;
  }
  *this = loaded;
  return ok;
}

bool BMSHiScore::Save(const PlayRecord& s, Database* db, const std::string& hash,
                      const std::string& player, int64_t now) {
  bms_hash = hash;
  player_key = player;

  // Every saved play is counted under the result it earned.
  if (s.result >= 0 && s.result <= 6) play_count[s.result] = WrapAdd(play_count[s.result], 1);

  // A lower result number is better, and the score only decides between equal results. A play with
  // result 2 replaces a stored 3 even with a lower score; an exact tie keeps the old values.
  const bool better = s.result < result || (s.result == result && s.score > score);
  if (better) {
    result = s.result;
    playrank = s.playrank;
    score = s.score;
    ex_score = s.ex_score;
    notes_count = s.notes_count;
    max_combo = s.max_combo;
    for (int i = 0; i < 7; ++i) judge_count[i] = s.judge_count[static_cast<size_t>(i)];
    for (int i = 0; i < 3; ++i) timing_count[i] = s.timing_count[static_cast<size_t>(i)];
    mine_count = s.mine_count;
    // The play's rate is in hundredths of a percent: 9550 becomes 95.5.
    play_rate = s.play_rate * 0.01;
    ComputeRates();
  }

  bool found = false;
  if (!sqlite_exec("select * from bmsscore_002 where bms_hash = ? and player_key = ?", db,
                   {bms_hash, player_key}, FoundCallback, &found)) {
    return false;
  }

  // Sealed only now, when the play count and the best values are final.
  const std::string seal = ComputeSeal();
  // The order must follow the placeholders of both statements below. These 27 values are common to
  // them; the two keys go last for the update's where clause and first for the insert.
  SqlParams values = {seal, result, playrank};
  for (int c : play_count) values.emplace_back(c);
  values.insert(values.end(), {score, SixDecimals(play_rate), ex_score, notes_count, max_combo});
  for (int c : judge_count) values.emplace_back(c);
  for (int c : timing_count) values.emplace_back(c);
  values.insert(values.end(), {mine_count, now});
  update_timestamp = now;

  if (found) {
    values.insert(values.end(), {bms_hash, player_key});
    return sqlite_exec(
        "update bmsscore_002 set score_hash = ?,result = ?,playrank = ?,play_count1 = ?,"
        "play_count2 = ?,play_count3 = ?,play_count4 = ?,play_count5 = ?,play_count6 = ?,"
        "play_count7 = ?,score = ?,play_rate = ?,ex_score = ?,notes_count = ?,max_combo = ?,"
        "judge_count1 = ?,judge_count2 = ?,judge_count3 = ?,judge_count4 = ?,judge_count5 = ?,"
        "judge_count6 = ?,judge_count7 = ?,timing_count1 = ?,timing_count2 = ?,"
        "timing_count3 = ?,mine_count = ?,update_timestamp = ? "
        "where bms_hash = ? and player_key = ?",
        db, values);
  }
  values.insert(values.begin(), {bms_hash, player_key});
  return sqlite_exec(
      "insert into bmsscore_002(bms_hash,player_key,score_hash,result,playrank,play_count1,"
      "play_count2,play_count3,play_count4,play_count5,play_count6,play_count7,score,play_rate,"
      "ex_score,notes_count,max_combo,judge_count1,judge_count2,judge_count3,judge_count4,"
      "judge_count5,judge_count6,judge_count7,timing_count1,timing_count2,timing_count3,"
      "mine_count,update_timestamp) "
      "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
      db, values);
}

bool BMSHiScore::MergeAndSave(const PlayRecord& s, Database* db, const std::string& hash,
                              const std::string& player, int64_t now) {
  if (!db) return false;
  // Autocommit is off while a transaction is open, and SQLite does not nest begin. In that case
  // the work joins the caller's transaction, and commit or rollback is left to the caller.
  const bool own_transaction = sqlite3_get_autocommit(db->handle()) != 0;
  // An immediate transaction takes the write lock before the read; a plain begin would let another
  // writer in between Load and Save.
  if (own_transaction && !sqlite_exec("begin immediate;", db)) {
    ReportWriteFailure(db, "the high score is");
    return false;
  }
  bms_hash = hash;
  player_key = player;
  // Load leaves the record as it was when no row exists, so values from an earlier chart would
  // otherwise be merged into this one.
  Reset();
  bool ok = Load(db, hash, player) && Save(s, db, hash, player, now);
  if (own_transaction) {
    if (ok) ok = sqlite_exec("commit;", db);
    // A failed commit can leave the transaction open, while some errors make SQLite roll back by
    // itself. Asking for the autocommit state again avoids a rollback with nothing to undo.
    if (!ok && !sqlite3_get_autocommit(db->handle())) sqlite_exec("rollback;", db);
  }
  if (!ok) ReportWriteFailure(db, "the high score is");
  return ok;
}

}  // namespace q2
