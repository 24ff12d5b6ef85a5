// Skid marks: tyre tracks laid behind every skidding wheel. Each wheel of
// each of the ten vehicles keeps its last 25 finished quads in a ring plus
// the quad still being laid, drawn with the tread texture "TREAD.RAW", the
// oldest fading out.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

class CVehicle;

constexpr int kSkidRows = 10;        // vehicle rows (the vehicle's object index)
constexpr int kSkidQuads = 25;       // finished quads each wheel keeps
constexpr float kSkidMaxJump = 16.0f;  // feet: a longer step of the contact lays nothing

struct SSkidQuad {
  float vSpan = 0.0f;  // texture repeats along the quad
  CVector corners[4];  // two at the start, two at the end
};

struct CSkidList {
  int32_t skidValue = 0;  // the wheel's skid value of the last frame; 0: no mark is being laid
  int32_t next = 0;       // ring slot of the next finished quad
  int32_t wrapped = 0;    // 1 once the ring was filled
  CVector lastPoint;      // end of the last finished quad
  SSkidQuad quads[kSkidQuads];
  SSkidQuad* lastQuad = nullptr;  // last finished quad of the running mark
  SSkidQuad liveQuad;             // from lastPoint to the current contact, not finished
};

class CSkid {
 public:
  // Reserves / frees the pool vertices of one wheel's drawn quads (25 x 4:
  // the 24 ring quads after the next slot and the live one).
  static void init();
  static void kill();
  // The reserved vertex block, none before init and after kill.
  static const void* vertexBlock();
  // "TREAD.RAW".
  static void loadTextures();
  // Every list of the situation's vehicles empty, the piece being laid with them.
  void clear();
  // Once a frame: every vehicle's wheels 2, 3, 1 and 0.
  void update();
  // One wheel's step with its contact point; a wheel outside 0..3 is fatal.
  void add(CVehicle* vehicle, int wheel, const CVector& contact);
  // One list's step for skid value v and contact point P (the mark's quads).
  void step(CSkidList& list, const CVehicle& vehicle, int wheel, int v, const CVector& point);
  // The scene draw's pass (after the display list).
  void draw();
  // The list of a vehicle's wheel, none for a vehicle without a row.
  CSkidList* listOf(const CVehicle& vehicle, int wheel);

  CSkidList lists[kSkidRows * 4];
};

extern CSkid gSkid;
