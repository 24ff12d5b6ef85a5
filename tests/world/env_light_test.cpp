#include "world/env_light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "foundation/io/streams.h"
#include "world/world_test_support.h"

namespace {


// One light of the section with the given blink phases and parent index.
std::string lightLines(const std::string& blink, int parent = 0) {
  return "Environmental light 1 of 1 ---------------\ntype\n0\nwPos\n10,2,30\ninitWOrient\n0,0,1.5\n"
         "headingSpinSpeed\n0.5\nsourceOrient,sourceRadius,sourceTexture\n0,2,LAMP.RAW\n"
         "coneLength,coneBaseRadius,coneRimRadius,coneTexture\n40,1,8,NULL.RAW\nintensity\n50\nmsOn,msOff\n" +
         blink + "\ncreatesLensFlare\n0\nparent\n" + std::to_string(parent) + "\n";
}

bool readSection(const std::string& text, std::string& error) {
  CInStreamMemory stream;
  stream.open(text.data(), int32_t(text.size()));
  char message[256] = "";
  const bool ok = gEnvLight.read(&stream, message, sizeof message);
  error = message;
  return ok;
}

TEST(EnvLightBlink, DarkForTheOffPartOfEveryPeriod) {
  struct Case {
    int32_t on, off;
    int64_t ms;
    bool dark;
  } cases[] = {
      {500, 500, 0, false},    {500, 500, 499, false}, {500, 500, 500, true}, {500, 500, 999, true},
      {500, 500, 1000, false}, {500, 500, 1750, true}, {300, 100, 350, true}, {300, 100, 7210, false},
      {500, 0, 12345, false},  {0, 0, 777, false},  // steady lights
      {250, -1, 300, false},   {-5, -100, 3, false},  // an off phase below 0 is steady too
      // Without an on phase the light never lights, whatever the off phase
      // (an on phase that cancels the off phase included).
      {0, 500, 0, true},       {0, 500, 499, true},    {-5, 100, 50, true},  {-500, 500, 250, true},
      {-1000, 500, 777, true}, {-5, 100, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.on << "/" << c.off << " at " << c.ms);
    EXPECT_EQ(isBlinkDark(c.on, c.off, c.ms), c.dark);
  }
}

// The section takes every pair of blink times as it stands: they are only
// read, written back and blinked by.
TEST(EnvLightSection, BlinkTimesAreTakenAsTheyStand) {
  CleanSituation situation;
  struct Case {
    const char* blink;
    int32_t on, off;
  } cases[] = {{"500,500", 500, 500}, {"0,0", 0, 0},         {"250,0", 250, 0},      {"-5,100", -5, 100},
               {"100,-1", 100, -1},   {"0,500", 0, 500},     {"-500,500", -500, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blink);
    std::string error;
    ASSERT_TRUE(readSection("1\n" + lightLines(c.blink), error)) << error;
    ASSERT_EQ(gEnvLight.count, 1);
    EXPECT_EQ(gEnvLight.lights[0].msOn, c.on);
    EXPECT_EQ(gEnvLight.lights[0].msOff, c.off);
    COutStreamMemory out;
    ASSERT_TRUE(gEnvLight.write(&out));
    const std::string written(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
    EXPECT_NE(written.find(std::string("msOn,msOff\n") + c.blink + "\n"), std::string::npos) << written;
  }
  gEnvLight.count = 0;
}

// Each value line is read as its scan reads it: values a line does not give
// keep the light's start values, text after the last value is ignored, and
// so do the lines of a section cut short. A count that does not read is
// refused; a count below zero reads no light.
TEST(EnvLightSection, LinesAreReadAsTheirScansReadThem) {
  CleanSituation situation;
  const std::string whole = lightLines("500,500");
  // The section with the value line after a label replaced.
  auto with = [&whole](const std::string& label, const std::string& value) {
    std::string text = whole;
    const size_t start = text.find(label + "\n") + label.size() + 1;
    return "1\n" + text.replace(start, text.find('\n', start) - start, value);
  };
  struct Case {
    const char* label;
    const char* value;
    void (*expect)(const envLightStruct&);
  };
  const Case cases[] = {
      {"type", "2 beacon", [](const envLightStruct& l) { EXPECT_EQ(l.type, 2); }},
      {"wPos", "10,2", [](const envLightStruct& l) { EXPECT_EQ(l.wPos, CVector(10, 2, 0)); }},
      {"initWOrient", "0.5", [](const envLightStruct& l) { EXPECT_EQ(l.initWOrient, CVector(0.5f, 0, 0)); }},
      {"headingSpinSpeed", "", [](const envLightStruct& l) { EXPECT_EQ(l.headingSpinSpeed, 0.0f); }},
      {"sourceOrient,sourceRadius,sourceTexture", "1,3",
       [](const envLightStruct& l) {
         EXPECT_EQ(l.sourceOrient, 1);
         EXPECT_EQ(l.sourceRadius, 3.0f);
         EXPECT_STREQ(l.sourceTexture.name, "");
       }},
      {"sourceOrient,sourceRadius,sourceTexture", "0,2,LAMP.RAW the lamp",
       [](const envLightStruct& l) { EXPECT_STREQ(l.sourceTexture.name, "LAMP.RAW"); }},
      {"coneLength,coneBaseRadius,coneRimRadius,coneTexture", "40,1",
       [](const envLightStruct& l) {
         EXPECT_EQ(l.coneBaseRadius, 1.0f);
         EXPECT_EQ(l.coneRimRadius, 0.0f);
         EXPECT_STREQ(l.coneTexture.name, "");
       }},
      {"msOn,msOff", "250",
       [](const envLightStruct& l) {
         EXPECT_EQ(l.msOn, 250);
         EXPECT_EQ(l.msOff, 0);
       }},
      {"createsLensFlare", "1 flare", [](const envLightStruct& l) { EXPECT_EQ(l.createsLensFlare, 1); }},
      {"parent", "none", [](const envLightStruct& l) { EXPECT_EQ(l.parent, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + ": " + c.value);
    std::string error;
    ASSERT_TRUE(readSection(with(c.label, c.value), error)) << error;
    ASSERT_EQ(gEnvLight.count, 1);
    c.expect(gEnvLight.lights[0]);
  }
  std::string error;
  // A count below zero gives a level without lights; the load goes on.
  ASSERT_TRUE(readSection("-1\n", error)) << error;
  EXPECT_EQ(gEnvLight.count, 0);
  // A count line that gives no number reads no light; the load goes on.
  gEnvLight.count = 5;
  ASSERT_TRUE(readSection("one\n", error)) << error;
  EXPECT_EQ(gEnvLight.count, 0);
  ASSERT_TRUE(readSection("", error)) << error;
  EXPECT_EQ(gEnvLight.count, 0);
  // A section cut short: the lines read are kept, the others keep their start values.
  ASSERT_TRUE(readSection("1\n" + whole.substr(0, whole.find("intensity")), error)) << error;
  ASSERT_EQ(gEnvLight.count, 1);
  const envLightStruct& cut = gEnvLight.lights[0];
  EXPECT_EQ(cut.wPos, CVector(10, 2, 30));
  EXPECT_EQ(cut.coneRimRadius, 8.0f);
  EXPECT_EQ(cut.intensity, 0);
  EXPECT_EQ(cut.msOn, 0);
  EXPECT_EQ(cut.msOff, 0);
  EXPECT_EQ(cut.parent, nullptr);
  EXPECT_EQ(cut.isOn, 1);
  gEnvLight.count = 0;
}

TEST(EnvLightSection, AParentOutsideTheBoxListGivesAFreeLight) {
  CleanSituation situation;
  auto* post = addBox<CNonCollide>("CNonCollide", CVector(10, 0, 30));
  for (int parent : {0, 2, 99, -3}) {
    SCOPED_TRACE(parent);
    std::string error;
    ASSERT_TRUE(readSection("1\n" + lightLines("0,0", parent), error)) << error;
    EXPECT_EQ(gEnvLight.lights[0].parent, nullptr);
  }
  std::string error;
  ASSERT_TRUE(readSection("1\n" + lightLines("0,0", 1), error)) << error;
  EXPECT_EQ(gEnvLight.lights[0].parent, post);
  gEnvLight.count = 0;
  gEnvLight.lights[0].parent = nullptr;
}

// A memory text that counts the reads made once it has ended.
class CountingEndStream : public CInStreamMemory {
 public:
  int readsAtEnd = 0;
  int getChar() override { return counted(CInStreamMemory::getChar()); }
  int peekChar() override { return counted(CInStreamMemory::peekChar()); }
  int32_t read(void* buffer, int32_t length) override { return counted(CInStreamMemory::read(buffer, length)); }

 private:
  int counted(int result) {
    if (result == -1) ++readsAtEnd;
    return result;
  }
};

// The table keeps 20 lights; the lights a count names beyond them are read
// past and dropped, but only while the text holds lines: a count far larger
// than the file (a damaged or hostile track) ends where the text ends
// instead of reading the empty end once per light it names.
TEST(EnvLightSection, LightsBeyondTheTableEndWithTheText) {
  CleanSituation situation;
  struct Case {
    std::string text;
    int count;
    int firstIntensity;
  } cases[] = {
      {"2147483647\n", kMaxEnvLights, 0},
      {"1000\n" + lightLines("500,500"), kMaxEnvLights, 50},
      {"25\n" + lightLines("500,500"), kMaxEnvLights, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, c.text.find('\n')));
    CountingEndStream stream;
    stream.open(c.text.data(), int32_t(c.text.size()));
    char message[256] = "";
    ASSERT_TRUE(gEnvLight.read(&stream, message, sizeof message)) << message;
    EXPECT_EQ(gEnvLight.count, c.count);
    EXPECT_EQ(gEnvLight.lights[0].intensity, c.firstIntensity);
    // Each light read at the end meets it a few times (its dozen lines):
    // the table's 20 lights and the one surplus light that finds the end.
    EXPECT_LT(stream.readsAtEnd, 40 * (kMaxEnvLights + 1));
  }
  gEnvLight.count = 0;
}

}  // namespace
