// A vehicle's section of a situation file, its race-progress reset and its
// entry into the display list.
#include <cstring>

#include "foundation/io/labelled_text.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "sim/vehicle.h"
#include "world/box_properties.h"
#include "world/display_list.h"
#include "world/situation.h"

namespace {

constexpr int kHeaderWidth = 39;

}  // namespace

void CVehicle::resetRaceState() {
  progressCount = segments = laps = staged = bonusLaps = nextcheckpoint = racePosition = 0;
  totalracetime = fastestLap = dragTimer = segmentFraction = segmentTime = 0.0f;
  std::memset(lapTimes, 0, sizeof lapTimes);
  std::memset(checkpointTimes, 0, sizeof checkpointTimes);
  ap.cnumber = 1;
  ap.courseToFollow = 0;
  ap.course_control = 0;
}

void CVehicle::readState(CInStream* in) {
  CLabelledText text(in);
  SVehicleState& s = state;
  char key[80] = "";
  text.skip(1);
  text.line(key, sizeof key);
  if (sameBoxName(key, "body")) {
    text.scan(1, "%d", &s.body);
    props->staticName[0] = 0;
  } else {
    s.body = 0;
    char name[kLabelledLineSize] = "";
    text.line(name, sizeof name);
    std::memset(props->staticName, 0, sizeof props->staticName);
    copyText(props->staticName, sizeof props->staticName, name);
  }
  text.value(3, "%f,%f,%f", &wPos.x, &wPos.y, &wPos.z);
  text.value(3, "%f,%f,%f", &simData->bvel.x, &simData->bvel.y, &simData->bvel.z);
  text.value(3, "%f,%f,%f", &wOrient.x, &wOrient.z, &wOrient.y);
  text.value(3, "%f,%f,%f", &simData->rates.z, &simData->rates.x, &simData->rates.y);
  text.value(2, "%f,%f", &s.frontAxleAngle, &s.frontSteeringAngle);
  text.value(2, "%d,%d", &tire[0].on_gnd, &tire[1].on_gnd);
  text.value(2, "%f,%f", &s.rearAxleAngle, &s.rearSteeringAngle);
  text.value(2, "%d,%d", &tire[2].on_gnd, &tire[3].on_gnd);
  text.value(1, "%d", &s.gear);
  text.value(2, "%d,%d", &s.autopilot, &s.cnumber);
  text.value(3, "%f,%f,%f", &s.speedControl, &s.courseControl, &s.lastError);

  if (text.next('!')) text.value(1, "%d", &s.courseToFollow);
  else s.courseToFollow = 0;
  if (text.next('@')) text.value(1, "%u", &s.damageCode);
  else s.damageCode = 0;
  if (text.next('$')) {
    text.value(4, "%f,%f,%f,%f", &heliTimer, &s.heliTheta, &s.heliPhi, &s.heliPsi);
    text.value(3, "%f,%f,%f", &s.heliPos.x, &s.heliPos.y, &s.heliPos.z);
  } else {
    heliTimer = 0.0f;
  }
  if (text.next('^')) {
    int finished = 0;
    text.value(6, "%d,%d,%d,%d,%d,%d", &segments, &laps, &staged, &bonusLaps, &finished, &nextcheckpoint);
    text.value(3, "%f,%f,%f", &totalracetime, &fastestLap, &dragTimer);
    for (int lap = 0; lap < kMaxRaceLaps; ++lap) {
      text.value(1, "%f", &lapTimes[lap]);
      text.skip(1);
      for (int c = 0; c < kMaxLapCheckpoints; ++c) text.scan(1, "%f", &checkpointTimes[lap][c]);
    }
  } else {
    resetRaceState();
  }
  progressCount = checkpointCount * laps + nextcheckpoint;
  if (s.cnumber == 0) s.cnumber = 1;
}

void CVehicle::writeState(COutStream* out) {
  const SVehicleState& s = state;
  char title[64], header[kHeaderWidth + 1];
  formatText(title, sizeof title, "Vehicle %d of %d", objectIndex + 1, gSituation.vehicleCount);
  formatTitle(header, sizeof header, kHeaderWidth, title);
  streamPrintf(out, "%s\n", header);
  if (props->staticName[0]) streamPrintf(out, "staticName\n%s\n", props->staticName);
  else streamPrintf(out, "body\n%d\n", s.body);
  streamPrintf(out, "wPos\n%g,%g,%g\nbvel\n%g,%g,%g\nwOrient\n%g,%g,%g\np,q,r\n%g,%g,%g\n", double(wPos.x),
               double(wPos.y), double(wPos.z), double(simData->bvel.x), double(simData->bvel.y),
               double(simData->bvel.z), double(wOrient.x), double(wOrient.z), double(wOrient.y),
               double(simData->rates.z), double(simData->rates.x), double(simData->rates.y));
  streamPrintf(out,
               "faxle.angle,faxle.steering_angle\n%g,%g\nfaxle.rtire.on_gnd,faxle.ltire.on_gnd\n%d,%d\n"
               "raxle.angle,raxle.steering_angle\n%g,%g\nraxle.rtire.on_gnd,raxle.ltire.on_gnd\n%d,%d\n",
               double(s.frontAxleAngle), double(s.frontSteeringAngle), tire[0].on_gnd, tire[1].on_gnd,
               double(s.rearAxleAngle), double(s.rearSteeringAngle), tire[2].on_gnd, tire[3].on_gnd);
  streamPrintf(out, "xm.gear\n%d\nap.autopilot,ap.cnumber\n%d,%d\nap.speed_control,ap.course_control,ap.lasterror\n%g,%g,%g\n",
               s.gear, s.autopilot, s.cnumber, double(s.speedControl), double(s.courseControl), double(s.lastError));
  streamPrintf(out, "!ap.courseToFollow\n%d\n@damageCode\n%u\n$heliTimer,heliTheta,heliPhi,heliPsi\n%g,%g,%g,%g\nheliPos\n%g,%g,%g\n",
               s.courseToFollow, s.damageCode, double(heliTimer), double(s.heliTheta), double(s.heliPhi),
               double(s.heliPsi), double(s.heliPos.x), double(s.heliPos.y), double(s.heliPos.z));
}

int CVehicle::addToDisplayList() {
  const int result = gDisplayList.add(this);
  inDisplayList = result == kDisplayAdded ? 1 : 0;
  for (SWheelRecord& record : wheelRecords) CSituation::wheelRecordUpdate(this, &record);
  return result;
}
