/*
 * Checks the 16.16 fixed-point module: arithmetic, sine tables, the view matrix and its inverse,
 * the matrix and window stacks, vertex projection, and integer roots. The module works on global
 * state, so a fixture hands it pointers to the screen, clip and projection variables below and
 * undoes changes after each test. A point passes through three stages: the eye or viewer position
 * is subtracted, the view matrix turns and scales it, and the projection divides by depth or
 * leaves clip flags in screenX. Many expectations are exact integers, because the direction of
 * rounding is part of what is tested.
 */
#include "foundation/math/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPiDouble = std::numbers::pi;

// The screen window the module projects into, kept here the way the 2D layer
// keeps its own: opening a window sets the clip rectangle and a projection
// whose scale is half the window less one (negative for y, which grows
// downward) and whose centre is the window's middle pixel.
int32_t gScreenWidth, gScreenHeight;
int32_t gClipLeft, gClipTop, gClipRight, gClipBottom;
int32_t gProjScaleX, gProjScaleY, gProjCentreX, gProjCentreY;

// The bounds are inclusive, hence the + 1 in the sizes. For 0..639 by 0..479 the halves are 320
// and 240, giving scales of 319 and -239 and a centre of (320, 240), all in 16.16.
void setViewport(int left, int top, int right, int bottom) {
  gClipLeft = left;
  gClipTop = top;
  gClipRight = right;
  gClipBottom = bottom;
  const int32_t halfWidth = (right - left + 1) / 2;
  const int32_t halfHeight = (bottom - top + 1) / 2;
  gProjScaleX = (halfWidth - 1) * 65536;
  gProjCentreX = (left + halfWidth) * 65536;
  gProjScaleY = (1 - halfHeight) * 65536;
  gProjCentreY = (top + halfHeight) * 65536;
}

// Every test runs on a 640 x 480 screen with the whole screen as clip
// window; the screen, 2D and module state are put back afterwards.
class FixedPoint : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The module is given addresses, not values, so the sizes and the viewport can be filled in
    // afterwards, and a window opened by the module shows up in these same variables.
    setFixedScreen({&gScreenWidth, &gScreenHeight, &gClipLeft, &gClipTop, &gClipRight,
                    &gClipBottom, &gProjScaleX, &gProjScaleY, &gProjCentreX, &gProjCentreY,
                    setViewport});
    gScreenWidth = 640;
    gScreenHeight = 480;
    setViewport(0, 0, 639, 479);
    g3DZoom = kFixedOne;
  }
  // The stacks are unwound first, because a pop brings back saved zoom, eye and light values that
  // the assignments after it must overwrite. The view matrix is rebuilt last, as it depends on the
  // zoom.
  void TearDown() override {
    while (fixedMatrixDepth() > 0) fixedPopMatrix();
    while (fixed3DWindowCount() > 0) pop3DWindow();
    g3DZoom = kFixedOne;
    gFixedEye = gFixedLight = gCameraFixedPos = gCameraFixedAngles = {};
    setFixedViewMatrix(0, 0, 0);
  }

  // Writes the view matrix directly, without the aspect and window scaling that setFixedViewMatrix
  // applies, so a transformed point is just the point less the eye. The inverse matrix is not
  // updated.
  static void setIdentityView() {
    const int32_t identity[9] = {kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0, kFixedOne};
    for (int i = 0; i < 9; ++i) gFixedViewMatrix[i] = identity[i];
  }
};

using FixedPointDeathTest = FixedPoint;

// Covers zero, the smallest steps, halves and both ends of the 32-bit range. The square of 46341
// << 8 is 46341 * 46341 = 2147488281 units, just too large for 16.16, so the product test skips
// that pair.
const int32_t kValues[] = {0,       1,        -1,         0x10000,    -0x10000, 0x8000,
                           0x18000, -0x7FFF,  123456789,  -98765432,  0x7FFFFFFF,
                           -0x7FFFFFFF - 1,   3,          46341 << 8, 65535};

TEST_F(FixedPoint, ProductsAreWithinOneUnitOfTheExactValue) {
  for (int32_t a : kValues)
    for (int32_t b : kValues) {
      // The raw product carries the factor 65536 twice, so one is divided out to get the exact
      // result in 16.16 units.
      const long double exact = (long double)a * b / 65536.0L;
      if (std::fabs(exact) >= 2147483647.0L) continue;  // does not fit 16.16
      const int32_t got = fixedMul(a, b);
      // Rounds toward minus infinity: never above the exact value, less than one unit below.
      EXPECT_LE(got, exact) << a << " * " << b;
      EXPECT_GT(got, exact - 1) << a << " * " << b;
    }
  // The exact result is -1/65536 of a unit, which floors to -1 where truncation would give 0.
  EXPECT_EQ(fixedMul(-1, 1), -1);  // floor, not truncation
  EXPECT_EQ(fixedMul(0x18000, 0x18000), 0x24000);
}

TEST_F(FixedPoint, QuotientsAreWithinOneUnitOfTheExactValue) {
  for (int32_t a : kValues)
    for (int32_t b : kValues) {
      if (b == 0) continue;
      // The quotient of two 16.16 numbers loses the scale, so the numerator is scaled up once more
      // before dividing.
      const long double exact = (long double)a * 65536.0L / b;
      if (std::fabs(exact) >= 2147483647.0L) continue;
      const int32_t got = fixedDiv(a, b);
      EXPECT_LT(std::fabs(got - exact), 1.0L) << a << " / " << b;
      EXPECT_LE(std::fabs((long double)got), std::fabs(exact)) << "truncates toward zero";
    }
  // 65536 / 3 is 21845.33, and the fraction is dropped.
  EXPECT_EQ(fixedDiv(kFixedOne, 3 * kFixedOne), 21845);
  // Division by zero does not trap: it saturates toward the sign of the numerator, and 0 / 0 gives
  // 0.
  EXPECT_EQ(fixedDiv(5, 0), 0x7FFFFFFF);
  EXPECT_EQ(fixedDiv(-5, 0), -0x7FFFFFFF - 1);
  EXPECT_EQ(fixedDiv(0, 0), 0);
}

TEST_F(FixedPoint, ConversionsTruncateTowardZero) {
  EXPECT_EQ(fixedFromFloat(1.5f), 0x18000);
  // This is half a unit below zero, so truncation gives 0 and a floor would give -1.
  EXPECT_EQ(fixedFromFloat(-1.0f / 131072), 0);
  // A value too large for 16.16 is held at the maximum instead of wrapping.
  EXPECT_EQ(fixedFromFloat(1e20f), 0x7FFFFFFF);
  EXPECT_EQ(fixedToFloat(0x18000), 1.5f);
  // A full turn is 0x10000 units, so a quarter turn is 0x4000.
  EXPECT_EQ(fixedAngleFromRadians(float(kPiDouble / 2)), 0x4000);
  EXPECT_EQ(fixedAngleFromRadians(-0.001f), -10);  // -10.43 truncated
  EXPECT_NEAR(radiansFromFixedAngle(0x8000), kPiDouble, 1e-6);
}

TEST_F(FixedPoint, SineTablesHoldTheirTellingValues) {
  initSineTables();
  // The tables have 256 steps to a turn, and i << 8 lands exactly on entry i with nothing to
  // interpolate. The peaks are uneven: the cosine at 0 is 65536, while the sine at entry 64 stops
  // at 65535.
  struct Case {
    int i;
    int32_t sine, cosine;
  } cases[] = {{0, 0, 65536},       {1, 1608, 65516},    {32, 46340, 46340}, {64, 65535, 0},
               {128, 0, -65535},    {192, -65535, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(fixedSin(c.i << 8), c.sine) << c.i;
    EXPECT_EQ(fixedCos(c.i << 8), c.cosine) << c.i;
  }
  EXPECT_EQ(fixedSin(0x4000), 65535);
  EXPECT_EQ(fixedCos(0), 65536);
  EXPECT_EQ(fixedCos(0x4000), 0);
  EXPECT_EQ(fixedCos(0xFF00), 65516);
  // Entry 255 holds 65516, so 255/256 of the way to 65535 adds 18.9, cut to 18.
  EXPECT_EQ(fixedCos(0xFFFF), 65534);  // interpolated toward entry 256 (65535)
  // Only the low 16 bits of an angle count, so whole turns drop out and negative angles wrap:
  // -0x4000 reads the same as 0xC000.
  EXPECT_EQ(fixedSin(0x10000), fixedSin(0));
  EXPECT_EQ(fixedSin(0x12345), fixedSin(0x2345));
  EXPECT_EQ(fixedSin(-0x4000), fixedSin(0xC000));
  // On a falling stretch the interpolation truncates toward zero, so it stays above the line.
  const int32_t between = fixedCos(0x0080);  // half way from 65536 to 65516
  EXPECT_EQ(between, 65536 + (65516 - 65536) * 128 / 256);
  EXPECT_EQ(fixedCos(0x0001), 65536 + (-20 * 1) / 256);  // -0.08 truncates to 0
}

TEST_F(FixedPoint, InterpolatedSineFollowsTheTrueSine) {
  // The step of 97 is odd, so the samples fall at varied places between table entries. A straight
  // line between entries 1/256 turn apart misses the sine by up to about 5 units; the tolerance of
  // 8 leaves room for rounding on top.
  for (int32_t angle = 0; angle < 0x10000; angle += 97) {
    const double radians = angle * 2 * kPiDouble / 65536;
    EXPECT_NEAR(fixedSin(angle), 65536 * std::sin(radians), 8.0) << angle;
    EXPECT_NEAR(fixedCos(angle), 65536 * std::cos(radians), 8.0) << angle;
  }
}

TEST_F(FixedPoint, RotationOfThreeAnglesIsNearlyOrthonormal) {
  const int32_t angles[][3] = {{0, 0, 0},          {0x1000, 0, 0},     {0, 0x2345, 0},
                               {0, 0, 0x7000},     {0x1111, 0x2222, 0x3333},
                               {0xF000, 0x8000, 0x0400}};
  for (const auto& a : angles) {
    int32_t r[9];
    fixedRotationMatrix(a[0], a[1], a[2], r);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // Rows of r as 3-vectors (r[3i], r[3i+1], r[3i+2]).
        int64_t sum = 0;
        // Each product is as large as 65536 * 65536, which needs 64 bits. Dividing the sum by
        // 65536 returns it to 16.16, where 65536 stands for a length of one.
        for (int k = 0; k < 3; ++k) sum += int64_t(r[3 * i + k]) * r[3 * j + k];
        EXPECT_NEAR(double(sum) / 65536.0, i == j ? 65536.0 : 0.0, 32.0) << i << j;
      }
  }
  int32_t r[9];
  fixedRotationMatrix(0, 0, 0, r);
  const int32_t identity[9] = {65536, 0, 0, 0, 65536, 0, 0, 0, 65536};
  // With all angles zero the result must be exact, not merely close.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(r[i], identity[i]);
}

TEST_F(FixedPoint, ViewMatrixIsFittedToTheScreenWindow) {
  setFixedViewAngles(0, 0, 0);
  // Aspect k = 640 · 49100 · 3 / 1920 = 49100; window j = 65570 for the whole 640 x 480 screen.
  const int32_t want[9] = {49125, 0, 0, 0, 65570, 0, 0, 0, 65536};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(gFixedViewMatrix[i], want[i]) << i;
  // For a diagonal matrix each inverse entry is the reciprocal, which in 16.16 is 65536 * 65536 /
  // entry.
  EXPECT_NEAR(gFixedInverseViewMatrix[0], 65536.0 * 65536 / 49125, 1.0);
  EXPECT_NEAR(gFixedInverseViewMatrix[4], 65536.0 * 65536 / 65570, 1.0);
  EXPECT_EQ(gFixedInverseViewMatrix[8], 65536);
  EXPECT_EQ(getFixedViewAngles(), (SFixedVector{0, 0, 0}));

  // Zoom 2.0 halves the x and y columns.
  g3DZoom = 2 * kFixedOne;
  // The zoom is applied while the matrix is built, so it is rebuilt here. 49125 / 2 gives 24562,
  // and the depth column keeps its 65536.
  setFixedViewMatrix(0, 0, 0);
  EXPECT_EQ(gFixedViewMatrix[0], 49125 / 2);
  EXPECT_EQ(gFixedViewMatrix[4], 65570 / 2);
  EXPECT_EQ(gFixedViewMatrix[8], 65536);
}

TEST_F(FixedPoint, InverseViewMatrixUndoesTheViewMatrix) {
  const int32_t angles[][3] = {{0x0800, 0x1234, 0x0100}, {0xF000, 0x8000, 0x2000}, {0, 0x4000, 0}};
  for (const auto& a : angles) {
    setFixedViewAngles(a[0], a[1], a[2]);
    EXPECT_EQ(getFixedViewAngles(), (SFixedVector{a[0], a[1], a[2]}));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        int64_t sum = 0;
        // Row i of the view matrix times column j of its inverse; the result should be the
        // identity to within a few units.
        for (int k = 0; k < 3; ++k)
          sum += int64_t(gFixedViewMatrix[3 * i + k]) * gFixedInverseViewMatrix[3 * k + j];
        EXPECT_NEAR(double(sum) / 65536.0, i == j ? 65536.0 : 0.0, 8.0) << i << j;
      }
  }
  // The matrix is edited by hand, so computeFixedInverse has to be called to bring the inverse up
  // to date. With no determinant to divide by, it must give all zeros.
  gFixedViewMatrix[1] = gFixedViewMatrix[2] = 0;
  gFixedViewMatrix[0] = 0;  // row 0 all zero: singular
  computeFixedInverse();
  for (int32_t v : gFixedInverseViewMatrix) EXPECT_EQ(v, 0);
}

TEST_F(FixedPoint, MatrixStackRestoresViewEyeAndLight) {
  setFixedViewAngles(0x0100, 0x0200, 0x0300);
  gFixedEye = {100, 200, 300};
  gFixedLight = {0, -kFixedOne, 0};
  int32_t saved[9];
  for (int i = 0; i < 9; ++i) saved[i] = gFixedViewMatrix[i];

  // The pivot is subtracted from the eye: 100 - 10, 200 - 20 and 300 - 30.
  fixedPushRotation(0, 0, 0, 10, 20, 30);  // no turn: only the pivot moves E
  EXPECT_EQ(gFixedEye, (SFixedVector{90, 180, 270}));
  fixedPushRotation(0x4000, 0, 0, 0, 0, 0);  // a quarter turn
  EXPECT_EQ(fixedMatrixDepth(), 2);
  // The light is a direction in the same frame as the eye, so a turn has to move it too.
  EXPECT_NE(gFixedLight, (SFixedVector{0, -kFixedOne, 0}));
  fixedPushTranslation(5, 5, 5);
  // Copied while the translation is in force, since the pop on the next line puts the eye back.
  const SFixedVector turned = gFixedEye;
  fixedPopTranslation();
  EXPECT_EQ(turned.x + 5, gFixedEye.x);
  // Pops run in the reverse order of the pushes, and each one must uncover exactly the state that
  // its push saved.
  fixedPopMatrix();
  EXPECT_EQ(gFixedEye, (SFixedVector{90, 180, 270}));
  fixedPopMatrix();
  EXPECT_EQ(gFixedEye, (SFixedVector{100, 200, 300}));
  EXPECT_EQ(gFixedLight, (SFixedVector{0, -kFixedOne, 0}));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(gFixedViewMatrix[i], saved[i]);
  EXPECT_EQ(fixedMatrixDepth(), 0);
}

TEST_F(FixedPoint, RotatingPushComposesTheTurnWithTheView) {
  setIdentityView();
  // Eye and light lie on the x axis alone, so the turned vectors show the entries r[0], r[1] and
  // r[2] without mixing in others.
  gFixedEye = {1000, 0, 0};
  gFixedLight = {kFixedOne, 0, 0};
  fixedPushRotation(0, 0, 0x4000, 0, 0, 0);  // c = 0x4000 turns x toward y
  int32_t r[9];
  fixedRotationMatrix(0, 0, 0x4000, r);
  // E' and V' are the turned vectors; the view matrix is the old one times r.
  EXPECT_EQ(gFixedEye.x, fixedMul(r[0], 1000));
  EXPECT_EQ(gFixedEye.y, fixedMul(r[1], 1000));
  EXPECT_EQ(gFixedEye.z, fixedMul(r[2], 1000));
  EXPECT_EQ(gFixedLight.x, fixedMul(r[0], kFixedOne));
  // Starting from the identity, the pushed view holds r with rows and columns exchanged: entry i +
  // 3j equals entry j + 3i of r.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(gFixedViewMatrix[i + 3 * j], r[j + 3 * i]) << i << j;
  fixedPopMatrix();

  // Looking along +x turns the view a quarter turn; looking along +z not at all.
  setIdentityView();
  gFixedEye = {};
  fixedPushLookAt(0, 0, 100);
  EXPECT_EQ(gFixedViewMatrix[0], kFixedOne);
  EXPECT_EQ(gFixedViewMatrix[8], kFixedOne);
  fixedPopMatrix();
  fixedPushLookAt(100, 0, 0);
  int32_t quarter[9];
  // atan2(100, 0) is pi/2, and times 32768 / pi that is 16384 units, a quarter of a turn.
  fixedRotationMatrix(0, 0, int32_t(std::atan2(100.0, 0.0) * (32768.0 / kPiDouble)), quarter);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(gFixedViewMatrix[i + 3 * j], quarter[j + 3 * i]) << i << j;
  fixedPopMatrix();
}

// Every fatal report of the module names it as "matrix".
TEST_F(FixedPointDeathTest, NinePushesFitAndTheTenthIsFatal) {
  for (int i = 0; i < 9; ++i) fixedPushMatrix();
  EXPECT_EQ(fixedMatrixDepth(), 9);
  // EXPECT_EXIT runs its statement in a child process, so the depth here stays at nine and the
  // following checks also start from a full stack.
  EXPECT_EXIT(fixedPushMatrix(), testing::ExitedWithCode(1), "Matrix unbalance\n\nFile: matrix\n");
  EXPECT_EXIT(fixedPushRotation(1, 2, 3, 0, 0, 0), testing::ExitedWithCode(1),
              "Matrix unbalance\n\nFile: matrix\n");
  EXPECT_EXIT(fixedPushLookAt(1, 2, 3), testing::ExitedWithCode(1), "Matrix unbalance\n\nFile: matrix\n");
  // A translation counts against the same limit of nine. The digit in the message tells the entry
  // points apart: none for the other pushes, 2 for fixedPopMatrix, 3 here and 4 for
  // fixedPopTranslation.
  EXPECT_EXIT(fixedPushTranslation(1, 2, 3), testing::ExitedWithCode(1), "Matrix unbalance3\n\nFile: matrix\n");
  for (int i = 0; i < 9; ++i) fixedPopMatrix();
  EXPECT_EXIT(fixedPopMatrix(), testing::ExitedWithCode(1), "Matrix unbalance2\n\nFile: matrix\n");
  EXPECT_EXIT(fixedPopTranslation(), testing::ExitedWithCode(1), "Matrix unbalance4\n\nFile: matrix\n");
}

TEST_F(FixedPoint, WindowStackSavesAndRestoresTheProjection) {
  g3DZoom = 3 * kFixedOne;
  setFixedViewerPosition(1, 2, 3);
  setFixedViewAngles(4, 5, 6);
  gFixedLight = {7, 8, 9};
  gProjScaleX += 5;  // a projection that differs from the clip window's own comes back too
  const int32_t scaleX = gProjScaleX;

  // The arguments are left, top, width and height. The inclusive edges become 100 + 200 - 1 = 299
  // and 50 + 100 - 1 = 149, and the half sizes of 100 and 50 give scales of 99 and -49.
  push3DWindow(100, 50, 200, 100);
  EXPECT_EQ(fixed3DWindowCount(), 1);
  EXPECT_EQ(gClipLeft, 100);
  EXPECT_EQ(gClipTop, 50);
  EXPECT_EQ(gClipRight, 299);
  EXPECT_EQ(gClipBottom, 149);
  EXPECT_EQ(gProjScaleX, 99 << 16);
  EXPECT_EQ(gProjCentreX, 200 << 16);
  EXPECT_EQ(gProjScaleY, -(49 << 16));
  EXPECT_EQ(gProjCentreY, 100 << 16);
  // A new window starts at zoom one, whatever the outer window used.
  EXPECT_EQ(g3DZoom, kFixedOne);

  // Viewer, angles and light are all changed inside the window, so the checks after the pop cannot
  // pass on leftover values.
  setFixedViewerPosition(7, 8, 9);
  setFixedViewAngles(10, 11, 12);
  gFixedLight = {};
  pop3DWindow();
  EXPECT_EQ(fixed3DWindowCount(), 0);
  EXPECT_EQ(g3DZoom, 3 * kFixedOne);
  EXPECT_EQ(gClipLeft, 0);
  EXPECT_EQ(gClipRight, 639);
  EXPECT_EQ(gClipBottom, 479);
  // Recomputing the projection from the clip edges would give 319 << 16; the saved value is five
  // units more.
  EXPECT_EQ(gProjScaleX, scaleX);
  EXPECT_EQ(gProjScaleY, -(239 << 16));
  EXPECT_EQ(getFixedViewerPosition(), (SFixedVector{1, 2, 3}));
  EXPECT_EQ(gCameraFixedPos, (SFixedVector{1, 2, 3}));
  EXPECT_EQ(gCameraFixedAngles, (SFixedVector{4, 5, 6}));
  EXPECT_EQ(gFixedLight, (SFixedVector{7, 8, 9}));
}

TEST_F(FixedPointDeathTest, NineWindowsFitAndTheTenthIsFatal) {
  // Windows have their own stack and count, also limited to nine.
  for (int i = 0; i < 9; ++i) push3DWindow(0, 0, 10, 10);
  EXPECT_EXIT(push3DWindow(0, 0, 10, 10), testing::ExitedWithCode(1), "Too many 3D windows\n\nFile: matrix\n");
  for (int i = 0; i < 9; ++i) pop3DWindow();
  EXPECT_EXIT(pop3DWindow(), testing::ExitedWithCode(1), "3D Window unbalance\n\nFile: matrix\n");
}

TEST_F(FixedPoint, VerticesGetClipCodesOrScreenPositions) {
  setIdentityView();
  gFixedEye = {};
  // Bits 0x01 and 0x02 mean x > z and x < -z, 0x04 and 0x08 the same for y, and 0x10 means z <= 0.
  // For (5, 0, -10) the limits swap sides, so 5 > -10 and 5 < 10 both hold, and so do both y
  // tests. With x = 20 the test 20 < 10 fails, leaving 0x1D.
  struct Case {
    SFixedVector p;
    uint32_t code;
  } cases[] = {
      {{0, 0, 100}, 0},
      {{100, 100, 100}, 0},        // on the planes x = z and y = z: inside
      {{-100, -100, 100}, 0},
      {{101, 0, 100}, 0x01},
      {{-101, 0, 100}, 0x02},
      {{0, 101, 100}, 0x04},
      {{0, -101, 100}, 0x08},
      {{0, 0, 0}, 0x10},
      {{5, 0, -10}, 0x1F},  // behind: the side tests against a negative z all fire
      {{20, 0, -10}, 0x1D},
  };
  for (const Case& c : cases) {
    SFixedVertex v;
    transformVertexFixed(v, c.p);
    EXPECT_EQ(v.x, c.p.x);
    EXPECT_EQ(v.z, c.p.z);
    // A rejected vertex has no screen position; screenX carries its clip bits together with the
    // kClipOutside mark instead.
    if (c.code != 0) {
      EXPECT_EQ(uint32_t(v.screenX), c.code | kClipOutside)
          << c.p.x << " " << c.p.y << " " << c.p.z;
    } else {
      EXPECT_EQ(v.invZ, 0x7FFFFFFF / c.p.z);
      // The product is taken in 64 bits because x times a 16.16 scale soon outgrows 32: 500 * (319
      // << 16) is already over ten billion.
      EXPECT_EQ(v.screenX, int32_t(int64_t(c.p.x) * gProjScaleX / c.p.z + gProjCentreX));
      EXPECT_EQ(v.screenY, int32_t(int64_t(c.p.y) * gProjScaleY / c.p.z + gProjCentreY));
    }
  }
  // The centre of view lands on the projection centre; the corner of the view on the window's.
  SFixedVertex v;
  transformVertexFixed(v, {0, 0, 500});
  EXPECT_EQ(v.screenX, 320 << 16);
  EXPECT_EQ(v.screenY, 240 << 16);
  // With x = y = z the ratio is one, so the point lands at 320 + 319 = 639, the last column, and
  // at 240 - 239 = 1 in y.
  transformVertexFixed(v, {500, 500, 500});
  EXPECT_EQ(v.screenX, (320 + 319) << 16);
  EXPECT_EQ(v.screenY, (240 - 239) << 16);

  // The list forms; a vertex behind the eye is marked with the behind bit alone.
  transformListVertex(3, {10, 20, 300});
  EXPECT_EQ(gFixedVertices[3].z, 300);
  EXPECT_EQ(gFixedVertices[3].invZ, 0x7FFFFFFF / 300);
  gFixedVertices[4] = {};
  gFixedVertices[4].x = 500;
  gFixedVertices[4].z = -1;
  clipProjectListVertex(4);
  EXPECT_EQ(uint32_t(gFixedVertices[4].screenX), 0x80000010u);
  gFixedVertices[4].z = 100;
  clipProjectListVertex(4);
  EXPECT_EQ(uint32_t(gFixedVertices[4].screenX), 0x80000001u);
  gFixedVertices[4].x = 50;
  // The mark left by the previous call is replaced, so that the next call has a position to fill
  // in: 50 / 100 * 319 + 320 = 479.5 pixels.
  gFixedVertices[4].screenX = kVertexUnprojected;
  clipProjectListVertex(4);
  EXPECT_EQ(gFixedVertices[4].screenX, int32_t(50LL * (319 << 16) / 100 + (320 << 16)));
  gFixedVertices[5] = gFixedVertices[4];
  gFixedVertices[5].x = 300;  // outside, but projectVertex does not test
  projectVertex(5);
  EXPECT_EQ(gFixedVertices[5].screenX, int32_t(300LL * (319 << 16) / 100 + (320 << 16)));
  // Without a clip test depth zero still must not be divided by; the vertex gets the behind mark
  // instead.
  gFixedVertices[5].z = 0;
  projectVertex(5);
  EXPECT_EQ(uint32_t(gFixedVertices[5].screenX), 0x80000010u);
  transformListVertex(100, {1, 2, 3});  // outside the list: nothing happens
  transformListVertex(-1, {1, 2, 3});
  projectVertex(1000);
  clipProjectListVertex(-5);
}

TEST_F(FixedPoint, TransformsSubtractTheEyeOrTheViewer) {
  setFixedViewAngles(0x0400, 0x1000, 0x0200);
  gFixedEye = {1000, -2000, 500};
  setFixedViewerPosition(-300, 400, 50);
  const SFixedVector p{12345, 678, 91011};
  const int32_t* e = gFixedViewMatrix;
  // The point less the eye; subtracting -2000 turns into + 2000.
  const SFixedVector d{p.x - 1000, p.y + 2000, p.z - 500};
  // Per-term rounding.
  const SFixedVector perTerm = transformPointFixed(p);
  // Here every product is floored on its own before the sum, while transformVertexFixed below adds
  // in 64 bits and floors once. Three floors against one can differ by at most 2 units, which is
  // the bound checked for y.
  EXPECT_EQ(perTerm.x, fixedMul(e[0], d.x) + fixedMul(e[3], d.y) + fixedMul(e[6], d.z));
  EXPECT_EQ(perTerm.z, fixedMul(e[2], d.x) + fixedMul(e[5], d.y) + fixedMul(e[8], d.z));
  EXPECT_EQ(pointDepthFixed(p), perTerm.z);
  // One shift of the 64-bit sum.
  SFixedVertex v;
  transformVertexFixed(v, p);
  EXPECT_EQ(v.y, int32_t((int64_t(e[1]) * d.x + int64_t(e[4]) * d.y + int64_t(e[7]) * d.z) >> 16));
  EXPECT_LE(std::abs(v.y - perTerm.y), 2);
  // transformViewerPointFixed subtracts the viewer position (-300, 400, 50), not the eye, so the
  // same point needs its own difference.
  const SFixedVector w{p.x + 300, p.y - 400, p.z - 50};
  transformViewerPointFixed(v, p);
  EXPECT_EQ(v.x, int32_t((int64_t(e[0]) * w.x + int64_t(e[3]) * w.y + int64_t(e[6]) * w.z) >> 16));
}

TEST_F(FixedPoint, ProjectedHeightScalesWithDepth) {
  setIdentityView();
  gFixedEye = {0, 0, -1000};  // the model origin lies 1000 units ahead
  // 239 * 100 / 1000 is 23.9 pixels, truncated to 23.
  EXPECT_EQ(projectedHeightFixed(100), int32_t(double(-(239 << 16)) * -100 / 1000 / 65536));
  EXPECT_EQ(projectedHeightFixed(100), 23);
  gFixedEye = {0, 0, 10};  // behind the eye
  // The origin is now at depth -10, where no height can be projected, and -1 reports that.
  EXPECT_EQ(projectedHeightFixed(100), -1);
}

TEST_F(FixedPoint, IntegerRootsAndLengths) {
  // Roots are rounded down: 99 gives 9, and 2000000 gives 1414 because 1415 squared is 2002225.
  struct Case {
    int32_t n, root;
  } cases[] = {{1, 1}, {2, 1}, {4, 2}, {99, 9}, {100, 10}, {10000, 100}, {65536, 256},
               {1048576, 1024}, {2000000, 1414}};
  for (const Case& c : cases) EXPECT_EQ(integerSqrt(c.n), c.root) << c.n;

  EXPECT_EQ(fixedLength({3, 4, 0}), 5);
  // The square of this component needs 62 bits, so the sum cannot be kept in 32.
  EXPECT_EQ(fixedLength({0x7FFFFFFF, 0, 0}), 0x7FFFFFFF);
  EXPECT_EQ(fixedDistance({10, 10, 10}, {13, 14, 10}), 5);
  // Each difference is cut to its low 21 bits and read as signed. 2^20 becomes -2^20, whose square
  // is the same, 2^21 vanishes, and 2^21 + 3 leaves 3, which with 4 gives 5. Distances are
  // therefore right only for differences up to 2^20.
  EXPECT_EQ(fixedDistance({1 << 20, 0, 0}, {0, 0, 0}), 1 << 20);  // -2^20 after the cut
  EXPECT_EQ(fixedDistance({1 << 21, 0, 0}, {0, 0, 0}), 0);        // cut to nothing
  EXPECT_EQ(fixedDistance({(1 << 21) + 3, 4, 0}, {0, 0, 0}), 5);
}

TEST_F(FixedPoint, NormalisedVectorsHaveTheirUnitLength) {
  // Small vectors, whose integer root converges in six steps: length about 0xFFFE.
  const SFixedVector small[] = {{30, 40, 0}, {1, 0, 0}, {-260, 260, 260}, {123, -456, 789},
                                {0, 0, -5}};
  for (const SFixedVector& v : small) {
    const SFixedVector n = normalizeFixedVector(v);
    const double len = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    // The target length is 2 * 0x7FFF = 0xFFFE. The 0.2 percent allows for the root being rounded
    // down to an integer.
    EXPECT_NEAR(len, 0xFFFE, 0xFFFE * 0.002) << v.x << " " << v.y << " " << v.z;
  }
  // The root is 50: 30 * 32767 / 50 is cut to 19660 and doubled to 39320, so components come out
  // even.
  EXPECT_EQ(normalizeFixedVector({30, 40, 0}), (SFixedVector{39320, 52426, 0}));
  // Larger ones divide by the same six-step root, however far it is from converging.
  const SFixedVector large[] = {{3000, 4000, 0}, {-26000, 26000, 26000}};
  for (const SFixedVector& v : large) {
    // The squares still fit 32 bits here, as 3 * 26000 * 26000 is 2028000000.
    const int32_t root = integerSqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const SFixedVector n = normalizeFixedVector(v);
    EXPECT_EQ(n.x, int32_t(int64_t(v.x) * 0x7FFF / root * 2));
    EXPECT_EQ(n.z, int32_t(int64_t(v.z) * 0x7FFF / root * 2));
  }
  // Beyond 32 bits the exact root is taken.
  const SFixedVector huge = normalizeFixedVector({100000, 0, 0});
  EXPECT_EQ(huge, (SFixedVector{0xFFFE, 0, 0}));

  const SFixedVector all[] = {{3000, 4000, 0}, {1, 0, 0}, {-26000, 26000, 26000},
                              {123, -456, 789}, {0, 0, -5}, {100000, 200000, -300000}};
  for (const SFixedVector& v : all) {
    const SFixedVector f = normalizeToFixed(v);
    const double flen = std::sqrt(double(f.x) * f.x + double(f.y) * f.y + double(f.z) * f.z);
    // normalizeToFixed aims at 65535, one more than normalizeFixedVector, and must hold it to
    // within one unit for small and large vectors alike.
    EXPECT_NEAR(flen, 65535, 1.0);
  }
  // A zero vector comes back as zero here, whereas normalizeFixedVector ends the program on it.
  EXPECT_EQ(normalizeToFixed({0, 0, 0}), (SFixedVector{0, 0, 0}));
  EXPECT_EQ(normalizeToFixed({0, 7, 0}), (SFixedVector{0, 65535, 0}));
  // 65535 / 5 is 13107, so the components are exactly 3 and 4 times that.
  EXPECT_EQ(normalizeToFixed({3, 4, 0}), (SFixedVector{39321, 52428, 0}));
}

TEST_F(FixedPointDeathTest, RootOfZeroOrLessIsFatal) {
  EXPECT_EXIT(integerSqrt(0), testing::ExitedWithCode(1), "sqrt out of domain!\n\nFile: matrix\n");
  EXPECT_EXIT(integerSqrt(-4), testing::ExitedWithCode(1), "sqrt out of domain!\n\nFile: matrix\n");
  // The squared length of a zero vector is 0, so this ends with the same report as the root
  // itself.
  EXPECT_EXIT(normalizeFixedVector({0, 0, 0}), testing::ExitedWithCode(1), "sqrt out of domain!\n\nFile: matrix\n");
}

TEST_F(FixedPoint, ViewerPositionAndAnglesAreSharedVariables) {
  setFixedViewerPosition(256 * 100, 256 * 5, -256 * 30);
  EXPECT_EQ(gCameraFixedPos, (SFixedVector{25600, 1280, -7680}));
  // Writing to the global and reading through the getter shows that both use the same storage.
  gCameraFixedPos.x = 7;
  EXPECT_EQ(getFixedViewerPosition().x, 7);
  setFixedViewAngles(fixedAngleFromRadians(0.1f), 0, fixedAngleFromRadians(-3.0f));
  // 0.1 radians is 1043.04 units and -3 radians is -31291.1, both cut toward zero. The negative
  // angle is stored as it is, not wrapped into 0..0xFFFF.
  EXPECT_EQ(gCameraFixedAngles, (SFixedVector{1043, 0, -31291}));
}

}  // namespace
