// Sorting of the chart's lists by position.
//
// The chart format fixes one sorting procedure for every list: an exchange
// sort (for i, for j > i: if j lies before i exchange them, otherwise mark j
// when it is at the same position with the same id). It is not stable, and
// the order it leaves among objects at equal positions decides later steps
// (long-note pairing, overlap removal, which tempo or stop applies first).
// The functions here produce exactly that order, and exactly those marks,
// in O(n log n) for lists without ties and close to that with ties, instead
// of the procedure's O(n^2).
//
// Positions must not be NaN (the parser never makes one). Pure functions;
// safe on any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "chart/bms_play_data.h"

namespace q2 {

// One object read from a channel line.
struct BMSParseRecord {
  int measure = 0;
  double position = 0;  // ticks: first inside the measure, absolute after alignment
  int id = 0;           // the object id (channel 03: the BPM); 0 marks it for removal
};

// The permutation the exchange procedure leaves: element k of the result is
// the index (into `positions`) of the record that ends at place k. When
// `ids` is not empty (same length as `positions`) the procedure's duplicate
// marking runs too and `marked` (resized to the length) flags every record
// it marks; marked records keep their place in the order.
std::vector<int> ExchangeSortOrder(std::span<const double> positions, std::span<const int> ids,
                                   std::vector<uint8_t>* marked);

// Sorts `records` with the procedure; duplicates get id 0 and stay in the
// list at the place the procedure leaves them.
void ExchangeSortMarking(std::vector<BMSParseRecord>* records);

// ExchangeSortMarking, then every record with an id below 1 removed.
// Returns the number removed.
int ExchangeSortAndRemove(std::vector<BMSParseRecord>* records);

// Sorts play objects by position with the procedure, no marking.
void ExchangeSortObjects(std::vector<PlayObject>* objects);

// The tempo variant of the procedure: a pair is a duplicate when position
// and BPM are equal, and a marked pair drops out of the sort at once. The
// result equals dropping every pair that repeats an earlier pair (in list
// order) and sorting the rest with the procedure. Returns the number removed.
int ExchangeSortTempoPairs(std::vector<BpmEvent>* pairs);

}  // namespace q2
