/*
 * Tests how box objects are written to and read from text, in the current block format and in the
 * older labelled records. A block runs from "{ number class" to "} class" with its values known by
 * position alone, so the version selected for a class decides which lines the reader expects. A
 * legacy record names its parts with labels, and its type number picks the class of the object.
 * Both readers work on global state (the situation's box list, the property table, the class
 * versions and the continuous sounds), which the fixtures and the test loops reset between uses.
 */
#include "world/box_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "sound/sound.h"
#include "world/box.h"
#include "world_test_support.h"

namespace {

using ::testing::ExitedWithCode;

// A clean situation and sound table, and helpers to write and read blocks.
class BoxFile : public ::testing::Test {
 protected:
  // Reading an object can add an entry to the global sound table, and the tests count entries from
  // zero, so leftovers of an earlier test have to go first.
  BoxFile() { gSound.clearContinuousSounds(); }
  ~BoxFile() override {
    gSound.clearContinuousSounds();
    // Tests select the versions they read through globals. Putting the defaults back keeps that
    // choice from reaching the next test.
    setDefaultBoxVersions();
  }

  static std::string write(CBox* object) {
    COutStreamMemory out;
    writeBoxFile(object, &out);
    // The length comes from the stream, so the string holds exactly the bytes written, whatever
    // they are.
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
  }
  // Reads text into a new object of the class; error set when the read fails.
  static std::unique_ptr<CBox> read(const char* className, const std::string& text, std::string* error = nullptr) {
    std::unique_ptr<CBox> object(createBox(className, 0));
    CInStreamMemory in;
    in.open(text.data(), int32_t(text.size()));
    char message[512] = "";
    // The try form reports failure through its result and the message buffer, so the test goes on.
    // The object is handed back even after a failed read, and only the error text tells the two
    // outcomes apart.
    const bool ok = tryReadBoxFile(object.get(), &in, message, sizeof message);
    if (error) *error = ok ? "" : message;
    if (!object->props) object->setName(nullptr);  // so that it can be destroyed
    return object;
  }

  // As a member it is built before the constructor's body runs and destroyed after the
  // destructor's body, so the sound table is cleared both times while the situation still exists.
  CleanSituation clean;
};

TEST_F(BoxFile, WritesEachPropertyOnItsOwnLineWithItsDescription) {
  std::unique_ptr<CBox> box(createBox("CCollide", 0));
  box->setName("rock.smf");
  auto* c = static_cast<CCollide*>(box.get());
  // The index counts from 0 and the block's number from 1, so index 4 is written as 5.
  box->objectIndex = 4;
  copyText(c->name, sizeof c->name, "ROCK");
  c->props->size = CVector(2, 3, 4);
  c->wPos = CVector(10, 20.5f, -30);
  // The text holds pitch, bank, heading, so the last two components change places: (0.1, 0.2, 0.3)
  // in memory is written as 0.1,0.3,0.2.
  c->wOrient = CVector(0.1f, 0.2f, 0.3f);  // pitch, heading, bank
  c->mass = 12;
  c->priority = 1;
  copyText(c->props->soundEffectWavName, sizeof c->props->soundEffectWavName, "hit.wav");
  c->timePerFrame = 0.5f;
  c->castShadowOnMe = 1;
  c->collisionType = 2;
  // The order of these lines is the format itself, because the reader goes by position and skips
  // the descriptions. Moving or adding a line here means that text written earlier needs a version
  // of its own to be read.
  EXPECT_EQ(write(box.get()),
            "{ 5 CCollide\n"
            "\t\"ROCK\"    // name\n"
            "\t\"rock.smf\"    // staticName\n"
            "\t2,3,4    // size\n"
            "\t10,20.5,-30    // wPos\n"
            "\t0.1,0.3,0.2    // wOrient\n"
            "\t12    // mass\n"
            "\t1    // priority\n"
            "\t\"hit.wav\"    // soundEffectWavName\n"
            "\t\"\"    // continuousWavName\n"
            "\t0    // parent\n"
            "\t0.5    // timePerFrame\n"
            "\t1    // castShadowOnMe\n"
            "\t2    // collisionType\n"
            "} CCollide\n");
}

TEST_F(BoxFile, EveryClassReadsBackWhatItWrote) {
  for (int i = 0; i < boxClassCount(); ++i) {
    const SBoxClassRecord* record = boxClassAt(i);
    // A class record without a create function has nothing to build an object with, so it cannot
    // take part in the round trip. CVehicle is left out by name.
    if (!record->create || std::strcmp(record->name, "CVehicle") == 0) continue;
    SCOPED_TRACE(record->name);
    std::unique_ptr<CBox> source(createBox(record->name, 0));
    source->setName("thing.smf");
    // The sizes, position, orientation and mass used here are exact in binary and short in
    // decimal, so they survive the trip through text and can be compared with exact equality
    // below.
    source->props->size = CVector(1.5f, 2.5f, 3.5f);
    source->wPos = CVector(100.25f, 7, 8000);
    source->wOrient = CVector(0.25f, 3.5f, -0.5f);
    source->mass = 4.5f;
    source->priority = 2;
    copyText(source->props->soundEffectWavName, kWavNameSize, "crash.wav");
    // A class without a name of its own returns null here. Otherwise the pointer leads to the
    // object's own buffer, and the cast allows the test to fill it in without knowing the class.
    if (auto* named = const_cast<char*>(source->getName())) copyText(named, kBoxNameSize, "N1");
    if (auto* t = boxCast<CTree>(source.get())) t->alphaBitCount = 4;
    if (auto* t = boxCast<CTrain>(source.get())) t->trainVelocity = CVector(0, 0, -25);
    // The comma joins both assignments into one statement, so both depend on the cast having
    // succeeded.
    if (auto* c = boxCast<CCollide>(source.get())) c->collisionType = 3, c->castShadowOnMe = 1;
    if (auto* a = boxCast<CFlyingObject>(source.get())) a->timePerFrame = 0.25f;

    std::string error;
    std::unique_ptr<CBox> copy = read(record->name, write(source.get()), &error);
    EXPECT_EQ(error, "");
    EXPECT_STREQ(copy->props->staticName, "thing.smf");
    EXPECT_EQ(copy->props->size, source->props->size);
    EXPECT_EQ(copy->wPos, source->wPos);
    EXPECT_EQ(copy->wOrient, source->wOrient);
    EXPECT_EQ(copy->mass, 4.5f);
    EXPECT_EQ(copy->priority, 2);
    EXPECT_STREQ(copy->props->soundEffectWavName, "crash.wav");
    EXPECT_EQ(copy->props->ownedByObject, 0);
    if (source->getName()) {
      EXPECT_STREQ(copy->getName(), "N1");
    }
    // A time such as 1/30 is written as 0.0333333, which is about 3e-8 off and would fail an exact
    // comparison.
    EXPECT_NEAR(copy->getTimePerFrame(), source->getTimePerFrame(), 1e-6f);  // written with six digits
    if (auto* t = boxCast<CTree>(copy.get())) {
      EXPECT_EQ(t->alphaBitCount, 4);
    }
    if (auto* t = boxCast<CTrain>(copy.get())) {
      EXPECT_EQ(t->trainVelocity, CVector(0, 0, -25));
    }
    if (auto* c = boxCast<CCollide>(copy.get())) {
      // One number checks both fields: collisionType 3 and castShadowOnMe 1 give 3 x 10 + 1 = 31.
      EXPECT_EQ(c->collisionType * 10 + c->castShadowOnMe, 31);
    }
    // The property table is global and outlasts the objects of one round, so it is reset before
    // the next class uses the same model name.
    gBoxProperties.resetProperties();
  }
}

TEST_F(BoxFile, OlderVersionsLackTheLaterProperties) {
  const std::string common =
      "\t\"m.smf\"\n\t1,1,1\n\t5,6,7\n\t0,0,0\n\t0\n\t0\n\t\"\"\n\t\"\"\n";
  struct Case {
    const char* className;
    int version;
    std::string body;
    const char* name;
    // When the version lacks the property, this is the value the object must keep from its
    // creation: 0 for collisionType and 8 for alphaBitCount.
    int extra;  // collisionType or alphaBitCount
  };
  // CCollide gains its name at version 2 and collisionType at version 3. CTree goes the other way
  // round, with alphaBitCount at version 2 and the name at version 3. A line present in the wrong
  // version would shift every value after it.
  const Case cases[] = {
      {"CCollide", 1, common + "\t0\n\t0.5\n\t1\n", "", 0},
      {"CCollide", 2, "\t\"GATE\"\n" + common + "\t0\n\t0.5\n\t1\n", "GATE", 0},
      {"CCollide", 3, "\t\"GATE\"\n" + common + "\t0\n\t0.5\n\t1\n\t7\n", "GATE", 7},
      {"CTree", 1, common, "", 8},
      {"CTree", 2, common + "\t5\n", "", 5},
      {"CTree", 3, "\t\"PINE\"\n" + common + "\t5\n", "PINE", 5},
      {"CTriggerBox", 1, "\t\"TRIG\"\n" + common + "\t0\n", "TRIG", 0},
      // A trigger box's name has no version of its own: it is read at any.
      {"CTriggerBox", 0, "\t\"TRIG\"\n" + common + "\t0\n", "TRIG", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.className << " version " << c.version);
    // The block does not state its version; the reader takes it from the class record. All classes
    // go back to their defaults first, so that only the class under test differs, and the version
    // has to be set before the read.
    setDefaultBoxVersions();
    *findBoxClass(c.className)->versionBeingRead = c.version;
    const std::string text = std::string("{ 1 ") + c.className + "\n" + c.body + "} " + c.className + "\n";
    std::string error;
    std::unique_ptr<CBox> object = read(c.className, text, &error);
    ASSERT_EQ(error, "");
    EXPECT_STREQ(object->getName(), c.name);
    EXPECT_EQ(object->wPos, CVector(5, 6, 7));
    if (auto* collide = boxCast<CCollide>(object.get())) {
      EXPECT_EQ(collide->collisionType, c.extra);
      EXPECT_EQ(collide->timePerFrame, 0.5f);
    }
    if (auto* tree = boxCast<CTree>(object.get())) {
      EXPECT_EQ(tree->alphaBitCount, c.extra);
    }
    gBoxProperties.resetProperties();
  }
}

TEST_F(BoxFile, ValuesMayCarryAnyCommentAndEmptyStrings) {
  setCurrentBoxVersions();
  // The number 9 need not match the object, the class name matches in any case, and blanks may
  // stand before the brace and the values. What follows a value on its line is skipped even
  // without a comment sign.
  const std::string text =
      "  {   9   cgroundbox\n"
      "\"\"  // no model at all\n"
      "  1,2,3 this is the size\n"
      "4,5,6\n"
      "0.5,0.25,1.5 pitch bank heading\n"
      "-2 // static\n"
      "3\n"
      "\"\"\n"
      "\"\"\n"
      "} CGroundBox\n";
  std::string error;
  std::unique_ptr<CBox> object = read("CGroundBox", text, &error);
  EXPECT_EQ(error, "");
  EXPECT_STREQ(object->props->staticName, "");
  EXPECT_EQ(object->props->size, CVector(1, 2, 3));
  // The text gives pitch 0.5, bank 0.25, heading 1.5, and memory holds pitch, heading, bank.
  EXPECT_EQ(object->wOrient, CVector(0.5f, 1.5f, 0.25f));
  EXPECT_EQ(object->mass, -2.0f);
  EXPECT_EQ(object->priority, 3);
}

// Before a string, as before a number, any white space is skipped: a
// vertical tab or a form feed as well as blanks and line ends.
TEST_F(BoxFile, AnyWhiteSpaceMayStandBeforeAString) {
  setCurrentBoxVersions();
  const struct {
    const char *effect, *continuous, *wantEffect;
  } cases[] = {
      {"\v\"hit.wav\"", "\"\"", "hit.wav"},
      {"\"\"", "\f\"\"", ""},
      {" \t\v\f\"hit.wav\"", "\f \"\"", "hit.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.effect)));
    // The first string follows the line end of the priority 1, so the odd white space comes at the
    // start of a line. The looping sound's name stays empty in each case, so no sound is started.
    const std::string text = std::string("{ 1 CGroundBox\n\"\"\n1,2,3\n4,5,6\n0,0,0\n0\n1\n") + c.effect + "\n" +
                             c.continuous + "\n} CGroundBox\n";
    std::string error;
    std::unique_ptr<CBox> object = read("CGroundBox", text, &error);
    EXPECT_EQ(error, "");
    EXPECT_STREQ(object->props->soundEffectWavName, c.wantEffect);
    EXPECT_STREQ(object->props->continuousWavName, "");
  }
}

TEST_F(BoxFile, MalformedBlocksGiveTheFormatsMessages) {
  setCurrentBoxVersions();
  const std::string header = "{ 1 CTriggerBox\n";
  // Ten values in the order the class reads them: name, model, size, position, orientation, mass,
  // priority, impact sound, looping sound, parent.
  const std::string good = "\"T\"\n\"m.smf\"\n1,1,1\n0,0,0\n0,0,0\n1\n0\n\"\"\n\"\"\n0\n";
  // The box name stays "(unknown)" in these messages even when the bad value comes after a name
  // that was read, as with the mass case, where "T" had already been taken.
  auto typeError = [](const char* description, const char* type) {
    return std::string("Error loading box property.\nBox name: (unknown)\nBox type: CTriggerBox\n") +
           "Property description: " + description + "\nProperty type: " + type + "\n";
  };
  struct Case {
    std::string text;
    std::string error;
    const char* why;
  };
  // Where a value is bad the text stops right there, so a message about a later property would
  // show that the bad one had been accepted. The model name has 16 characters, one more than fits,
  // and its message says "Object 1" because index 0 counts as the first. The final 0 of the parent
  // case is a good number, yet it is refused because its line has no end.
  const Case cases[] = {
      {"{ 1 CTree\n" + good + "} CTree\n", "Start of box file tag mismatch for class CTriggerBox", "another class"},
      {header + good + "} CTree\n", "End of box file tag mismatch for class CTriggerBox name", "another end"},
      {header + good, "End of box file tag mismatch for class CTriggerBox name", "no end"},
      {header + "\"T\"\n\"m.smf\"\n1,1,1\n0,0,0\n0,0,0\nheavy\n", typeError("mass", "Floating point value"),
       "a word for a number"},
      {header + "\"T\"\n\"m.smf\"\n1,1\n", typeError("size", "3D vector"), "two components"},
      {header + "\"T\"\n\"m.smf\"\n1,1,1\n0,0,0\nnan,0,0\n", typeError("wOrient", "Euler PBH orientation"),
       "not a number"},
      {header + "T\n", typeError("name", "String"), "no quote"},
      {header + "\"TOOLONGNAME\"\n", typeError("name", "String"), "a name longer than 7"},
      {header + "\"T\"\n\"0123456789abcdef\"\n", "Object 1 filename longer than 15 characters: ",
       "a model name longer than 15"},
      {header + "\"T\"\n\"m.smf\"\n1,1,1\n0,0,0\n0,0,0\n1\n0\n\"\"\n\"\"\n0", typeError("parent", "Integer value"),
       "the stream ends before the line does"},
      {header + "\"T\"\n\"m.smf\"\n1,1,1\n0,0,0\n0,0,0\n1\n0\n\"hit\n", typeError("soundEffectWavName", "String"),
       "an open quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string error;
    // The returned object is not kept, so each round also destroys an object whose reading stopped
    // part of the way.
    read("CTriggerBox", c.text, &error);
    EXPECT_EQ(error, c.error);
    gBoxProperties.resetProperties();
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Unlike the try form, readBoxFile ends the process with code 1 and prints the message, so it
  // has to run in a child process. The threadsafe style starts that child afresh instead of only
  // forking the running test.
  EXPECT_EXIT(
      {
        CBox* object = createBox("CTriggerBox", 0);
        const std::string text = header + good + "} CTree\n";
        CInStreamMemory in;
        in.open(text.data(), int32_t(text.size()));
        readBoxFile(object, &in);
      },
      ExitedWithCode(1), "End of box file tag mismatch for class CTriggerBox name");
}

// A time per frame that is infinite or not a number is a value the format
// reads: the object loads, and an infinite time holds its animation at the
// first frame. The position and mass of an object still have to be numbers.
TEST_F(BoxFile, ATimePerFrameOfAnyValueLoads) {
  setCurrentBoxVersions();
  auto model = squareModel(1.0f, 0.0f, 4);
  // Only the mass and the time per frame vary. The two zeros after the time are castShadowOnMe and
  // collisionType, which a current CCollide must have.
  auto block = [](const char* mass, const char* timePerFrame) {
    return std::string("{ 1 CCollide\n\"A\"\n\"m.smf\"\n1,1,1\n0,0,0\n0,0,0\n") + mass + "\n0\n\"\"\n\"\"\n0\n" +
           timePerFrame + "\n0\n0\n} CCollide\n";
  };
  struct Case {
    const char* text;
    float expected;  // NaN: not a number
  };
  const Case cases[] = {
      {"inf", INFINITY},
      {"-inf", -INFINITY},
      {"nan", NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    std::unique_ptr<CBox> object = read("CCollide", block("1", c.text), &error);
    ASSERT_EQ(error, "");
    auto* collide = boxCast<CCollide>(object.get());
    ASSERT_NE(collide, nullptr);
    // A NaN is unequal to itself, so an equality check would fail even on the right result.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(collide->getTimePerFrame()));
    } else {
      EXPECT_EQ(collide->getTimePerFrame(), c.expected);
      // The model stays owned by the local pointer and is only lent to the object for the
      // animation step. It has to be taken back before the property table is reset and the object
      // destroyed.
      object->props->model = model.get();
      collide->animate(1.0f / 30.0f);
      EXPECT_EQ(collide->getAnimationTime(), 0.0f) << "the animation stands at the first frame";
      object->props->model = nullptr;
    }
    gBoxProperties.resetProperties();
  }
  // The same infinity that is accepted as a time is refused as a mass, and the message names the
  // property that stopped the read.
  std::string error;
  read("CCollide", block("inf", "0.5"), &error);
  EXPECT_EQ(error,
            "Error loading box property.\nBox name: (unknown)\nBox type: CCollide\nProperty description: mass\n"
            "Property type: Floating point value\n");
  gBoxProperties.resetProperties();
}

TEST_F(BoxFile, AParentIsALinkableObjectOfTheBoxList) {
  // The list holds a linkable box, a tree and another linkable box, at indexes 0, 1 and 2. Their
  // parent numbers are 1, 2 and 3, since 0 stands for no parent.
  addBox<CCollide>("CCollide", CVector());
  addBox<CTree>("CTree", CVector());
  addBox<CCollide>("CCollide", CVector());
  setCurrentBoxVersions();
  struct Case {
    const char* number;
    CBox* parent;
  };
  // A number that names no linkable box gives a null parent and no error, so the object still
  // loads. This holds for 4, just past the end of the list, as well as for negative numbers and
  // the largest 32-bit integer.
  const Case cases[] = {
      {"0", nullptr}, {"1", gSituation.boxes[0]}, {"3", gSituation.boxes[2]},
      {"2", nullptr},  // a tree cannot carry children
      {"4", nullptr},  {"-1", nullptr}, {"-3000", nullptr}, {"2147483647", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string text = std::string("{ 1 CCollide\n\"A\"\n\"\"\n1,1,1\n0,0,0\n0,0,0\n0\n0\n\"\"\n\"\"\n") + c.number +
                             "\n0\n0\n0\n} CCollide\n";
    std::string error;
    std::unique_ptr<CBox> object = read("CCollide", text, &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(static_cast<CLinkableBox*>(object.get())->parent, c.parent);
  }
  // Written back as the parent's number.
  auto* child = static_cast<CCollide*>(gSituation.boxes[2]);
  // The writer turns the pointer back into a number by the parent's place in the list: index 0
  // becomes 1.
  child->parent = static_cast<CLinkableBox*>(gSituation.boxes[0]);
  EXPECT_NE(write(child).find("\t1    // parent\n"), std::string::npos);
}

TEST_F(BoxFile, ALoopingSoundStartsForEveryClassButTheRoot) {
  setCurrentBoxVersions();
  const std::string values = "\"m.smf\"\n1,1,1\n0,0,0\n0,0,0\n0\n0\n\"\"\n\"loop.wav\"\n";
  // The object is kept in a variable because the sound entry refers to the position inside it, and
  // the checks below compare against that address.
  std::unique_ptr<CBox> ground = read("CGroundBox", "{ 1 CGroundBox\n" + values + "} CGroundBox\n");
  ASSERT_EQ(gSound.continuousCount, 1);
  EXPECT_STREQ(gSound.continuous[0].sampleName, "loop.wav");
  // The sound holds the address of the object's position, not a copy, so it follows the object as
  // it moves. The object therefore has to live as long as the entry is in use.
  EXPECT_EQ(gSound.continuous[0].positionSource, &ground->wPos.x);
  EXPECT_EQ(gSound.continuous[0].velocitySource, gSound.continuous[0].velocity) << "its own, zero";
  EXPECT_EQ(gSound.continuous[0].volume, 1.5f);
  EXPECT_EQ(gSound.continuous[0].frequency, 1.0f);
  EXPECT_EQ(gSound.continuous[0].distance, 60.0f);
  EXPECT_EQ(gSound.continuous[0].mode, C3DSoundEffect::kPositionalLoop);
  // This class reads the same values, looping sound name included, but starts nothing, so the
  // count stays at the one entry of the ground box.
  read("CTreeCollisionBox", "{ 1 CTreeCollisionBox\n" + values + "} CTreeCollisionBox\n");
  EXPECT_EQ(gSound.continuousCount, 1);
}

// ---------------------------------------------------------------- legacy records

struct SLegacy {
  // The parts of one record as text. The defaults make a complete record with a size and no
  // optional parts. The type, mass, velocity and unused vector are bare values that legacyText
  // puts under their labels, while the other parts bring their own labels and line ends, and an
  // empty one is left out.
  std::string type = "";  // the "!" part, empty for none
  std::string priority = "";
  std::string model = "size\n4,5,6\n";
  std::string sounds = "";
  std::string tail = "";
  std::string mass = "2";
  std::string velocity = "0,0,10";
  std::string unused = "0,0,0";
};

std::string legacyText(const SLegacy& r) {
  std::string text = "Box\nwPos\n1,2,3\nwOrient\n0.1,0.2,0.3\n" + r.model + "mass\n" + r.mass +
                     "\nvelocity\n" + r.velocity +
                     "\nunused\n" + r.unused + "\n";
  // The type shares its line with a second number, given as 0 here. With an empty type the whole
  // "!" part is missing, which is not the same text as type 0.
  if (!r.type.empty()) text += "!type\n" + r.type + ",0\n";
  return text + r.priority + r.sounds + r.tail;
}

class LegacyRecord : public BoxFile {
 protected:
  // Reads one record; returns the result code, the object in `object`.
  int readRecord(const std::string& text, int version = 6) {
    CInStreamMemory in;
    in.open(text.data(), int32_t(text.size()));
    CBox* created = nullptr;
    char message[512] = "";
    // The index 2 passed here becomes the object's index, while error messages count from 1 and
    // speak of box 3. The parent comes back as the number in the record, not as a pointer.
    const int result = tryReadLegacyBoxRecord(&in, 2, version, &created, &parent, message, sizeof message);
    // Takes ownership of the new object and destroys the one from the previous call. After a
    // dropped or failed record the pointer is null.
    object.reset(created);
    error = message;
    // Whatever the reader left unread. It shows whether the reader stopped exactly at the end of
    // the record, which the next record depends on.
    rest = std::string(text.begin() + in.tell(), text.end());
    return result;
  }
  std::unique_ptr<CBox> object;
  std::string error, rest;
  int parent = -1;
};

TEST_F(LegacyRecord, TheTypeChoosesTheClass) {
  struct Case {
    const char* type;
    bool model;
    const char* className;
  };
  // A missing type acts like type 0, and there the model decides: without one the record gives a
  // CCollisionBox, with one a CCollide. Types 1 and 4 also give a CCollide, and 8 and 9 share a
  // class.
  const Case cases[] = {
      {"", false, "CCollisionBox"}, {"0", false, "CCollisionBox"}, {"0", true, "CCollide"},
      {"1", false, "CCollide"},     {"4", true, "CCollide"},       {"6", false, "CCheckpoint"},
      {"7", true, "CNonCollide"},   {"8", true, "CNonCollideFacing"}, {"9", true, "CNonCollideFacing"},
      {"10", true, "CTrain"},       {"12", true, "CTree"},         {"13", true, "CFlyingObject"},
      {"14", true, "CTreasure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << (c.model ? " with a model" : ""));
    SLegacy r;
    r.type = c.type;
    if (c.model) r.model = "Model\nbarrel.smf\n";
    ASSERT_EQ(readRecord(legacyText(r)), kLegacyRecordCreated) << error;
    EXPECT_STREQ(object->getClassRecord()->name, c.className);
    EXPECT_EQ(object->wPos, CVector(1, 2, 3));
    EXPECT_EQ(object->wOrient, CVector(0.1f, 0.3f, 0.2f));
    EXPECT_EQ(object->mass, 2.0f);
    EXPECT_EQ(object->objectIndex, 2);
    EXPECT_STREQ(object->props->staticName, c.model ? "barrel.smf" : "");
    if (!c.model) {
      // The text 4,5,6 is z = 4, x = 5, y = 6, which makes the vector (5, 6, 4).
      EXPECT_EQ(object->props->size, CVector(5, 6, 4));  // the file gives z, x, y
    }
    // The pointer must lead to the array inside these same properties, not to that of another
    // object.
    EXPECT_EQ(object->props->scrapePoints, object->props->scrape);
    if (auto* t = boxCast<CTrain>(object.get())) {
      EXPECT_EQ(t->trainVelocity, CVector(0, 0, 10));
    }
    // A time of 0 is accepted for classes that have no animation time. Any other value must be the
    // default, since these records carry no "$" part.
    if (object->getTimePerFrame() != 0.0f) {
      EXPECT_EQ(object->getTimePerFrame(), kDefaultTimePerFrame);
    }
    // The object goes first, while the table its properties may lie in still holds them.
    object.reset();
    gBoxProperties.resetProperties();
  }
}

TEST_F(LegacyRecord, OptionalPartsAreRecognisedByTheirLabels) {
  SLegacy r;
  r.type = "7";
  r.model = "MODEL\nlamp.smf\n";
  r.priority = "priority\n3\n";
  r.sounds = "@sounds\nbang.wav\nloop.wav\n";
  // The tail runs on into the start of another record. To learn that no optional part follows, the
  // reader has to look at the "Box" line, and it must then give that line back.
  r.tail = "#parent\n5\n$time\n-1\n%shadow\n1\nBox\nwPos\n";
  ASSERT_EQ(readRecord(legacyText(r)), kLegacyRecordCreated) << error;
  auto* lamp = boxCast<CNonCollide>(object.get());
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->priority, 3);
  EXPECT_EQ(parent, 5);
  EXPECT_EQ(lamp->timePerFrame, kDefaultTimePerFrame);  // -1 means 1/30
  EXPECT_EQ(lamp->castShadowOnMe, 1);
  EXPECT_STREQ(lamp->props->soundEffectWavName, "bang.wav");
  EXPECT_STREQ(lamp->props->continuousWavName, "loop.wav");
  EXPECT_EQ(rest, "Box\nwPos\n");  // the next record starts untouched
  ASSERT_EQ(gSound.continuousCount, 1);
  EXPECT_EQ(gSound.continuous[0].positionSource, &lamp->wPos.x);

  // NULL.WAV means none; before version 6 one more line follows the names.
  r.sounds = "@sounds\nnull.wav\nNULL.WAV\n0,0\n";
  r.tail = "$time\n0.5\n";
  ASSERT_EQ(readRecord(legacyText(r), 5), kLegacyRecordCreated) << error;
  EXPECT_STREQ(object->props->soundEffectWavName, "");
  EXPECT_STREQ(object->props->continuousWavName, "");
  EXPECT_EQ(object->getTimePerFrame(), 0.5f);
  EXPECT_EQ(rest, "");

  // A train's looping sound moves with its velocity.
  gSound.clearContinuousSounds();
  r.type = "10";
  r.sounds = "@sounds\nNULL.WAV\nchug.wav\n";
  ASSERT_EQ(readRecord(legacyText(r)), kLegacyRecordCreated) << error;
  ASSERT_EQ(gSound.continuousCount, 1);
  // The sound refers to the train's own velocity, so a change of speed reaches it without another
  // call.
  EXPECT_EQ(gSound.continuous[0].velocitySource, &static_cast<CTrain*>(object.get())->trainVelocity.x);
}

// The velocity of an object that is not a train and the second vector are
// read and not used: any number is taken, endless or not. A "$" time that is
// not 0 or less is the time per frame as given.
TEST_F(LegacyRecord, ValuesNothingUsesMayBeAnyNumber) {
  struct Case {
    const char* type;
    const char* velocity;
    const char* unused;
    const char* time;
    const char* className;
    float timePerFrame;
  };
  const float endless = INFINITY;
  // The train row keeps a finite velocity because a train uses it. Its endless values stand only
  // in the second vector and the time.
  const Case cases[] = {
      {"7", "inf,0,0", "nan,nan,nan", "inf", "CNonCollide", endless},
      {"1", "-inf,nan,0", "0,0,0", "0.25", "CCollide", 0.25f},
      {"13", "0,0,0", "inf,-inf,nan", "1e30", "CFlyingObject", 1e30f},
      {"10", "0,0,-25", "nan,0,inf", "inf", "CTrain", endless},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", velocity " << c.velocity << ", vector " << c.unused);
    SLegacy r;
    r.type = c.type;
    r.model = "model\nbarge.smf\n";
    r.velocity = c.velocity;
    r.unused = c.unused;
    r.tail = std::string("$time\n") + c.time + "\n";
    ASSERT_EQ(readRecord(legacyText(r)), kLegacyRecordCreated) << error;
    EXPECT_STREQ(object->getClassRecord()->name, c.className);
    EXPECT_EQ(object->getTimePerFrame(), c.timePerFrame);
    EXPECT_EQ(object->wPos, CVector(1, 2, 3));
    object.reset();
    gBoxProperties.resetProperties();
  }
  // Only 0 or less means the default: a time that is not a number is kept.
  SLegacy r;
  r.type = "7";
  r.model = "model\nbarge.smf\n";
  // Every ordered comparison with NaN is false, so a test for 0 or less does not catch it and the
  // value passes through unchanged.
  r.tail = "$time\nnan\n";
  ASSERT_EQ(readRecord(legacyText(r)), kLegacyRecordCreated) << error;
  EXPECT_TRUE(std::isnan(object->getTimePerFrame()));
}

TEST_F(LegacyRecord, DroppedAndBrokenRecords) {
  // These two types give a result of their own, neither created nor failed, and no object. The
  // record still has to be read to its end, "#" part included, or the next one would start in the
  // middle of this one.
  for (const char* type : {"5", "11"}) {
    SCOPED_TRACE(type);
    SLegacy r;
    r.type = type;
    r.tail = "#parent\n2\n";
    EXPECT_EQ(readRecord(legacyText(r) + "next"), kLegacyRecordDropped);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(rest, "next");
  }
  struct Case {
    SLegacy record;
    const char* error;
    const char* why;
  };
  // Each record spoils one part and leaves the rest loadable, so the message can only come from
  // that part.
  SLegacy badType, badMass, badSize, longModel, longSound, longLoop, notFinite, shortRecord;
  badType.type = "15";
  badMass.mass = "heavy";
  badSize.model = "size\n4,5\n";
  longModel.model = "model\nabcdefghijklmnop.smf\n";
  longSound.sounds = "@s\nabcdefghijklmnopqrst.wav\nNULL.WAV\n";
  longLoop.sounds = "@s\nNULL.WAV\nabcdefghijklmnopqrst.wav\n";
  notFinite.model = "size\ninf,1,1\n";
  SLegacy endlessTrain;  // a train moves by its velocity every frame
  endlessTrain.type = "10";
  endlessTrain.model = "model\ntrain.smf\n";
  endlessTrain.velocity = "0,0,inf";
  // A copy of the train with only the speed replaced, so both records share the type and the
  // model.
  SLegacy trainOfNoSpeed = endlessTrain;
  trainOfNoSpeed.velocity = "nan,0,0";
  const Case cases[] = {
      {badType, "Invalid box type", "type 15"},
      {badMass, "Box 3 corrupt", "a mass that is not a number"},
      {badSize, "Box 3 corrupt", "a size of two values"},
      {notFinite, "Box 3 corrupt", "an endless size"},
      {endlessTrain, "Box 3 corrupt", "a train of endless speed"},
      {trainOfNoSpeed, "Box 3 corrupt", "a train whose speed is not a number"},
      {longModel, "Object 3 filename longer than 15 characters: ", "a long model name"},
      {longSound, "Sound effect wav name abcdefghijklmnopqrst.wav is too long!", "a long impact sound"},
      {longLoop, "Continuous wav name abcdefghijklmnopqrst.wav is too long!", "a long looping sound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(readRecord(legacyText(c.record)), kLegacyRecordFailed);
    EXPECT_EQ(error, c.error);
    // A record that fails late, for example at its sounds, must not hand over a half-read object.
    EXPECT_EQ(object, nullptr);
  }
  // The text ends after the orientation's label, so a record cut short gives the same message as a
  // bad number.
  EXPECT_EQ(readRecord("Box\nwPos\n1,2,3\nwOrient\n"), kLegacyRecordFailed);
  EXPECT_EQ(error, "Box 3 corrupt");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The form without "try" ends the process on the same error instead of returning a code, so it
  // too needs a child process.
  EXPECT_EXIT(
      {
        const std::string text = legacyText(badType);
        CInStreamMemory in;
        in.open(text.data(), int32_t(text.size()));
        int parentNumber;
        readLegacyBoxRecord(&in, 0, 6, &parentNumber);
      },
      ExitedWithCode(1), "Invalid box type");
}

}  // namespace
