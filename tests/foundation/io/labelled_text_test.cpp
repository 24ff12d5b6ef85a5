// The label-and-value text: a value line is read as its scan reads it.
#include "foundation/io/labelled_text.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/io/streams.h"

namespace {

// The values a line gives are stored and counted, the others keep what they
// hold; a line that gives none (an empty line among them) counts 0, and only
// a text that ends before the value line counts -1.
TEST(LabelledText, AValueLineGivesWhatItHoldsAndOnlyAMissingLineIsTheEnd) {
  struct Case {
    const char* text;
    int stored, a, b;
    bool ended;
  } cases[] = {
      {"label\n3,4\n", 2, 3, 4, false},  {"label\n3\n", 1, 3, 7, false},     {"label\n3,4 and more\n", 2, 3, 4, false},
      {"label\nnone\n", 0, 7, 7, false}, {"label\n\n", 0, 7, 7, false},      {"label\n\nlabel\n5,6\n", 0, 7, 7, false},
      {"label\n", -1, 7, 7, true},       {"", -1, 7, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    CInStreamMemory in;
    in.open(text.data(), int32_t(text.size()));
    CLabelledText reader(&in);
    int a = 7, b = 7;
    EXPECT_EQ(reader.values("%d,%d", &a, &b), c.stored);
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
    EXPECT_EQ(reader.ended(), c.ended);
  }
  // The same without a label line: an empty line gives nothing, and the
  // next line is read next.
  const std::string text = "\n5\n";
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  CLabelledText reader(&in);
  int v = 7;
  EXPECT_EQ(reader.lineValues("%d", &v), 0);
  EXPECT_EQ(reader.lineValues("%d", &v), 1);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(reader.lineValues("%d", &v), -1);
  EXPECT_TRUE(reader.ended());
}

}  // namespace
