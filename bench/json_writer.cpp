// q2tool's JSON writer against nlohmann-json on the document chart-dump
// writes for a large chart: 200,000 objects of six fields each (positions
// and times as reals, ids and kinds as integers), pretty-printed, into
// memory. Measured side by side in one run; prints the time of each and the
// ratio, and checks that both texts parse to the same values.
//
//   bench_json_writer [objects]
#include "tools/q2tool/json_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Object {
  double position, end_position, judge_from, time_ms;
  int sound_id, kind;
};

// Builds the same objects on each call, since the values depend only on the index. For i = 9, p is
// 9 * 157.5 + 2 * 0.25 = 1418, so end_position is 2048, judge_from 1339.25, sound_id 10 and kind
// -1.
std::vector<Object> MakeObjects(int n) {
  std::vector<Object> objects(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // p is always a multiple of 0.25 and so prints short; the division for time_ms gives the long
    // fractions that make number formatting work.
    const double p = i * 157.5 + (i % 7) * 0.25;
    objects[static_cast<size_t>(i)] = {p,
                                       i % 9 == 0 ? p + 630 : 0,
                                       p - 78.75,
                                       p / 2.52 * 1.0001,
                                       1 + i % 1295,
                                       i % 3 == 0 ? -1 : 0};
  }
  return objects;
}

std::string WithOwnWriter(const std::vector<Object>& objects) {
  q2tool::JsonWriter json(true);
  json.BeginObject().Key("objects").BeginArray();
  for (const Object& o : objects) {
    json.BeginObject()
        .Field("position", o.position)
        .Field("end_position", o.end_position)
        .Field("sound_id", o.sound_id)
        .Field("judge_from", o.judge_from)
        .Field("kind", o.kind)
        .Field("time_ms", o.time_ms)
        .EndObject();
  }
  json.EndArray().EndObject();
  json.Finish();
  return json.text();
}

std::string WithLibrary(const std::vector<Object>& objects) {
  nlohmann::ordered_json doc;
  // The reference points into doc, so no further key may be added to doc while list is in use:
  // ordered_json keeps its members in a vector, which can move them.
  nlohmann::ordered_json& list = doc["objects"] = nlohmann::ordered_json::array();
  for (const Object& o : objects) {
    // A braced list of pairs that each start with a string becomes one JSON object, its keys kept
    // in this order.
    list.push_back({{"position", o.position},
                    {"end_position", o.end_position},
                    {"sound_id", o.sound_id},
                    {"judge_from", o.judge_from},
                    {"kind", o.kind},
                    {"time_ms", o.time_ms}});
  }
  return doc.dump(2);
}

// Each run overwrites *out, so the caller gets the last run's text; storing it is part of the time
// measured.
template <typename F>
double MedianMs(F&& f, std::string* out) {
  std::vector<double> times;
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    *out = f();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // With five runs this is times[2], the third fastest, so one or two slow runs do not shift the
  // figure.
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to 1000 like any smaller count.
  const int n = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 200000;
  const std::vector<Object> objects = MakeObjects(n);
  std::string own, library;
  const double own_ms = MedianMs([&] { return WithOwnWriter(objects); }, &own);
  const double library_ms = MedianMs([&] { return WithLibrary(objects); }, &library);
  // Comparing parsed values ignores layout and key order, and 630 equals 630.0, but a real that
  // lost digits counts as a difference.
  const bool same = nlohmann::json::parse(own) == nlohmann::json::parse(library);
  std::printf("JSON of %d objects: own writer %.1f ms (%.1f MB), nlohmann-json %.1f ms (%.1f MB)\n",
              n, own_ms, own.size() / 1e6, library_ms, library.size() / 1e6);
  // Above 1 means the own writer is faster: 100 ms against 25 ms prints 4.00x.
  std::printf("own writer: %.2fx the speed of nlohmann-json; same values: %s\n",
              library_ms / own_ms, same ? "yes" : "NO");
  // Only differing values fail the run, never a slow time.
  return same ? 0 : 1;
}
