// q2tool scan-header: the header record as JSON, with Shift-JIS texts shown
// as UTF-8, packed charts, and failures.
#include <gtest/gtest.h>

#include "archive/archive_writer.h"
#include "base/sha1.h"
#include "tests/support/test_util.h"
#include "tests/tools/tool_json.h"

namespace q2 {
namespace {

// One small chart sets many header fields at once, and each is checked through the printed JSON.
TEST(ScanHeaderToolTest, RecordAsJson) {
  q2test::ScratchDir dir;
  // "テスト" in Shift-JIS.
  std::string path = dir.Write("Song/chart.bms",
                               "#TITLE \x83\x65\x83\x58\x83\x67\r\n#ARTIST \"a \\\"q\\\"\"\r\n"
                               "#PLAYLEVEL 11\r\n#DISPLAYBPM 120,180\r\n#RANK 0\r\n"
                               "#SWITCH 2\r\n#00151:01\r\n#DEMO 5,9\r\n");
  q2test::ToolResult result = q2test::RunQ2Tool({"scan-header", path});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const q2tool::JsonValue record = q2test::ParseToolJson(result.out);
  auto text = [&](const char* key) { return q2test::Member(record, key).text(); };
  auto number = [&](const char* key) { return q2test::Member(record, key).number(); };
  // Checks the type first, because a member that is absent comes back as a null value and must not
  // pass for false.
  auto flag = [&](const char* key) {
    const q2tool::JsonValue& value = q2test::Member(record, key);
    EXPECT_TRUE(value.is_bool()) << key;
    return value.boolean();
  };
  // The hash is that of the file's bytes, so the title counts in Shift-JIS here although it is
  // printed in UTF-8.
  EXPECT_EQ(text("bms_hash"), Sha1OfFile(path));
  EXPECT_EQ(text("bms_directory"), dir.Path("Song"));
  EXPECT_EQ(text("bms_filename"), "chart.bms");
  EXPECT_EQ(text("title"), "テスト");
  EXPECT_EQ(text("artist"), "a \\q\\");  // quotes dropped, backslashes kept
  EXPECT_EQ(number("playlevel"), 11);
  EXPECT_EQ(text("playlevel_text"), "11");
  // The chart's #SWITCH line is what sets this flag, and the object on channel 51 the next one.
  EXPECT_TRUE(flag("use_random"));
  EXPECT_TRUE(flag("use_longnote"));
  EXPECT_FALSE(flag("use_mine"));
  EXPECT_EQ(number("demo_start"), 5);
  EXPECT_EQ(number("demo_end"), 9);
  // The record holds the value that rank 0 maps to, not the 0 of the file. The comparison is
  // exact, so the JSON must keep enough digits to read back as the same double.
  EXPECT_EQ(number("rank"), 0.36);
  // There is no #BPM line, so both ends of the range come from #DISPLAYBPM 120,180.
  EXPECT_EQ(number("bpm_min"), 120);
  EXPECT_EQ(number("bpm_max"), 180);
}

// The title can only come from the chart inside the archive, so it shows that the tool unpacks the
// file it is given.
TEST(ScanHeaderToolTest, PackedChart) {
  q2test::ScratchDir dir;
  ravo::ArchiveWriter writer;
  ASSERT_TRUE(writer.AddFile("in.bms", "#TITLE packed one\n"));
  std::string archive, error;
  ASSERT_TRUE(writer.Finish(&archive, &error)) << error;
  q2test::ToolResult result = q2test::RunQ2Tool({"scan-header", dir.Write("p.q2s", archive)});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(q2test::Member(q2test::ParseToolJson(result.out), "title").text(), "packed one");
}

// Exit code 1 stands for input that cannot be used, including an empty file, and 2 for a wrong
// number of arguments.
TEST(ScanHeaderToolTest, Failures) {
  q2test::ScratchDir dir;
  q2test::ToolResult missing = q2test::RunQ2Tool({"scan-header", dir.Path("none.bms")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "q2tool scan-header: cannot read " + dir.Path("none.bms") + "\n");
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(q2test::RunQ2Tool({"scan-header", dir.Write("empty.bms", "")}).exit_code, 1);
  EXPECT_EQ(q2test::RunQ2Tool({"scan-header"}).exit_code, 2);
  EXPECT_EQ(q2test::RunQ2Tool({"scan-header", "a", "b"}).exit_code, 2);
}

}  // namespace
}  // namespace q2
