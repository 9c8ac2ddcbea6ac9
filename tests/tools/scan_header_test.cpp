// q2tool scan-header: the header record as JSON, with Shift-JIS texts shown
// as UTF-8, packed charts, and failures.
#include <gtest/gtest.h>

#include "base/sha1.h"
#include "modes/ravo/archive_writer.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ScanHeaderToolTest, RecordAsJson) {
  q2test::ScratchDir dir;
  // "テスト" in Shift-JIS.
  std::string path = dir.Write("Song/chart.bms",
                               "#TITLE \x83\x65\x83\x58\x83\x67\r\n#ARTIST \"a \\\"q\\\"\"\r\n"
                               "#PLAYLEVEL 11\r\n#DISPLAYBPM 120,180\r\n#RANK 0\r\n"
                               "#SWITCH 2\r\n#00151:01\r\n#DEMO 5,9\r\n");
  q2test::ToolResult result = q2test::RunQ2Tool({"scan-header", path});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string& out = result.out;
  EXPECT_TRUE(Has(out, "\"bms_hash\": \"" + Sha1OfFile(path) + "\"")) << out;
  EXPECT_TRUE(Has(out, "\"bms_directory\": \"" + dir.Path("Song") + "\"")) << out;
  EXPECT_TRUE(Has(out, "\"bms_filename\": \"chart.bms\"")) << out;
  EXPECT_TRUE(Has(out, "\"title\": \"テスト\"")) << out;
  EXPECT_TRUE(Has(out, "\"artist\": \"a \\\\q\\\\\"")) << out;  // quotes dropped, backslashes kept
  EXPECT_TRUE(Has(out, "\"playlevel\": 11,")) << out;
  EXPECT_TRUE(Has(out, "\"playlevel_text\": \"11\"")) << out;
  EXPECT_TRUE(Has(out, "\"use_random\": true")) << out;
  EXPECT_TRUE(Has(out, "\"use_longnote\": true")) << out;
  EXPECT_TRUE(Has(out, "\"use_mine\": false")) << out;
  EXPECT_TRUE(Has(out, "\"demo_start\": 5,")) << out;
  EXPECT_TRUE(Has(out, "\"demo_end\": 9,")) << out;
  EXPECT_TRUE(Has(out, "\"rank\": 0.36")) << out;
  EXPECT_TRUE(Has(out, "\"bpm_max\": 1")) << out;
}

TEST(ScanHeaderToolTest, PackedChart) {
  q2test::ScratchDir dir;
  ravo::ArchiveWriter writer;
  ASSERT_TRUE(writer.AddFile("in.bms", "#TITLE packed one\n"));
  std::string archive, error;
  ASSERT_TRUE(writer.Finish(&archive, &error)) << error;
  q2test::ToolResult result = q2test::RunQ2Tool({"scan-header", dir.Write("p.q2s", archive)});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(Has(result.out, "\"title\": \"packed one\"")) << result.out;
}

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
