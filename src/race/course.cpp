#include "race/course.h"

#include "render/mini3d.h"
#include "sim/vehicle.h"

courseStruct CCourse::courses[kMaxCourses] = {};
int32_t CCourse::courseCount = 0;

namespace {
void* gMapVertices = nullptr;
const courseStruct* gCurrentCourse = &CCourse::courses[0];
}

void CCourse::init() {
  if (!gMapVertices) gMapVertices = CMini3D::alloc32(1000);
}

void CCourse::kill() {
  CMini3D::free32(gMapVertices);
  gMapVertices = nullptr;
}

void CCourse::clear() {
  for (courseStruct& c : courses) c = courseStruct{};
  courseCount = 0;
  gCurrentCourse = &courses[0];
}

void CCourse::selectForVehicle(const CVehicle* vehicle) {
  const int index = vehicle ? vehicle->ap.courseToFollow : 0;
  gCurrentCourse = &courses[index >= 0 && index < kMaxCourses ? index : 0];
}

const courseStruct& CCourse::current() { return *gCurrentCourse; }
