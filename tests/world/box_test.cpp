/*
 * Checks the registry of box classes first, then the objects it creates. The registry hashes
 * names, creates objects by name and casts along the parent links; the later tests cover defaults,
 * animation, containment, copying, linked children, naming and destruction. Objects built with 1
 * own a property set, while those built with 0 have none until setName attaches a shared one, and
 * destroying one without a set ends the process. Property sets and simulation records come from
 * the global gBoxProperties, which has no fixture here, so tests that leave something in it reset
 * it themselves.
 */
#include "world/box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/config/settings.h"
#include "foundation/system/text_format.h"
#include "world/race_state.h"
#include "support/math_expect.h"
#include "world/env_light.h"
#include "world/world_test_support.h"

namespace {

using ::testing::ExitedWithCode;

// The expected hashes are written out as constants, so a change to the hash function fails here
// even if lookups still agree with each other.
TEST(BoxRegistry, NameHashSkipsAllButLettersAndDigitsAndIgnoresCase) {
  EXPECT_EQ(boxNameHash("CBox"), 0x7C68D0E9u);
  EXPECT_EQ(boxNameHash("CCheckpoint"), 0x36500D51u);
  EXPECT_EQ(boxNameHash("CVehicle"), 0x3127ED95u);
  // Each spelling reduces to the letters c, b, o, x once case, spaces and punctuation are dropped,
  // so all four must give one hash and find one class.
  for (const char* name : {"C_Box", "cbox", "CBox", " c-b.o x "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(boxNameHash(name), 0x7C68D0E9u);
    EXPECT_EQ(findBoxClass(name), &CBox::classRecord());
  }
  EXPECT_EQ(findBoxClass("CNoSuchBox"), nullptr);
}

TEST(BoxRegistry, HoldsItsFourteenClassesInTableOrder) {
  struct Row {
    const char* name;
    const char* parent;
    int version;
    bool creatable;
  };
  // Row order is part of the check, since row i is compared with boxClassAt(i). A class added or
  // moved in the registry needs the same change here.
  const Row rows[] = {
      {"CBox", nullptr, 1, false},          {"CLinkableBox", "CBox", 1, false},
      {"CCollide", "CLinkableBox", 3, true}, {"CNonCollide", "CLinkableBox", 2, true},
      {"CNonCollideFacing", "CLinkableBox", 2, true}, {"CCollisionBox", "CLinkableBox", 2, true},
      {"CCheckpoint", "CLinkableBox", 2, true}, {"CFlyingObject", "CLinkableBox", 2, true},
      {"CTreasure", "CLinkableBox", 2, true}, {"CGroundBox", "CBox", 1, true},
      {"CTree", "CBox", 3, true},            {"CTrain", "CLinkableBox", 2, true},
      {"CTriggerBox", "CLinkableBox", 1, true}, {"CTreeCollisionBox", "CBox", 1, true},
  };
  // The vehicle class is the simulation's: it comes after these (vehicle_class_test).
  ASSERT_EQ(boxClassCount(), 14);
  for (int i = 0; i < 14; ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    const SBoxClassRecord* record = boxClassAt(i);
    EXPECT_STREQ(record->name, row.name);
    EXPECT_EQ(record->currentVersion, row.version);
    // An abstract class is one registered without a create function; here these are CBox and
    // CLinkableBox.
    EXPECT_EQ(record->create != nullptr, row.creatable);
    EXPECT_EQ(record->nameHash, boxNameHash(row.name));
    if (row.parent) {
      EXPECT_STREQ(record->parent->name, row.parent);
    } else {
      EXPECT_EQ(record->parent, nullptr);
    }
  }
}

TEST(BoxRegistry, CreatesEveryCreatableClassWhoseRecordIsItsOwn) {
  for (int i = 0; i < boxClassCount(); ++i) {
    const SBoxClassRecord* record = boxClassAt(i);
    // Abstract classes have no create function, and asking createBox for one would end the
    // process.
    if (!record->create) continue;
    SCOPED_TRACE(record->name);
    CBox* object = createBox(record->name, 1);
    // Catches a class whose create function builds some other type, or which doesn't override
    // getClassRecord and so reports its parent's record.
    EXPECT_EQ(object->getClassRecord(), record);
    EXPECT_TRUE(CBox::isKindOf(object, CBox::classRecord().nameHash));
    ASSERT_NE(object->props, nullptr);
    delete object;
  }
}

TEST(BoxRegistry, TheCreateSwitchDecidesWhetherAnObjectOwnsItsPropertySet) {
  CBox* shared = createBox("CCollide", 0);
  EXPECT_EQ(shared->props, nullptr);
  // The 0 passed to createBox holds for that one call; the global switch reads 1 again afterwards.
  EXPECT_EQ(boxOwnPropertiesSwitch(), 1);  // restored after the call
  shared->setName("barrel.smf");
  // A set obtained through setName belongs to gBoxProperties, so the box must not be marked as its
  // owner.
  EXPECT_EQ(shared->props->ownedByObject, 0);
  delete shared;
  // Deleting the box doesn't remove the named set, so the table is emptied by hand for the tests
  // that follow.
  gBoxProperties.resetProperties();

  CBox* own = createBox("CCollide", 1);
  ASSERT_NE(own->props, nullptr);
  EXPECT_EQ(own->props->ownedByObject, 1);
  EXPECT_EQ(own->props->scrapePoints, own->props->scrape);
  delete own;
}

TEST(BoxRegistry, RefusesAbstractUnknownAndSeventeenthClasses) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(createBox("CBox", 0), ExitedWithCode(1), "Can't create instance of abstract type CBox");
  EXPECT_EXIT(createBox("CLinkableBox", 0), ExitedWithCode(1), "Can't create instance of abstract type CLinkableBox");
  EXPECT_EXIT(createBox("CSpaceship", 0), ExitedWithCode(1), "Can't create box of unknown class type: CSpaceship");
  // The registry's own fourteen classes: a fifteenth and a sixteenth fit,
  // the seventeenth does not.
  static SBoxClassRecord extra[3];
  // One version word per extra class, as each record keeps a pointer to its own word.
  static int words[3] = {1, 1, 1};
  // Registration happens inside the child process, so the parent's registry stays at fourteen. The
  // child picks its own exit code: 0 when both classes fit (14 + 2 = 16) and 2 when they don't,
  // which differs from the 1 of a refused registration.
  EXPECT_EXIT(
      {
        registerBoxClass(&extra[0], "CExtraOne", nullptr, &words[0], 1, &CBox::classRecord());
        registerBoxClass(&extra[1], "CExtraTwo", nullptr, &words[1], 1, &CBox::classRecord());
        if (boxClassCount() == 16 && findBoxClass("CExtraTwo") == &extra[1]) std::exit(0);
        std::exit(2);
      },
      ExitedWithCode(0), "");
  // Starts again from fourteen classes, because the previous child's additions ended with it; the
  // third call here is therefore the seventeenth class.
  EXPECT_EXIT(
      {
        registerBoxClass(&extra[0], "CExtraOne", nullptr, &words[0], 1, &CBox::classRecord());
        registerBoxClass(&extra[1], "CExtraTwo", nullptr, &words[1], 1, &CBox::classRecord());
        registerBoxClass(&extra[2], "CExtraThree", nullptr, &words[2], 1, &CBox::classRecord());
      },
      ExitedWithCode(1), "Too many box types!");
}

TEST(BoxRegistry, CastsFollowTheClassTree) {
  CCollide collide(1);
  CTree tree(1);
  struct Case {
    CBox* object;
    uint32_t hash;
    bool kind;
  };
  // CCollide descends from CBox through CLinkableBox and so matches all three hashes. CTree hangs
  // directly under CBox, so a cast to CLinkableBox must fail although both are boxes. A null
  // object gives null for any class, without a crash.
  const Case cases[] = {
      {&collide, CCollide::classRecord().nameHash, true},
      {&collide, CLinkableBox::classRecord().nameHash, true},
      {&collide, CBox::classRecord().nameHash, true},
      {&collide, CTree::classRecord().nameHash, false},
      {&tree, CLinkableBox::classRecord().nameHash, false},
      {&tree, CBox::classRecord().nameHash, true},
      {nullptr, CBox::classRecord().nameHash, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object ? c.object->getClassRecord()->name : "null");
    EXPECT_EQ(boxCast(c.object, c.hash), c.kind ? c.object : nullptr);
    EXPECT_EQ(constBoxCast(c.object, c.hash), c.kind ? c.object : nullptr);
  }
  EXPECT_EQ(boxCast<CCheckpoint>(&collide), nullptr);
  EXPECT_EQ(boxCast<CCollide>(&collide), &collide);
}

TEST(BoxRegistry, VersionWordsGoToOneForReadingAndToTheCurrentForWriting) {
  // Raises the words first, so that the later check for 1 proves setDefaultBoxVersions wrote them
  // and doesn't just find them untouched.
  setCurrentBoxVersions();
  EXPECT_EQ(*CCollide::classRecord().versionBeingRead, 3);
  setDefaultBoxVersions();
  for (int i = 0; i < boxClassCount(); ++i) EXPECT_EQ(*boxClassAt(i)->versionBeingRead, 1);
}

TEST(Box, ConstructorsSetTheDefaults) {
  CCollide collide(1);
  // A new box takes no record from the pool; it points at the shared idle one until someone
  // assigns it a record.
  EXPECT_EQ(collide.simData, gBoxProperties.idleRecord());
  EXPECT_EQ(collide.orientation, CMatrix());
  EXPECT_EQ(collide.mass, 0.0f);
  // One thirtieth of a second per frame.
  EXPECT_EQ(collide.timePerFrame, 0.033333335f);
  EXPECT_STREQ(collide.getName(), "");
  EXPECT_EQ(collide.parent, nullptr);
  EXPECT_EQ(collide.childBoxes, nullptr);
  EXPECT_EQ(collide.linkOffset, CXform());
  CTree tree(1);
  EXPECT_EQ(tree.alphaBitCount, 8);
  CGroundBox ground(1);
  // Null, not an empty string: a ground box has no name field at all, whereas an unnamed CCollide
  // returns "".
  EXPECT_EQ(ground.getName(), nullptr);
  EXPECT_EQ(ground.getTimePerFrame(), 0.0f);
}

TEST(Box, PerClassOperationsFollowTheSlotTable) {
  struct Row {
    const char* name;
    bool named;
    bool animated;
    bool shadow;
  };
  // The columns tell whether a class has a name, animation state and a shadow flag. Classes
  // without one must still answer the call, with null, zero or false.
  const Row rows[] = {
      {"CCollide", true, true, true},        {"CNonCollide", true, true, true},
      {"CNonCollideFacing", true, true, true}, {"CFlyingObject", true, true, false},
      {"CTreasure", true, true, false},      {"CTrain", true, true, false},
      {"CCollisionBox", true, false, false}, {"CCheckpoint", true, false, false},
      {"CTriggerBox", true, false, false},   {"CTree", true, false, false},
      {"CGroundBox", false, false, false},   {"CTreeCollisionBox", false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<CBox> object(createBox(row.name, 1));
    EXPECT_EQ(object->getName() != nullptr, row.named);
    EXPECT_EQ(object->reserved(), 0);
    // Called on every class, including those without animation, where it has to be accepted and
    // leave isStopped at false.
    object->setStopped(1);
    EXPECT_EQ(object->isStopped(), row.animated);
    EXPECT_EQ(object->getTimePerFrame() != 0.0f, row.animated);
    // The shadow flag is read from the object, false where the class has none.
    if (auto* c = boxCast<CCollide>(object.get())) c->castShadowOnMe = 1;
    // Each of the three classes has its own castShadowOnMe, so the flag is set through a cast to
    // the exact type. For the rest all three casts give null and nothing is set.
    if (auto* n = boxCast<CNonCollide>(object.get())) n->castShadowOnMe = 1;
    if (auto* f = boxCast<CNonCollideFacing>(object.get())) f->castShadowOnMe = 1;
    EXPECT_EQ(object->castsShadowOnMe(), row.shadow);
  }
}

TEST(Box, AnimationCountsFramesOfTheFirstPart) {
  auto model = squareModel(1.0f, 0.0f, 10);
  CCollide object(1);
  object.props->model = model.get();
  struct Case {
    float timePerFrame, start, dt;
    bool stopped;
    float expected;
    const char* why;
  };
  // With 10 frames, 9.5 plus 0.1 / 0.1 gives 10.5, which wraps to 0.5. A step of 5.0 / 0.1 gives
  // 50, which is still 40 after one wrap and so restarts at 0. Wrapping applies only at the upper
  // end: 0 minus 2.5 stays at -2.5.
  const Case cases[] = {
      {0.1f, 9.5f, 0.1f, false, 0.5f, "past the last frame wraps once"},
      {0.1f, 2.0f, 0.25f, false, 4.5f, "advances dt / timePerFrame frames"},
      {0.0f, 3.0f, 1.0f, false, 3.0f, "no time per frame never advances"},
      {0.1f, 3.0f, 1.0f, true, 3.0f, "stopped"},
      {0.1f, 0.0f, 5.0f, false, 0.0f, "still past the end after one wrap starts again"},
      {-0.1f, 3.0f, 0.1f, false, 2.0f, "a negative rate runs back"},
      {-0.1f, 0.5f, 0.1f, false, -0.5f, "and below the first frame"},
      {-0.1f, 0.0f, 0.25f, false, -2.5f, "from the first frame back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    object.timePerFrame = c.timePerFrame;
    object.animationTime = c.start;
    object.stopped = c.stopped;
    object.animate(c.dt);
    EXPECT_NEAR(object.getAnimationTime(), c.expected, 1e-5f);
  }
  object.props->model = nullptr;
  object.stopped = 0;
  object.timePerFrame = 0.1f;
  object.animationTime = 0.0f;
  // With a model this step would advance 5 frames; without one there is no frame count to run
  // against.
  object.animate(0.5f);
  EXPECT_EQ(object.animationTime, 0.0f);  // without a model it stays 0
}

TEST(Box, ContainsPointsInsideItsTurnedBoxFacesIncluded) {
  CCollisionBox box(1);
  box.wPos = CVector(100.0f, 10.0f, 200.0f);
  box.wOrient = CVector(0.0f, kPi / 2.0f, 0.0f);  // heading 90 degrees: local z along world x
  // wOrient and the matrix are separate fields, so setting the angles alone would leave the box
  // unturned; keep the two in step.
  box.orientation.setAngles(box.wOrient);
  box.props->minCorner = CVector(-1.0f, -2.0f, -4.0f);
  box.props->maxCorner = CVector(1.0f, 2.0f, 4.0f);
  struct Case {
    CVector point;
    bool inside;
  };
  // After the quarter turn the local z range of 4 lies along world x, so 103.99 is inside and
  // 104.01 outside. The local x range of 1 lies along world z, so 200.99 is inside while 202 and
  // 198.5 are not. Height is unaffected: 11.99 passes and 12.01 fails.
  const Case cases[] = {
      {{100, 10, 200}, true},        {{103.99f, 10, 200}, true},   {{103.99f, 11.99f, 200.99f}, true},
      {{104.01f, 10, 200}, false},   {{100, 10, 202}, false},      {{100, 12.01f, 200}, false},
      {{96.01f, 8.01f, 199.5f}, true}, {{100, 10, 199.5f}, true}, {{100, 10, 198.5f}, false},

  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z);
    EXPECT_EQ(box.containsPoint(c.point), c.inside);
  }
  // Exactly on a face with no rotation.
  CCollisionBox plain(1);
  // The unturned box at the origin keeps the arithmetic exact, so a point lying precisely on two
  // faces can be tested without rounding deciding the result.
  plain.props->minCorner = CVector(-1, -1, -1);
  plain.props->maxCorner = CVector(1, 1, 1);
  EXPECT_TRUE(plain.containsPoint(CVector(1, -1, 0)));
}

TEST(Box, AssignmentCopiesStateAndRecordsButNotOwnership) {
  CCollide source(1), target(1);
  source.wPos = CVector(1, 2, 3);
  source.wOrient = CVector(0.1f, 0.2f, 0.3f);
  source.orientation.setAngles(source.wOrient);
  source.mass = 7.0f;
  source.priority = 2;
  source.isDynamic = 1;
  source.objectIndex = 12;
  copyText(source.props->staticName, sizeof source.props->staticName, "rock.smf");
  source.props->boundRadius = 9.0f;
  // Differs from the target's 1 on purpose, so a copy that carried the flag across would show up
  // in the check below.
  source.props->ownedByObject = 0;  // handed back below
  source.name[0] = 'A';
  source.collisionType = 2;
  source.castShadowOnMe = 1;
  source.stopped = 1;
  source.animationTime = 4.0f;
  // A link to itself is non-null and recognisable, which makes it plain if an assignment copies
  // the list pointer.
  source.collisionNext = &source;

  // The idle record is never overwritten.
  gBoxProperties.idleRecord()->wvel = CVector();
  source.simData = gBoxProperties.allocSimData(0);
  source.simData->wvel = CVector(5, 0, 0);
  // The cast selects the CBox assignment, which copies the shared box state and the contents of
  // the property set but none of the fields CCollide adds.
  static_cast<CBox&>(target) = source;
  EXPECT_EQ(target.wPos, source.wPos);
  EXPECT_EQ(target.orientation, source.orientation);
  EXPECT_EQ(target.mass, 7.0f);
  EXPECT_EQ(target.objectIndex, 12);
  EXPECT_EQ(target.priority, 2);
  EXPECT_STREQ(target.props->staticName, "rock.smf");
  EXPECT_EQ(target.props->ownedByObject, 1);
  // The target still points at the idle record here. Writing the source's velocity into it would
  // change the record every other idle box shares.
  EXPECT_EQ(gBoxProperties.idleRecord()->wvel, CVector());
  EXPECT_STREQ(target.name, "");  // the box copy leaves the class fields
  EXPECT_EQ(target.collisionType, 0);

  // With a record of its own the target takes the source's record contents.
  target.simData = gBoxProperties.allocSimData(0);
  target = source;  // the typed copy of the class
  // The contents are copied from record to record; each box keeps its own simData pointer.
  EXPECT_EQ(target.simData->wvel, CVector(5, 0, 0));
  EXPECT_STREQ(target.name, "A");
  EXPECT_EQ(target.collisionType, 2);
  EXPECT_EQ(target.castShadowOnMe, 1);
  EXPECT_EQ(target.animationTime, 4.0f);
  EXPECT_EQ(target.stopped, 0);  // never copied
  EXPECT_EQ(target.collisionNext, nullptr);
  gBoxProperties.resetPool();

  // Assigning an object to itself changes nothing.
  const CVector before = source.wPos;
  CCollide& same = source;
  source = same;
  EXPECT_EQ(source.wPos, before);
  // Self-assignment must leave even the fields that a normal copy skips, such as this link, as
  // they were.
  EXPECT_EQ(source.collisionNext, &source);
  // Gives the set back to its owner before the destructor runs, undoing the 0 written above.
  source.props->ownedByObject = 1;
}

TEST(Box, TypedCopiesRefuseAnotherClass) {
  CCollide collide(1);
  CNonCollide nonCollide(1);
  CTree tree(1);
  CGroundBox ground(1);
  collide.wPos = CVector(1, 1, 1);
  // The second level needs the same class on both sides. A refusal returns false and must leave
  // the target unchanged, which the position check confirms.
  EXPECT_FALSE(nonCollide.assignSecondLevel(collide));
  EXPECT_EQ(nonCollide.wPos, CVector());
  // The first level asks only for a common linkable base, so a CCollide can pass its position to a
  // CNonCollide.
  EXPECT_TRUE(nonCollide.assignFirstLevel(collide));  // both are linkable
  EXPECT_EQ(nonCollide.wPos, CVector(1, 1, 1));
  // A tree isn't linkable, so even the first level turns a CCollide down.
  EXPECT_FALSE(tree.assignFirstLevel(collide));
  // These two classes return false from the second level even for an object of their own class, so
  // the result can't be read as a mismatch of types. Plain assignment still copies a tree's own
  // fields, as the next lines show.
  EXPECT_FALSE(ground.assignSecondLevel(ground));
  EXPECT_FALSE(tree.assignSecondLevel(tree));
  CTree other(1);
  copyText(other.name, sizeof other.name, "OAK");
  other.alphaBitCount = 4;
  tree = other;
  EXPECT_STREQ(tree.name, "OAK");
  EXPECT_EQ(tree.alphaBitCount, 4);

  CTrain train(1), moving(1);
  moving.trainVelocity = CVector(0, 0, 30);
  moving.trainFlags = 2;
  train = moving;
  EXPECT_EQ(train.trainVelocity, CVector(0, 0, 30));
  EXPECT_EQ(train.trainFlags, 2);
}

TEST(Box, ChildrenFollowAMovingParent) {
  CCollide parent(1), child(1), grandchild(1);
  parent.wPos = CVector(100, 0, 100);
  child.wPos = CVector(110, 2, 100);
  child.wOrient = CVector(0, 0.5f, 0);
  grandchild.wPos = CVector(110, 5, 100);
  child.parent = &parent;
  grandchild.parent = &child;
  // Offsets are worked out from the positions as they stand, so both parent links and all starting
  // positions must be set before this and before the parent moves.
  child.computeLinkOffset();
  grandchild.computeLinkOffset();
  CLinkableBox* children[kMaxChildren] = {&child};
  CLinkableBox* grandchildren[kMaxChildren] = {&grandchild};
  parent.childBoxes = children;
  parent.childBoxCount = 1;
  child.childBoxes = grandchildren;
  child.childBoxCount = 1;
  envLightStruct light;
  light.wPos = CVector(100, 10, 100);
  light.parent = &parent;
  // Fixes the light's place relative to the parent, as computeLinkOffset does for boxes, and
  // likewise has to come before the move.
  CEnvLight::placeInParent(light);
  envLightStruct* lights[kMaxChildren] = {&light};
  parent.childLights = lights;
  parent.childLightCount = 1;

  // The parent turns a quarter to the left about y and moves 50 feet along z.
  parent.wPos = CVector(100, 0, 150);
  parent.wOrient = CVector(0, -kPi / 2.0f, 0);
  // Called on the top box alone. The grandchild is checked too, so the move has to pass on through
  // the child's own list.
  parent.moveChildren();
  // The child stood 10 feet along the parent's x; heading -90 degrees turns x into +z.
  expectNear(child.wPos, CVector(100, 2, 160), 1e-3f);
  // 0.5 - 1.571 is -1.071, and adding a full turn of 6.283 gives about 5.212.
  EXPECT_NEAR(child.wOrient.y, 0.5f - kPi / 2.0f + 2.0f * kPi, 1e-4f);  // wrapped into [0, 2pi)
  expectNear(grandchild.wPos, CVector(100, 5, 160), 1e-3f);
  expectNear(light.wPos, CVector(100, 10, 150), 1e-3f);
  // The child's matrix must be rebuilt from its new angles; updating wOrient alone would leave it
  // drawn and tested in the old direction.
  CMatrix expected;
  expected.setAngles(child.wOrient);
  expectNear(child.orientation, expected, 1e-6f);

  // A copy may carry counts without arrays: it moves nothing.
  CCollide copy(1);
  // A count of 3 with a null array: moveChildren has to test the array pointer and not trust the
  // count.
  copy.childBoxCount = 3;
  copy.moveChildren();
  // The arrays are locals on the stack, and a box destroyed with a child array still attached ends
  // the process, so each link is cut before the destructors run.
  parent.childBoxes = nullptr;
  parent.childLights = nullptr;
  child.childBoxes = nullptr;
}

TEST(Box, SetNameSharesOneSetPerModelName) {
  // All three are created with 0 and so start without a property set, which setName requires.
  std::unique_ptr<CBox> a(createBox("CCollide", 0)), b(createBox("CNonCollide", 0)), c(createBox("CCollide", 0));
  a->setName("Barrel.SMF");
  b->setName("BARREL.smf");
  c->setName(nullptr);
  // Sharing goes by model name alone: the two boxes are of different classes and the spelling
  // differs in case.
  EXPECT_EQ(a->props, b->props);
  EXPECT_NE(c->props, a->props);
  // The set keeps the spelling of the latest setName call, here b's, even though a created it.
  EXPECT_STREQ(a->props->staticName, "BARREL.smf");
  EXPECT_STREQ(c->props->staticName, "");
  EXPECT_EQ(a->simData, gBoxProperties.idleRecord());
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A box that already has a set can't be named a second time; the null name counts too, since it
  // attaches an anonymous set.
  EXPECT_EXIT(a->setName("again.smf"), ExitedWithCode(1), "Invalid properties pointer");
  // The boxes go first, so none is left pointing at a set when resetProperties clears the table.
  a.reset();
  b.reset();
  c.reset();
  gBoxProperties.resetProperties();
}

TEST(Box, DestructionChecksItsPointers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Created with 0 and never named, so the box reaches its destructor with a null property
  // pointer.
  EXPECT_EXIT({ delete createBox("CCollide", 0); }, ExitedWithCode(1), "Invalid properties pointer");
  // A child array still attached at destruction is refused, so whoever links children must clear
  // childBoxes before the parent is deleted.
  EXPECT_EXIT(
      {
        CCollide* object = new CCollide(1);
        object->childBoxes = new CLinkableBox*[kMaxChildren];
        delete object;
      },
      ExitedWithCode(1), "Invalid box pointer");
  // The same rule for the light array, told apart by its own message.
  EXPECT_EXIT(
      {
        CCollide* object = new CCollide(1);
        object->childLights = new envLightStruct*[kMaxChildren];
        delete object;
      },
      ExitedWithCode(1), "Invalid light pointer");
}

}  // namespace
