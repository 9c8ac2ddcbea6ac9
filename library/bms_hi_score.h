// The stored best result of one chart and player (table `bmsscore_002`,
// keyed by `bms_hash` and `player_key`), with its seal `score_hash`: a SHA-1
// over the row's values mixed with the seal salts of Secrets(). A row whose
// seal does not match its values reads as never played.
//
// Main thread only; Save runs after the play threads have stopped.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "library/play_record.h"
#include "platform/clock.h"

namespace q2 {

class Database;

// The single player of the system.
inline constexpr const char kPlayerKey[] = "pelmora";

class BMSHiScore {
 public:
  BMSHiScore() { Reset(); }
  virtual ~BMSHiScore() = default;

  // Result 7, playrank 8, every counter, score, rate and ratio 0; the keys
  // stay.
  void Reset();

  // Reads the row of (bms_hash, player_key). With no row the record keeps
  // what it had; a row whose seal does not match is read as Reset(). Returns
  // the select's result (true also when no row exists).
  bool Load(Database* db, const std::string& bms_hash, const std::string& player_key);

  // Merges a finished play `s` into the record and writes
  // the row (update when it exists, else insert) with a fresh seal and `now`
  // (seconds since 1970) as its update time.
  // The play is counted under its own result: play_count(s.result + 1) grows
  // by one for a result 0..6. The play replaces the best values as one unit
  // when its result is better, or equal with a higher score. False when the
  // existence check or the write fails; the record in memory keeps the merged
  // values either way.
  bool Save(const PlayRecord& s, Database* db, const std::string& bms_hash,
            const std::string& player_key, int64_t now = WallClockSeconds());

  // The merge of a finished play against the stored row, in one immediate
  // transaction so that no other writer of the file comes between the read
  // and the write: the record is Reset() and Load()ed from `db`, then Save()d
  // with `s`. A second process that saved a better play meanwhile keeps it,
  // and every play is counted once. False, with nothing written, when the
  // write lock cannot be had (busy past the connection's busy timeout), the
  // read fails or the write fails.
  bool MergeAndSave(const PlayRecord& s, Database* db, const std::string& bms_hash,
                    const std::string& player_key, int64_t now = WallClockSeconds());

  // The 40-digit seal of the current values (bms_hash is not part of it).
  std::string ComputeSeal() const;

  // Sum of play_count[0..6].
  int TotalPlays() const;

  std::string bms_hash;
  std::string player_key;
  int result;         // PlayResult 0..6; 7 = no result
  int playrank;       // 0 ssss .. 8 e
  int play_count[7];  // play_count1..7: plays per result 0..6
  int64_t score;      // non-negative

  double play_rate;  // percent 0..100
  int64_t ex_score;
  int notes_count;
  int max_combo;
  int judge_count[7];   // judge_count1..7 per JudgeKind
  int timing_count[3];  // timing_count1..3
  int mine_count;
  // Seconds since 1970 of the stored row's last write (the last play); 0
  // when there is none. Not part of the seal.
  int64_t update_timestamp;
  double combo_rate;     // percent; not stored
  double judge_rate[5];  // percent of notes for perfect..safe; not stored

 private:
  friend bool LoadPlayerScores(Database* db, const std::string& player,
                               std::unordered_map<std::string, BMSHiScore>* out);
  void ComputeRates();
};

// Every stored score of `player`, by bms_hash, each read as Load reads it
// (a row whose seal does not match reads as never played). The select's
// result.
bool LoadPlayerScores(Database* db, const std::string& player,
                      std::unordered_map<std::string, BMSHiScore>* out);

}  // namespace q2
