// Fuzz target: the fast exchange-sort emulations of the chart loader against
// a plain transcription of the chart format's procedure, on lists with many
// ties (negative positions included, as negative measure lengths make them).
// Input: pairs of bytes, one record each (position class, id).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "chart/bms_sort.h"

namespace {

constexpr size_t kMaxRecords = 400;

void TranscribedSortMarking(std::vector<q2::BMSParseRecord>* list) {
  std::vector<q2::BMSParseRecord>& a = *list;
  for (size_t i = 0; i + 1 < a.size(); ++i) {
    for (size_t j = i + 1; j < a.size(); ++j) {
      if (a[j].position < a[i].position) {
        std::swap(a[i], a[j]);
      } else if (a[j].position == a[i].position && a[j].id == a[i].id) {
        a[j].id = 0;
      }
    }
  }
}

void TranscribedSortObjects(std::vector<q2::PlayObject>* list) {
  std::vector<q2::PlayObject>& a = *list;
  for (size_t i = 0; i + 1 < a.size(); ++i) {
    for (size_t j = i + 1; j < a.size(); ++j) {
      if (a[j].position < a[i].position) std::swap(a[i], a[j]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<q2::BMSParseRecord> records;
  std::vector<q2::PlayObject> objects;
  for (size_t k = 0; k + 1 < size && records.size() < kMaxRecords; k += 2) {
    const double position = (static_cast<int>(data[k] % 16) - 4) * 315.0;
    const int id = 1 + data[k + 1] % 4;
    // `measure` and `sound_id` carry the original index, so the checks see
    // which record ends where.
    records.push_back(q2::BMSParseRecord{static_cast<int>(records.size()), position, id});
    q2::PlayObject object;
    object.position = position;
    object.sound_id = static_cast<int>(objects.size());
    object.kind = id;
    objects.push_back(object);
  }

  std::vector<q2::BMSParseRecord> want = records;
  TranscribedSortMarking(&want);
  q2::ExchangeSortMarking(&records);
  if (want.size() != records.size()) __builtin_trap();
  for (size_t k = 0; k < want.size(); ++k) {
    if (want[k].measure != records[k].measure || want[k].position != records[k].position ||
        want[k].id != records[k].id) {
      __builtin_trap();
    }
  }

  std::vector<q2::PlayObject> want_objects = objects;
  TranscribedSortObjects(&want_objects);
  q2::ExchangeSortObjects(&objects);
  for (size_t k = 0; k < objects.size(); ++k) {
    if (want_objects[k].sound_id != objects[k].sound_id) __builtin_trap();
  }
  return 0;
}
