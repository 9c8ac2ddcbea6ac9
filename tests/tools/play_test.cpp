// q2tool play: headless plays of inline charts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sound_fixtures.h"
#include "tests/support/test_util.h"
#include "tests/tools/tool_json.h"

namespace {

using q2test::RunQ2Tool;
using q2test::ScratchDir;
using q2tool::JsonValue;

// 120 BPM, #RANK 2, measure 1 at 2000 ms: four notes on side 1 lane 1 500 ms
// apart, one each on lanes 2 and 3, a long note on lane 5 from 4000 to
// 5500 ms, two notes on side 2 lane 2.
const char* const kChart =
    "#TITLE play test\n"
    "#BPM 120\n"
    "#RANK 2\n"
    "#TOTAL 200\n"
    "#WAV01 key.wav\n"
    "#00111:01010101\n"
    "#00112:00000100\n"
    "#00113:01\n"
    "#00255:01000001\n"
    "#00122:0101\n";

// Tempo changes (channel 03 and 08), stops (channel 09) and a rank change
// between notes: autoplay must still hit every note perfectly.
const char* const kChangingChart =
    "#BPM 150\n"
    "#RANK 0\n"
    "#BPM01 97.5\n"
    "#BPM02 333.3\n"
    "#STOP01 37\n"
    "#STOP02 5\n"
    "#EXRANK01 50\n"
    "#00103:0078B400\n"
    "#00108:00010002\n"
    "#00109:01000200\n"
    "#001A0:00000001\n"
    "#00111:0101010101010101\n"
    "#00203:5A\n"
    "#00209:0201\n"
    "#00212:01010101\n"
    "#00308:0102\n"
    "#00313:0101010101\n";

// The first member named `key` in document order (depth first), or null.
const JsonValue* FindFirst(const JsonValue& value, const std::string& key) {
  // Tests a member's own name before going into its value, so an outer member wins over one nested
  // inside it. The pointer returned points into the value passed in, which must outlive it.
  for (const auto& [name, member] : value.members()) {
    if (name == key) return &member;
    if (const JsonValue* inner = FindFirst(member, key)) return inner;
  }
  // Objects inside arrays are searched too, in the order of the array.
  for (const JsonValue& item : value.items()) {
    if (const JsonValue* inner = FindFirst(item, key)) return inner;
  }
  return nullptr;
}

// A value as text: integers in decimal, other numbers shortest, strings
// without quotes, arrays as "[a,b,...]".
std::string Text(const JsonValue& value) {
  using Type = JsonValue::Type;
  switch (value.type()) {
    case Type::kNull:
      return "null";
    case Type::kBool:
      return value.boolean() ? "true" : "false";
    case Type::kNumber: {
      int64_t whole = 0;
      // Whole numbers take this way out, so counts compare as plain text such as "9".
      if (value.AsInt64(&whole)) return std::to_string(whole);
      char text[32];
      // Seventeen significant digits are enough for any double to read back as the same value, and
      // the longest such text fits in 32 bytes.
      std::snprintf(text, sizeof text, "%.17g", value.number());
      return text;
    }
    case Type::kString:
      return value.text();
    case Type::kArray: {
      std::string out = "[";
      // The string starts as "[", so its size exceeds 1 once an item has been added, and the comma
      // goes only between items.
      for (const JsonValue& item : value.items()) out += (out.size() > 1 ? "," : "") + Text(item);
      return out + "]";
    }
    case Type::kObject:
      return "{...}";
  }
  return "";
}

// The value text of the first member named `key` of the document `json`.
std::string Field(const std::string& json, const std::string& key) {
  // Parses the document anew on each call. The found value lives inside doc, so it is turned into
  // a string of its own before doc goes away.
  const JsonValue doc = q2test::ParseToolJson(json);
  const JsonValue* found = FindFirst(doc, key);
  // A name that is not there gives a text that no expected value equals, and std::stoi and
  // std::stod throw on it, so a missing member cannot pass as a number.
  return found ? Text(*found) : "<missing>";
}

// "[1, 2, ...]" without blanks and brackets.
std::string JudgeCounts(const std::string& json) {
  std::string counts;
  // Takes "[1,0,1]" from Field and leaves "1,0,1", which the tests compare as one string.
  for (char c : Field(json, "judge_count")) {
    if (c != ' ' && c != '\n' && c != '[' && c != ']') counts += c;
  }
  return counts;
}

// The events as "<ms> <side>:<lane> <kind>[ start| end]".
std::vector<std::string> Events(const std::string& json) {
  std::vector<std::string> events;
  const JsonValue doc = q2test::ParseToolJson(json);
  const JsonValue* list = FindFirst(doc, "events");
  // A document without an event list gives an empty vector, which the tests then see as a wrong
  // count.
  if (!list) return events;
  for (const JsonValue& event : list->items()) {
    char ms[32];
    // Six significant digits drop tiny rounding errors in the times: 2000.001 prints as "2000".
    std::snprintf(ms, sizeof ms, "%g", q2test::Member(event, "ms").number());
    std::string e = std::string(ms) + " " + Text(q2test::Member(event, "side")) + ":" +
                    Text(q2test::Member(event, "lane")) + " " + Text(q2test::Member(event, "kind"));
    // The start and the end of a long note are separate events on the same lane, and these
    // suffixes tell them apart.
    if (q2test::Member(event, "long_note_start").boolean()) e += " start";
    if (q2test::Member(event, "long_note_end").boolean()) e += " end";
    events.push_back(e);
  }
  return events;
}

TEST(ToolPlayTest, AutoplayGivesAllPerfectAndTheTopResult) {
  ScratchDir dir;
  for (const char* chart : {kChart, kChangingChart}) {
    const std::string path = dir.Write("chart.bms", chart);
    q2test::ToolResult r = RunQ2Tool({"play", path, "--autoplay"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The later expectations are built from the count the tool reports, so one set of checks
    // serves both charts.
    const int n = std::stoi(Field(r.out, "notes_count"));
    // Guards against a chart that was read only in part: the smaller one, kChart, has nine notes,
    // with the long note counted as one.
    ASSERT_GT(n, 8);
    // The first of the seven counts is perfect, and all the others must stay at zero.
    EXPECT_EQ(JudgeCounts(r.out), std::to_string(n) + ",0,0,0,0,0,0");
    EXPECT_EQ(Field(r.out, "max_combo"), std::to_string(n));
    EXPECT_EQ(Field(r.out, "combo"), std::to_string(n));
    // Each perfect adds 3, so the nine notes of kChart give 27.
    EXPECT_EQ(Field(r.out, "ex_score"), std::to_string(3 * n));
    EXPECT_EQ(std::stod(Field(r.out, "play_rate")), 10000);
    EXPECT_EQ(Field(r.out, "result"), "0");
    EXPECT_EQ(Field(r.out, "playrank"), "0");
    EXPECT_EQ(std::stod(Field(r.out, "gauge")), 10000);
    EXPECT_EQ(Field(r.out, "failed"), "false");
    EXPECT_GT(std::stod(Field(r.out, "score")), 0);
    EXPECT_GT(std::stod(Field(r.out, "score_base_rate")), 1);
    EXPECT_EQ(Field(r.out, "mine_count"), "0");
  }
}

TEST(ToolPlayTest, APressesFileIsPlayedAtItsTimes) {
  ScratchDir dir;
  const std::string chart = dir.Write("chart.bms", kChart);
  // Measure 1 starts at 2000 ms; the notes of lane 1 are 500 ms apart.
  const std::string presses = dir.Write("presses.txt",
                                        "# lane 1: on time, 40 ms late, 100 ms early\n"
                                        "2000 1 1 down\n2030 1 1 up\n"
                                        "\n"
                                        "2540 1 1 down\n2560 1 1 up\n"
                                        "2900 1 1 down\r\n2920 1 1 up\n"
                                        "   # the long note, released 100 ms early\n"
                                        "4000 1 1 up\n"  // a release of a key that is up
                                        "4000 1 5 down\n5400 1 5 up\n");
  // The event list is asked for with --events, as the checks below need single judgements and not
  // just totals.
  q2test::ToolResult r = RunQ2Tool({"play", chart, "--presses", presses, "--events"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lane1, lane5;
  for (const std::string& e : Events(r.out)) {
    // The blanks on both sides make the match exact, so " 1:1 " does not also pick up a lane such
    // as 1:12.
    if (e.find(" 1:1 ") != std::string::npos) lane1.push_back(e);
    if (e.find(" 1:5 ") != std::string::npos) lane5.push_back(e);
  }
  // The fourth note, due at 3500, is never pressed. It becomes a miss only when its time has run
  // out, so the event comes 172 ms after the note.
  EXPECT_EQ(lane1, (std::vector<std::string>{"2000 1:1 perfect", "2540 1:1 great", "2900 1:1 safe",
                                             "3672 1:1 miss"}));
  EXPECT_EQ(lane5, (std::vector<std::string>{"4000 1:5 perfect start", "5400 1:5 safe end"}));
  // Every note is judged once, and the long note's start besides.
  EXPECT_EQ(Events(r.out).size(), 10u);
  EXPECT_EQ(Field(r.out, "notes_count"), "9");
  EXPECT_EQ(Field(r.out, "result"), "6");
  // The counts add up to the nine notes: one perfect, one great, two safe and five misses. The
  // misses are the last note of lane 1, the notes on lanes 2 and 3, and both on side 2. The
  // perfect start of the long note is not counted; its one place in the totals is the safe
  // release.
  EXPECT_EQ(JudgeCounts(r.out), "1,0,1,0,2,5,0");
}

TEST(ToolPlayTest, PressesTwentyMsLateAreSlowWithAMeanOfTwenty) {
  ScratchDir dir;
  const std::string chart = dir.Write("chart.bms", kChart);
  // The eight short notes of kChart, each pressed 20 ms after its time,
  // and the long note's start 20 ms early.
  const std::string presses = dir.Write("late.txt",
                                        "2020 1 1 down\n2060 1 1 up\n"
                                        "2520 1 1 down\n2560 1 1 up\n"
                                        "3020 1 1 down\n3060 1 1 up\n"
                                        "3520 1 1 down\n3560 1 1 up\n"
                                        "3020 1 2 down\n3060 1 2 up\n"
                                        "2020 1 3 down\n2060 1 3 up\n"
                                        "2020 2 2 down\n2060 2 2 up\n"
                                        "3020 2 2 down\n3060 2 2 up\n"
                                        "3980 1 5 down\n5500 1 5 up\n");
  q2test::ToolResult r = RunQ2Tool({"play", chart, "--presses", presses, "--events"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const JsonValue doc = q2test::ParseToolJson(r.out);
  EXPECT_EQ(Field(r.out, "slow"), "8");
  // The one early press is the start of the long note, at 3980 for 4000.
  EXPECT_EQ(Field(r.out, "fast"), "1");
  // Nine presses: eight at +20, one at -20.
  EXPECT_NEAR(q2test::Member(doc, "offset_mean_ms").number(), (8 * 20.0 - 20) / 9, 1e-4);
  // This is the deviation over all nine presses, dividing by 9 and not by 8. The mean is 140 / 9,
  // so eight presses lie 40 / 9 above it and one lies 320 / 9 below, which gives sqrt(8) / 9 x 40,
  // about 12.57.
  EXPECT_NEAR(q2test::Member(doc, "offset_sd_ms").number(), std::sqrt(8.0) / 9 * 40, 1e-4);
  int with_offset = 0;
  for (const JsonValue& e : q2test::Member(doc, "events").items()) {
    // An event need not carry an offset. The release of the long note is an event as well, but the
    // count below allows only the nine presses.
    if (!q2test::Member(e, "offset_ms").is_number()) continue;
    ++with_offset;
    EXPECT_NEAR(std::fabs(q2test::Member(e, "offset_ms").number()), 20, 1e-4);
  }
  EXPECT_EQ(with_offset, 9);
  const auto& gauge = q2test::Member(doc, "gauge_history").items();
  // One sample per 500 ms of play (the play runs past 7 s) and the last.
  ASSERT_GT(gauge.size(), 14u);
  // The history has to end on the gauge that the play reports as its result.
  EXPECT_NEAR(gauge.back().number(), q2test::Member(doc, "gauge").number(), 0.01);
}

TEST(ToolPlayTest, TheHardGaugeFailsAPlayWithoutPresses) {
  ScratchDir dir;
  const std::string chart = dir.Write("chart.bms", kChart);
  // With neither --presses nor --autoplay no key is ever pressed, so every note runs out as a
  // miss. A failed play is still a successful command, hence exit code 0.
  q2test::ToolResult r = RunQ2Tool({"play", chart, "--gauge", "hard", "--events"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Field(r.out, "failed"), "true");
  EXPECT_EQ(Field(r.out, "result"), "6");
  // Six misses leave 200 of the 5000, and the seventh would take the gauge to -600, but it is
  // reported as 0.
  EXPECT_EQ(std::stod(Field(r.out, "gauge")), 0);
  // 5000 - 7 x 800: the play ends at the seventh miss.
  EXPECT_EQ(Events(r.out).size(), 7u);
  q2test::ToolResult easy = RunQ2Tool({"play", chart, "--gauge", "easy"});
  ASSERT_EQ(easy.exit_code, 0) << easy.err;
  EXPECT_EQ(Field(easy.out, "failed"), "false");
  // The easy gauge lets the same play run to its end, so all nine notes are missed. The long note
  // adds one miss, not one for each end.
  EXPECT_EQ(JudgeCounts(easy.out), "0,0,0,0,0,9,0");
}

TEST(ToolPlayTest, ABadPressesLineIsAnErrorWithItsLineNumber) {
  ScratchDir dir;
  const std::string chart = dir.Write("chart.bms", kChart);
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"2000 1 1 down\n# fine\n2000 1 1 sideways\n", "line 3:"},
      {"\n\n\n2000 3 1 down\n", "line 4:"},
      {"2000 1 36 down\n", "line 1:"},
      {"soon 1 1 down\n", "line 1:"},
      {"2000 1 1\n", "line 1:"},
  };
  for (const Case& c : cases) {
    const std::string presses = dir.Write("presses.txt", c.text);
    q2test::ToolResult r = RunQ2Tool({"play", chart, "--presses", presses});
    // Bad file content gives exit code 1; code 2 is for a wrong command line.
    EXPECT_EQ(r.exit_code, 1) << c.text;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    // Nothing may be printed before the whole file is accepted, so a script never sees half a
    // result.
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(ToolPlayTest, RenderAudioWritesThePlaysSoundWithEveryClickOnItsFrame) {
  // Background clicks between tempo changes and stops, and a key sound of
  // another level; the WAV's frame 0 is chart time 0.
  ScratchDir dir;
  // Eight frames last about 0.18 ms, so each click is over long before the next one and the
  // silence between them lets the onsets be found.
  dir.Write("click.wav", q2test::MakeWav16(1, 44100, std::vector<int16_t>(8, 3000)));
  dir.Write("key.wav", q2test::MakeWav16(2, 44100, std::vector<int16_t>(16, 9000)));
  const std::string chart =
      dir.Write("render.bms", std::string(kChangingChart) +
                                  "#WAV01 key.wav\n#WAV02 click.wav\n"
                                  "#00001:0002\n#00101:000202\n#00201:02020202\n"
                                  "#00301:0000000202\n");
  const std::string wav_path = dir.Path("out.wav");
  const q2test::ToolResult played =
      RunQ2Tool({"play", chart, "--autoplay", "--render-audio", wav_path});
  ASSERT_EQ(played.exit_code, 0) << played.err;
  EXPECT_EQ(Field(played.out, "result_name"), "allcool");
  const std::string wav = q2test::ReadFileBytes(wav_path);
  // The header takes 44 bytes, and the checks below read at fixed places inside it.
  ASSERT_GT(wav.size(), 44u);
  // Reads a little-endian number of up to four bytes. The cast to uint8_t comes first because a
  // plain char may be negative and would fill the upper bits with ones. The bytes 44 AC 00 00 in
  // hex give 44100.
  auto le = [&](size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v |= static_cast<uint32_t>(static_cast<uint8_t>(wav[at + i])) << (8 * i);
    return v;
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size leaves out the first eight bytes, the tag and the size itself.
  EXPECT_EQ(le(4, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le(20, 2), 1u);      // PCM
  EXPECT_EQ(le(22, 2), 2u);      // stereo
  EXPECT_EQ(le(24, 4), 44100u);  // frames a second
  EXPECT_EQ(le(34, 2), 16u);     // bits
  EXPECT_EQ(wav.substr(36, 4), "data");
  // Sound data must fill the rest of the file, which the frame count below relies on.
  ASSERT_EQ(le(40, 4), wav.size() - 44);

  // The frames where the left channel goes from silence to a click.
  std::vector<double> onsets_ms;
  // A frame is four bytes, one 16-bit sample for each of the two channels, with the left one
  // first.
  const size_t frames = (wav.size() - 44) / 4;
  for (size_t f = 0; f < frames; ++f) {
    const auto v = static_cast<int16_t>(le(44 + f * 4, 2));
    // The time before frame 0 counts as silence, so a sound that starts at chart time 0 is found
    // too.
    const auto before = f == 0 ? int16_t{0} : static_cast<int16_t>(le(44 + (f - 1) * 4, 2));
    // At 44100 frames a second, 44.1 frames make a millisecond, so frame 441 is at 10 ms.
    if (v != 0 && before == 0) onsets_ms.push_back(static_cast<double>(f) / 44.1);
  }
  std::vector<double> due_ms;
  // The due times come from another command, so the render is checked against the chart's timing
  // and not against its own output.
  const q2test::ToolResult dump = RunQ2Tool({"chart-dump", chart});
  const JsonValue chart_doc = q2test::ParseToolJson(dump.out);
  for (const JsonValue& bgm : q2test::Member(chart_doc, "c01_bgm").items()) {
    due_ms.push_back(q2test::Member(bgm, "time_ms").number());
  }
  // The background channel holds 1, 2, 4 and 2 clicks in measures 0 to 3. With fewer, the loop
  // below would check less than it seems to.
  ASSERT_EQ(due_ms.size(), 9u);
  for (double due : due_ms) {
    // The onsets include the key sounds, so the check goes one way: each click due needs an onset
    // close by, and further onsets do no harm.
    double nearest = 1e9;
    for (double onset : onsets_ms) nearest = std::min(nearest, std::fabs(onset - due));
    // Half a frame, about 0.011 ms, is the most a time can move when it is rounded to the nearest
    // frame.
    EXPECT_LE(nearest, 0.5 / 44.1) << due;
  }

  // An output that cannot be written fails the command and leaves no file.
  const q2test::ToolResult bad =
      RunQ2Tool({"play", chart, "--autoplay", "--render-audio", dir.Path("no/such/dir/out.wav")});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.err.find("cannot write"), std::string::npos) << bad.err;
}

TEST(ToolPlayTest, UsageAndInputErrors) {
  ScratchDir dir;
  const std::string chart = dir.Write("chart.bms", kChart);
  // Exit code 2 stands for a wrong command line: no chart, an unknown gauge, a shuffle out of
  // range, or an option without its value.
  EXPECT_EQ(RunQ2Tool({"play"}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"play", chart, "--gauge", "brutal"}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"play", chart, "--shuffle", "3"}).exit_code, 2);
  // Autoplay and a presses file exclude each other. The chart stands in as the presses file, and
  // the code 2 shows that the clash is reported rather than the file's content.
  EXPECT_EQ(RunQ2Tool({"play", chart, "--autoplay", "--presses", chart}).exit_code, 2);
  // A well-formed command whose input file does not exist gives code 1 instead, for the chart and
  // for the presses alike.
  EXPECT_EQ(RunQ2Tool({"play", dir.Path("missing.bms")}).exit_code, 1);
  EXPECT_EQ(RunQ2Tool({"play", chart, "--presses", dir.Path("missing.txt")}).exit_code, 1);
  EXPECT_EQ(RunQ2Tool({"play", chart, "--autoplay", "--render-audio"}).exit_code, 2);
}

}  // namespace
