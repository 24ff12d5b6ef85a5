#include "game_sound/object_sounds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sound/sfx.h"
#include "world/box.h"

namespace {

TEST(ObjectSounds, AnObjectsImpactSoundFollowsItsNameAndStrength) {
  CCollide object(1);
  struct Case {
    const char* name;
    float strength;
    const char* played;  // null: nothing
    float volume;
  };
  const Case cases[] = {
      {"crate.wav", 0.5f, "crate.wav", 0.5f},
      {"crate.wav", 2.0f, "crate.wav", 1.0f},
      {"crate.wav", 0.29f, nullptr, 0},
      {"", 1.0f, nullptr, 0},
      {"IAMATREE", 0.5f, "decay-tree.wav", 0.5f},
      {"iamatree", 0.9f, "stump.wav", 0.9f},
      {"IAMROLLING", 1.0f, "roll2.wav", 1.0f},
      {"IAMFOLIAGE", 0.4f, "foliage", 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.strength);
    std::strcpy(object.props->soundEffectWavName, c.name);
    startSfx("before.wav");
    playObjectHitSound(&object, c.strength);
    const std::string played = lastStartedSfx().name;
    if (!c.played) {
      EXPECT_EQ(played, "before.wav");
      continue;
    }
    if (std::string(c.played) == "foliage") {
      EXPECT_TRUE(played == "foliage2.wav" || played == "foliage3.wav") << played;
    } else {
      EXPECT_EQ(played, c.played);
    }
    EXPECT_FLOAT_EQ(lastStartedSfx().options.volume, c.volume);
  }
  // The impact's volume is its own: the next sound starts at full volume.
  std::strcpy(object.props->soundEffectWavName, "crate.wav");
  playObjectHitSound(&object, 0.5f);
  startSfx("after.wav");
  EXPECT_FLOAT_EQ(lastStartedSfx().options.volume, 1.0f);
  startSfx("before.wav");
  playObjectHitSound(nullptr, 1.0f);
  EXPECT_STREQ(lastStartedSfx().name, "before.wav");
}

}  // namespace
