// The bounded XML reader every data file goes through.
#include "platform/xml_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml2.h>

#include <string>

#include "tests/support/test_util.h"

namespace q2 {
namespace {

std::string OneElementWith(size_t attributes) {
  std::string xml = "<list>\n<e";
  for (size_t i = 0; i < attributes; ++i) xml += " a" + std::to_string(i) + "=\"1\"";
  return xml + "/>\n</list>";
}

TEST(XmlFile, AnElementOverTheAttributeBoundRefusesTheFileWithItsLine) {
  q2test::ScratchDir dir;
  const std::string hostile = dir.Write("hostile.xml", OneElementWith(10000));
  tinyxml2::XMLDocument doc;
  // Without a reason to fill, the refusal is said on standard error.
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadXmlFile(&doc, hostile), tinyxml2::XML_ERROR_PARSING_ATTRIBUTE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            hostile + ":2: an element has more than 64 attributes; the file is not read\n");
  // Nothing read before the refusal stays in the document.
  EXPECT_EQ(doc.RootElement(), nullptr);

  std::string reason;
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadXmlFile(&doc, hostile, &reason), tinyxml2::XML_ERROR_PARSING_ATTRIBUTE);
  // With a reason to fill, the text goes there and standard error stays silent; the closing words
  // about the file not being read belong to the printed form only.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(reason, hostile + ":2: an element has more than 64 attributes");

  // At the bound the file is read.
  ASSERT_EQ(LoadXmlFile(&doc, dir.Write("bound.xml", OneElementWith(64))), tinyxml2::XML_SUCCESS);
  EXPECT_NE(doc.RootElement()->FirstChildElement("e")->FindAttribute("a63"), nullptr);
}

TEST(XmlFile, EveryRefusalHasAReasonNamingTheFile) {
  q2test::ScratchDir dir;
  const std::string fifo = dir.Path("pipe.xml");
  // Opening a FIFO for reading normally blocks until something opens it for writing, so a reader
  // that did a plain open before looking at the file type would hang here. Mode 0600 lets the
  // owner read, which leaves the type as the reason for refusal.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    tinyxml2::XMLError error;
    std::string reason;
  } cases[] = {
      {dir.Path("missing.xml"), tinyxml2::XML_ERROR_FILE_NOT_FOUND,
       "cannot read " + dir.Path("missing.xml") + ": no such file"},
      {fifo, tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED,
       "cannot read " + fifo + ": not a regular file"},
      {dir.Write("broken.xml", "<a>\n<b></a>"), tinyxml2::XML_ERROR_MISMATCHED_ELEMENT,
       dir.Path("broken.xml") + ":2: not XML (XML_ERROR_MISMATCHED_ELEMENT)"},
  };
  for (const auto& c : cases) {
    tinyxml2::XMLDocument doc;
    std::string reason;
    EXPECT_EQ(LoadXmlFile(&doc, c.path, &reason), c.error) << c.path;
    EXPECT_EQ(reason, c.reason);
  }
}

}  // namespace
}  // namespace q2
