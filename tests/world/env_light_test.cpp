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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.on << "/" << c.off << " at " << c.ms);
    EXPECT_EQ(isBlinkDark(c.on, c.off, c.ms), c.dark);
  }
}

TEST(EnvLightSection, BlinkTimesThatCannotBlinkAreRefused) {
  CleanSituation situation;
  struct Case {
    const char* blink;
    bool accepted;
  } cases[] = {{"500,500", true}, {"0,0", true},   {"250,0", true},   {"-5,100", false},
               {"100,-1", false}, {"0,500", false}, {"-500,500", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blink);
    std::string error;
    EXPECT_EQ(readSection("1\n" + lightLines(c.blink), error), c.accepted);
    if (!c.accepted) {
      EXPECT_NE(error.find("blink"), std::string::npos) << error;
    }
  }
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

}  // namespace
