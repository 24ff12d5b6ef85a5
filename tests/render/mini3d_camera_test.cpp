// The 3D front end's camera, projection, viewport and transform stack.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/fixed_point.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/mini3d_recording_driver.h"

namespace {

using Camera = Mini3DTest;
using CameraDeathTest = Mini3DTest;

// Runs one point through whichever record is on top of the transform stack, so the viewport, zoom,
// camera and position must be set before the call. The vertex starts zeroed, so a field that
// transformVertex leaves alone reads as 0 rather than as garbage. The tests read the clip code
// from its unused16 field.
STLVertex transformed(const CVector& p) {
  STLVertex w{};
  CMini3D::transformVertex(p, w);
  return w;
}

TEST_F(Camera, ViewportGivesHalfSizesAndCentreAndTheCameraItsScales) {
  // The rectangle's corner pixels are inside the picture: it spans them to
  // their far edges, right - left + 1 pixels across.
  const struct {
    float left, top, right, bottom;
    // The second view is off the origin, so a centre that forgets to add the corner shows up: 10
    // .. 329 is 320 pixels, half is 160, and 10 + 160 = 170; 20 .. 259 is 240 pixels, half is 120,
    // and 20 + 120 = 140.
    float halfWidth, halfHeight, centreX, centreY;
  } views[] = {{0, 0, 639, 479, 320, 240, 320, 240}, {10, 20, 329, 259, 160, 120, 170, 140}};
  for (const auto& c : views) {
    SCOPED_TRACE(c.left);
    CMini3D::setViewport(c.left, c.top, c.right, c.bottom);
    EXPECT_FLOAT_EQ(mini3d::gViewport.halfWidth, c.halfWidth);
    // The half height is kept negated because camera y runs up while screen y runs down.
    EXPECT_FLOAT_EQ(mini3d::gViewport.negHalfHeight, -c.halfHeight);
    EXPECT_FLOAT_EQ(mini3d::gViewport.centreX, c.centreX);
    EXPECT_FLOAT_EQ(mini3d::gViewport.centreY, c.centreY);
  }
  // The loop leaves the 320 x 240 view in force; the scales below are checked against the full
  // one.
  CMini3D::setViewport(0, 0, 639, 479);

  installDriver(kRecordState);
  CMini3D::setZoom(1.0f);
  CMini3D::setCameraMatrix(CVector(0, 0, 0));
  CMini3D::sendTransform();
  EXPECT_FLOAT_EQ(gRecorder.scaleX, 1.0f);
  EXPECT_FLOAT_EQ(gRecorder.scaleY, 640.0f / 480.0f);
  // The scales are folded into R, not into the driver's matrix.
  const float* R = mini3d::gCurrent->R;
  EXPECT_FLOAT_EQ(R[0], 1.0f);
  EXPECT_FLOAT_EQ(R[4], 640.0f / 480.0f);
  // Entry 5 is the matrix's y scale. It stays 1 while R[4] holds 4/3, so the driver has to apply
  // the aspect from scaleY itself.
  EXPECT_FLOAT_EQ(gRecorder.transform[5], 1.0f);
}

TEST_F(Camera, PointsProjectThroughTheViewportCentreAndToItsEdges) {
  standardView();
  struct Case {
    CVector point;
    // With y scaled by 4/3, the point at 7.5 becomes 10, which equals z, so sy = 240 - 240 = 0.
    // The point at -3.75 becomes -5, half of z, so sy = 240 + 120 = 360.
    float sx, sy;
  } cases[] = {
      {{0, 0, 10}, 320.0f, 240.0f},          // straight ahead: the centre
      {{10, 0, 10}, 640.0f, 240.0f},         // on x = z: the right edge, beyond the last column's pixels
      {{-5, 0, 10}, 160.0f, 240.0f},         // half-way to the left edge
      {{0, 7.5f, 10}, 320.0f, 0.0f},         // y scaled by 4/3 reaches the top edge
      {{0, -3.75f, 10}, 320.0f, 360.0f},     // half-way down
  };
  for (const Case& c : cases) {
    const STLVertex w = transformed(c.point);
    // A point exactly on x = z or y = z counts as inside: the edge cases carry no clip bit.
    EXPECT_EQ(w.unused16, 0u) << c.point.x << "," << c.point.y;
    EXPECT_NEAR(w.sx, c.sx, 1e-3) << c.point.x << "," << c.point.y;
    EXPECT_NEAR(w.sy, c.sy, 1e-3) << c.point.x << "," << c.point.y;
    EXPECT_FLOAT_EQ(w.rhw, 0.1f);
  }
}

TEST_F(Camera, ClipCodesNameTheSidesAPointLiesBeyond) {
  standardView();
  // The near distance decides the behind bit: at 1, a point at depth 0.5 is already behind
  // although it lies in front of the eye.
  CMini3D::setNearFar(1.0f, 1600.0f);
  struct Case {
    CVector point;
    uint32_t code;
  } cases[] = {
      {{11, 0, 10}, kClipXAboveZ},
      {{-11, 0, 10}, kClipXBelowNegZ},
      {{0, 8, 10}, kClipYAboveZ},
      {{0, -8, 10}, kClipYBelowNegZ},
      {{0, 0, 0.5f}, kClipBehind},
      {{0, 0, -10}, kClipBehind},
      {{20, 20, 10}, kClipXAboveZ | kClipYAboveZ},
      {{-20, 0, -10}, kClipXBelowNegZ | kClipBehind},
  };
  // The y cases are judged after scaling: 8 x 4/3 is about 10.67, beyond z = 10. The point (0, 0,
  // -10) gets no side bit although 0 > -10, so the sides of a point behind the eye are not found
  // by a plain comparison with its negative z.
  for (const Case& c : cases) EXPECT_EQ(transformed(c.point).unused16, c.code) << c.point.x << "," << c.point.z;
}

TEST_F(Camera, HeadingTurnsTheViewAndTheAnglesReadBack) {
  CMini3D::setViewport(0, 0, 639, 479);
  CMini3D::setZoom(1.0f);
  CMini3D::setCameraPosition(CVector(100, 5, -50));
  CMini3D::setCameraMatrix(CVector(0.3f, 1.5707964f, 0));
  // With the object placed at the world origin and not turned, the points given to transformed()
  // are world coordinates.
  CMini3D::setPosition(CVector(0, 0, 0));
  const CVector angles = CMini3D::getCameraAngles();
  EXPECT_NEAR(angles.x, 0.3f, 1e-5);
  EXPECT_NEAR(angles.y, 1.5707964f, 1e-5);
  // The camera's forward axis (third column) seen from the camera: the centre.
  CMatrix m;
  m.setAngles(CVector(0.3f, 1.5707964f, 0));
  const CVector forward(m.m[0][2], m.m[1][2], m.m[2][2]);
  // Starting at the camera and going 20 along its own forward axis must give depth 20 and no
  // sideways offset, whatever the heading and pitch.
  const STLVertex w = transformed(CVector(100, 5, -50) + forward * 20.0f);
  EXPECT_NEAR(w.z, 20.0f, 1e-4);
  EXPECT_NEAR(w.sx, 320.0f, 1e-3);
  EXPECT_NEAR(w.sy, 240.0f, 1e-3);
}

TEST_F(Camera, SetPositionAtTheCameraLeavesNoTranslation) {
  standardView();
  CMini3D::setCameraPosition(CVector(3, -4, 12));
  CMini3D::setCameraMatrix(CVector(0.2f, -0.7f, 0.1f));
  CMini3D::setPosition(CVector(3, -4, 12));
  const CVector t = CMini3D::getPosition();
  // The comparison is exact: equal coordinates subtract to 0 and rotating a zero vector adds no
  // rounding.
  EXPECT_EQ(t.x, 0.0f);
  EXPECT_EQ(t.y, 0.0f);
  EXPECT_EQ(t.z, 0.0f);
  const float* M = CMini3D::getTransform();
  EXPECT_FLOAT_EQ(M[12], 0.0f);
  EXPECT_FLOAT_EQ(M[13], 0.0f);
  EXPECT_FLOAT_EQ(M[14], 0.0f);
  EXPECT_FLOAT_EQ(M[15], 1.0f);
}

// The driver's matrix maps object points to unscaled camera space: the same
// point as the software transform with the scales taken out.
TEST_F(Camera, DriverMatrixAgreesWithTheSoftwareTransform) {
  CMini3D::setViewport(0, 0, 799, 599);
  CMini3D::setZoom(1.7f);
  CMini3D::setCameraPosition(CVector(10, 20, 30));
  CMini3D::setCameraMatrix(CVector(0.4f, 2.0f, -0.3f));
  CMini3D::setPosition(CVector(1, 2, 3));
  // A pushed record makes the check cover the composed rotation and pivot, not just the base
  // record.
  CMini3D::pushRotation(CVector(0.1f, 0.9f, 0.5f), CVector(-2, 1, 4));
  const float* M = CMini3D::getTransform();
  const CVector p(3, -1, 2);
  const STLVertex w = transformed(p);
  // The matrix is laid out for row vectors: the point multiplies from the left and the translation
  // sits in entries 12 to 14.
  const float cx = p.x * M[0] + p.y * M[4] + p.z * M[8] + M[12];
  const float cy = p.x * M[1] + p.y * M[5] + p.z * M[9] + M[13];
  const float cz = p.x * M[2] + p.y * M[6] + p.z * M[10] + M[14];
  EXPECT_NEAR(cx * 1.7f, w.x, 1e-3);
  // Software y carries both the zoom and the 800 / 600 aspect, x only the zoom, and z neither, so
  // only the first two are scaled up before comparing.
  EXPECT_NEAR(cy * 1.7f * 800.0f / 600.0f, w.y, 1e-3);
  EXPECT_NEAR(cz, w.z, 1e-3);
  EXPECT_FLOAT_EQ(M[3], 0.0f);
  EXPECT_FLOAT_EQ(M[7], 0.0f);
  EXPECT_FLOAT_EQ(M[11], 0.0f);
  CMini3D::popMatrix();
}

// A pushed child whose coordinates map to the parent's as matrix x v + pivot
// sees every point where the parent sees matrix x v + pivot.
TEST_F(Camera, PushedRecordsPlaceChildPointsWhereTheParentSeesThem) {
  standardView();
  CMini3D::setCameraPosition(CVector(5, 2, -20));
  CMini3D::setCameraMatrix(CVector(0.1f, 0.3f, 0.0f));
  CMini3D::setPosition(CVector(2, 0, 1));
  struct Step {
    CVector angles, pivot;
  } steps[] = {{{0.5f, 1.0f, -0.2f}, {1, 2, 3}}, {{-0.3f, 0.0f, 0.8f}, {0, -1, 0.5f}}, {{0, 0, 0}, {4, 4, 4}}};
  const CVector local(0.7f, -1.2f, 2.5f);
  CVector inParent = local;
  // Innermost first: parent coordinates of the point through each level.
  for (int i = 2; i >= 0; --i) {
    CMatrix m;
    m.setAngles(steps[i].angles);
    inParent = m.multiply(inParent) + steps[i].pivot;
  }
  // This must be taken before the pushes, while the parent's record is still on top.
  const STLVertex expected = transformed(inParent);
  for (const Step& s : steps) CMini3D::pushRotation(s.angles, s.pivot);
  const STLVertex got = transformed(local);
  EXPECT_NEAR(got.x, expected.x, 1e-4);
  EXPECT_NEAR(got.y, expected.y, 1e-4);
  EXPECT_NEAR(got.z, expected.z, 1e-4);
  for (int i = 0; i < 3; ++i) CMini3D::popMatrix();
  // Popped back: the base record again.
  const STLVertex again = transformed(inParent);
  EXPECT_FLOAT_EQ(again.x, expected.x);
}

TEST_F(Camera, TranslationPushMovesTheEyeAndPopRestoresIt) {
  standardView();
  CMini3D::pushTranslation(CVector(0, 0, 5));
  // The child's origin lies 5 ahead of the parent's, so its point at 5 is seen at 5 + 5 = 10.
  EXPECT_EQ(transformed(CVector(0, 0, 5)).z, 10.0f);
  // pushCurrent duplicates the top record, so the view stays the same but one more pop is needed:
  // the first pop drops the duplicate, the second the translation.
  CMini3D::pushCurrent();
  EXPECT_EQ(transformed(CVector(0, 0, 5)).z, 10.0f);
  CMini3D::popTranslation();
  CMini3D::popTranslation();
  EXPECT_EQ(transformed(CVector(0, 0, 5)).z, 5.0f);
}

TEST_F(Camera, PushTransformTakesACopyOfTheGivenRecord) {
  standardView();
  SViewTransform record = *mini3d::gCurrent;
  // T holds the eye's place in the record's own coordinates and is subtracted: a point at z = 1 is
  // seen at 1 - (-7) = 8, and the driver's matrix gets the opposite sign, +7.
  record.T[2] = -7.0f;
  CMini3D::pushTransform(record);
  EXPECT_EQ(transformed(CVector(0, 0, 1)).z, 8.0f);
  EXPECT_FLOAT_EQ(CMini3D::getTransform()[14], 7.0f);
  // The source is the current record, so the push has to keep its values intact while it moves the
  // top.
  CMini3D::pushTransform(*mini3d::gCurrent);  // a record of the stack itself
  EXPECT_EQ(transformed(CVector(0, 0, 1)).z, 8.0f);
}

TEST_F(Camera, ZoomScaledIsEighteenthsAndNarrowsTheView) {
  CMini3D::setViewport(0, 0, 639, 479);
  CMini3D::setZoomScaled(18.0f);
  // The getter does not hand back what was set: after 18, which is zoom 1, it reads 1/18.
  EXPECT_FLOAT_EQ(CMini3D::getZoomScaled(), 1.0f / 18.0f);
  CMini3D::setCameraMatrix(CVector(0, 0, 0));
  CMini3D::setPosition(CVector(0, 0, 0));
  EXPECT_NEAR(transformed(CVector(10, 0, 10)).sx, 640.0f, 1e-3);
  CMini3D::setZoomScaled(36.0f);
  // The zoom is folded into R, so the camera matrix is set again after changing it. At 36 the zoom
  // is 2, and x = 5 reaches the right edge at depth 10 because 5 x 2 = 10.
  CMini3D::setCameraMatrix(CVector(0, 0, 0));
  EXPECT_NEAR(transformed(CVector(5, 0, 10)).sx, 640.0f, 1e-3);
}

TEST_F(Camera, ResolutionFactorScalesTheViewportAndReadsBackUnscaled) {
  installDriver(kRecordState);
  CMini3D::resolutionFactor = 2.0f;
  // Near and far are set before the viewport because the driver receives them together with its
  // rectangle.
  CMini3D::setNearFar(2.0f, 900.0f);
  CMini3D::setViewport(10, 20, 329, 259);
  EXPECT_FLOAT_EQ(mini3d::gViewport.left, 20.0f);
  // The stored corner is the inclusive one merely scaled, 259 x 2 = 518, unlike the far corner of
  // 520 that the driver is given.
  EXPECT_FLOAT_EQ(mini3d::gViewport.bottom, 518.0f);
  // The driver takes the far corner: (329 + 1) x 2 and (259 + 1) x 2.
  const float expected[6] = {20, 40, 660, 520, 2, 900};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(gRecorder.viewport[i], expected[i]);
  float l, t, r, b;
  CMini3D::getViewport(&l, &t, &r, &b);
  EXPECT_FLOAT_EQ(l, 10.0f);
  EXPECT_FLOAT_EQ(t, 20.0f);
  EXPECT_FLOAT_EQ(r, 329.0f);
  EXPECT_FLOAT_EQ(b, 259.0f);
}

TEST_F(Camera, ViewportClearsTheDynamicLights) {
  standardView();
  CMini3D::addDynamicLight(CVector(0, 0, 0), CVector(0, 0, 0), 10, 1, 1, 1, 1);
  EXPECT_EQ(CMini3D::dynamicLightCount(), 1);
  // Setting a viewport empties the light list, so lights for a view must be added after it.
  CMini3D::setViewport(0, 0, 319, 239);
  EXPECT_EQ(CMini3D::dynamicLightCount(), 0);
}

TEST_F(Camera, FixedPointCopiesFollowTheCameraRotation) {
  standardView();
  CMini3D::setCameraMatrix(CVector(0.25f, -1.0f, 0.5f));
  const float* R = mini3d::gCurrent->R;
  for (int i = 0; i < 9; ++i) {
    // The copies are 16.16 fixed point, 65536 standing for 1.0, and the cast truncates toward
    // zero: 0.5 becomes 32768. Rounding to nearest instead would fail this exact comparison.
    EXPECT_EQ(gFixedViewMatrix[i], int32_t(R[i] * 65536.0f)) << i;
    EXPECT_EQ(gFixedInverseViewMatrix[i], int32_t(mini3d::gCamera.inverse[i] * 65536.0f)) << i;
  }
  // The inverse undoes the scaled rotation.
  const float* inv = mini3d::gCamera.inverse;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Entry (i, j) of R times the inverse, both stored row by row; the product must be the
      // identity even though R includes the view scales.
      const float p = R[i * 3] * inv[j] + R[i * 3 + 1] * inv[3 + j] + R[i * 3 + 2] * inv[6 + j];
      EXPECT_NEAR(p, i == j ? 1.0f : 0.0f, 1e-5);
    }
}

TEST_F(Camera, ASingularCameraOrAnUndefinedPlaceDrawsNothing) {
  installDriver(kRecordTransformed);
  // Mode 2 draws both sides, so a triangle missing below was not dropped merely for its facing.
  CMini3D::enableCulling(2);
  CMini3D::setViewport(0, 0, 639, 479);
  const SVertex tri[3] = {{0, 0, 5, 0, 0, -1, 0, 0}, {1, 0, 5, 0, 0, -1, 0, 0}, {0, 1, 5, 0, 0, -1, 0, 0}};
  const uint16_t idx[3] = {0, 1, 2};
  CMatrix zero;
  // Clearing only the diagonal gives a zero matrix as long as a default CMatrix has zeros
  // everywhere else.
  zero.m[0][0] = zero.m[1][1] = zero.m[2][2] = 0.0f;
  CMini3D::setCameraFromMatrix(zero);
  // A matrix without an inverse yields zeros, not the infinities or NaNs of a division by a zero
  // determinant.
  for (float v : mini3d::gCamera.inverse) EXPECT_EQ(v, 0.0f);
  // The call still returns 1 when no triangle reaches the driver, so the recorder's count is what
  // shows that nothing was drawn.
  EXPECT_EQ(CMini3D::polyList(tri, 3, idx, 1), 1);
  EXPECT_EQ(gRecorder.transformedTriangles(), 0);
  // A camera placed nowhere: every vertex is undefined and dropped.
  CMini3D::setCameraMatrix(CVector(0, 0, 0));
  // Ordered comparisons with a NaN are false, so plain tests against the view's sides would not
  // flag these vertices.
  CMini3D::setCameraPosition(CVector(std::nanf(""), 0, 0));
  CMini3D::setPosition(CVector(0, 0, 0));
  EXPECT_EQ(CMini3D::polyList(tri, 3, idx, 1), 1);
  // 3e38 is just below the largest float, about 3.4e38, so multiplying it by the half width of 320
  // overflows to infinity.
  const SVertex huge[3] = {{0, 0, 5, 0, 0, -1, 0, 0}, {3e38f, 0, 5, 0, 0, -1, 0, 0}, {0, 1, 5, 0, 0, -1, 0, 0}};
  CMini3D::setCameraPosition(CVector(0, 0, 0));
  CMini3D::setPosition(CVector(0, 0, 0));
  EXPECT_EQ(CMini3D::polyList(huge, 3, idx, 1), 1);
  // This covers the lists of both the NaN and the huge case; it sets no count, only that whatever
  // was sent has finite screen coordinates.
  for (const SRecordedList& l : gRecorder.transformedLists)
    for (const STLVertex& w : l.vertices) {
      EXPECT_TRUE(std::isfinite(w.sx));
      EXPECT_TRUE(std::isfinite(w.sy));
    }
}

TEST_F(CameraDeathTest, TenPushesOverflowTheStackAndNineDoNot) {
  standardView();
  // The base record and nine pushes fill ten places.
  for (int i = 0; i < 9; ++i) CMini3D::pushTranslation(CVector(0, 0, 1));
  // A death test runs its statement in a child process, so the failing push never changes this
  // process's stack: the second check also starts from nine pushes, and nine pops balance it.
  EXPECT_EXIT(CMini3D::pushTranslation(CVector(0, 0, 1)), ::testing::ExitedWithCode(1), "Matrix unbalance");
  EXPECT_EXIT(CMini3D::pushRotation(CVector(0, 0, 1), CVector()), ::testing::ExitedWithCode(1), "Matrix unbalance");
  for (int i = 0; i < 9; ++i) CMini3D::popMatrix();
}

TEST_F(CameraDeathTest, PopAtTheBaseUnderflows) {
  EXPECT_EXIT(CMini3D::popMatrix(), ::testing::ExitedWithCode(1), "Matrix unbalance2");
  // A matched push and pop returns to the base, so the next pop underflows just as the first did.
  CMini3D::pushTranslation(CVector());
  CMini3D::popTranslation();
  EXPECT_EXIT(CMini3D::popTranslation(), ::testing::ExitedWithCode(1), "Matrix unbalance2");
}

}  // namespace
