// A vehicle's section of a situation file and its race-progress reset.
#include <cstring>

#include "foundation/io/labelled_text.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "sim/drive_train.h"
#include "sim/vehicle.h"
#include "world/box_properties.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

// Columns of the title line that writeState builds; its buffer has one byte more for the
// terminator.
constexpr int kHeaderWidth = 39;

}  // namespace

// Clears the progress that the '^' section of a saved game carries, plus raceCheckpoint, which
// readState derives. The sizeof calls cover every lap only while lapTimes and checkpointTimes are
// arrays inside the vehicle; for pointers they would clear just a few bytes.
void resetRaceProgress(CVehicle* v) {
  v->segments = v->laps = v->staged = v->bonusLaps = v->nextcheckpoint = v->raceCheckpoint = 0;
  v->totalracetime = v->fastestLap = v->dragTimer = 0.0f;
  std::memset(v->lapTimes, 0, sizeof v->lapTimes);
  std::memset(v->checkpointTimes, 0, sizeof v->checkpointTimes);
}

// on_gnd is left alone here, since resetAxleMotion gives the two tyres different values.
void resetTireMotion(tireStruct* t) {
  t->bvel = t->gvel = t->bforce = CVector();
  t->htUnderSurf = 0.0f;
}

void resetAxleMotion(axleStruct* a) {
  resetTireMotion(&a->rtire);
  resetTireMotion(&a->ltire);
  a->rtire.on_gnd = 1;
  // Both tyres start grounded: the ground tests ask only for non-zero, so -1 counts as much as 1.
  // collideWheelBox likewise stores a signed side in this field.
  a->ltire.on_gnd = -1;
  a->steering_angle = a->rollRate = a->spare = 0.0f;
}

// Stops the vehicle where it is: position and orientation are kept, and simData must exist.
// Clearing shiftRequest along with the gear drops a request made before the reset.
void resetVehicleState(CVehicle* v) {
  resetRaceProgress(v);
  v->simData->bvel = v->simData->rates = CVector();
  resetAxleMotion(&v->faxle);
  resetAxleMotion(&v->raxle);
  v->xm.gear = kFirstGear;
  v->xm.shiftRequest = 0;
  v->damageCode = 0;
}

// Neither reset touches position or orientation, so both stay as renewVehicle leaves them.
void CSituation::resetVehicles() {
  for (CVehicle& vehicle : vehicles) {
    renewVehicle(&vehicle);
    resetRaceProgress(&vehicle);
    resetVehicleState(&vehicle);
  }
}

// Leaves motion, gear and damage alone; resetVehicleState covers those. cnumber restarts at 1, the
// value readState also puts in place of a stored 0.
void CVehicle::resetRaceState() {
  resetRaceProgress(this);
  place = finished = 0;
  segmentFraction = segmentTime = 0.0f;
  ap.cnumber = 1;
  ap.courseToFollow = 0;
  ap.course_control = 0.0f;
}

// Reads the fields in the order writeState prints them. After the first key no field is matched by
// its full name, so a change of order or count must be made in both methods. The sections marked
// !, @, $ and ^ may be absent, and then a default replaces the vehicle's previous value.
void CVehicle::readState(CInStream* in) {
  CLabelledText text(in);
  char key[80] = "";
  text.skip(1);
  text.line(key, sizeof key);
  if (sameBoxName(key, "body")) {
    // The key line is already consumed, so only the number is scanned. Emptying staticName makes
    // writeState choose the body form again.
    text.scan(1, "%d", &body);
    props->staticName[0] = 0;
  } else {
    body = 0;
    char name[kLabelledLineSize] = "";
    text.line(name, sizeof name);
    // Clearing the whole buffer first leaves no tail of a longer earlier name behind the new one.
    std::memset(props->staticName, 0, sizeof props->staticName);
    copyText(props->staticName, sizeof props->staticName, name);
  }
  text.value(3, "%f,%f,%f", &wPos.x, &wPos.y, &wPos.z);
  text.value(3, "%f,%f,%f", &simData->bvel.x, &simData->bvel.y, &simData->bvel.z);
  // The file holds x, z, y, not x, y, z. The rates below go as z, x, y to match their p,q,r label,
  // and writeState uses the same orders.
  text.value(3, "%f,%f,%f", &wOrient.x, &wOrient.z, &wOrient.y);
  text.value(3, "%f,%f,%f", &simData->rates.z, &simData->rates.x, &simData->rates.y);
  text.value(2, "%f,%f", &faxle.angle, &faxle.steering_angle);
  text.value(2, "%d,%d", &faxle.rtire.on_gnd, &faxle.ltire.on_gnd);
  text.value(2, "%f,%f", &raxle.angle, &raxle.steering_angle);
  text.value(2, "%d,%d", &raxle.rtire.on_gnd, &raxle.ltire.on_gnd);
  text.value(1, "%d", &xm.gear);
  text.value(2, "%d,%d", &ap.autopilot, &ap.cnumber);
  text.value(3, "%f,%f,%f", &ap.speed_control, &ap.course_control, &ap.lasterror);

  if (text.next('!')) text.value(1, "%d", &ap.courseToFollow);
  else ap.courseToFollow = 0;
  if (text.next('@')) text.value(1, "%u", &damageCode);
  else damageCode = 0;
  if (text.next('$')) {
    text.value(4, "%f,%f,%f,%f", &heliTimer, &heliTheta, &heliPhi, &heliPsi);
    text.value(3, "%f,%f,%f", &heliPos.x, &heliPos.y, &heliPos.z);
  } else {
    // A zero timer is enough to end the lift, since simulate tests heliTimer > 0 first; the angles
    // and heliPos keep their old values.
    heliTimer = 0.0f;
  }
  if (text.next('^')) {
    int finishedWritten = 0;  // the writer writes 0 here: whether the vehicle finished is the race's to say
    text.value(6, "%d,%d,%d,%d,%d,%d", &segments, &laps, &staged, &bonusLaps, &finishedWritten, &nextcheckpoint);
    text.value(3, "%f,%f,%f", &totalracetime, &fastestLap, &dragTimer);
    for (int lap = 0; lap < kMaxRaceLaps; ++lap) {
      text.value(1, "%f", &lapTimes[lap]);
      // Skips the checkpoint heading; the split times follow as bare numbers, one a line.
      text.skip(1);
      for (int c = 0; c < kMaxLapCheckpoints; ++c) text.scan(1, "%f", &checkpointTimes[lap][c]);
    }
  } else {
    resetRaceProgress(this);
  }
  // Derived, not stored: with 5 checkpoints a lap, 2 laps done and nextcheckpoint 3 it is 5 * 2 +
  // 3 = 13. It has to follow the '^' branch, which sets or clears both inputs.
  raceCheckpoint = checkpointCount * laps + nextcheckpoint;
  if (ap.cnumber == 0) ap.cnumber = 1;
}

// Each label's leading !, @, $ or ^ is what readState looks for to detect an optional section, so
// it must stay the first character of its line.
void CVehicle::writeState(COutStream* out) {
  char title[64], header[kHeaderWidth + 1];
  formatText(title, sizeof title, "Vehicle %d of %d", objectIndex + 1, gSituation.vehicleCount);
  formatTitle(header, sizeof header, kHeaderWidth, title);
  streamPrintf(out, "%s\n", header);
  if (props->staticName[0]) streamPrintf(out, "staticName\n%s\n", props->staticName);
  else streamPrintf(out, "body\n%d\n", body);
  streamPrintf(out, "wPos\n%g,%g,%g\nbvel\n%g,%g,%g\nwOrient\n%g,%g,%g\np,q,r\n%g,%g,%g\n", double(wPos.x),
               double(wPos.y), double(wPos.z), double(simData->bvel.x), double(simData->bvel.y),
               double(simData->bvel.z), double(wOrient.x), double(wOrient.z), double(wOrient.y),
               double(simData->rates.z), double(simData->rates.x), double(simData->rates.y));
  streamPrintf(out,
               "faxle.angle,faxle.steering_angle\n%g,%g\nfaxle.rtire.on_gnd,faxle.ltire.on_gnd\n%d,%d\n"
               "raxle.angle,raxle.steering_angle\n%g,%g\nraxle.rtire.on_gnd,raxle.ltire.on_gnd\n%d,%d\n",
               double(faxle.angle), double(faxle.steering_angle), faxle.rtire.on_gnd, faxle.ltire.on_gnd,
               double(raxle.angle), double(raxle.steering_angle), raxle.rtire.on_gnd, raxle.ltire.on_gnd);
  streamPrintf(out, "xm.gear\n%d\nap.autopilot,ap.cnumber\n%d,%d\nap.speed_control,ap.course_control,ap.lasterror\n%g,%g,%g\n",
               xm.gear, ap.autopilot, ap.cnumber, double(ap.speed_control), double(ap.course_control), double(ap.lasterror));
  streamPrintf(out, "!ap.courseToFollow\n%d\n@damageCode\n%u\n$heliTimer,heliTheta,heliPhi,heliPsi\n%g,%g,%g,%g\nheliPos\n%g,%g,%g\n",
               ap.courseToFollow, damageCode, double(heliTimer), double(heliTheta), double(heliPhi),
               double(heliPsi), double(heliPos.x), double(heliPos.y), double(heliPos.z));
  // The race progress belongs to a saved game only; a level's file starts every race afresh.
  if (!gWritingSavedGame) return;
  // The literal 0 fills the finishedRace place so that readState still finds six numbers.
  streamPrintf(out, "^segments,laps,staged,bonusLaps,finishedRace,nextcheckpoint\n%d,%d,%d,%d,%d,%d\n", segments, laps,
               staged, bonusLaps, 0, nextcheckpoint);
  streamPrintf(out, "totalracetime,fastestLap,dragTimer\n%g,%g,%g\n", double(totalracetime), double(fastestLap),
               double(dragTimer));
  // Writes all kMaxRaceLaps blocks, driven or not, because readState loops over the same fixed
  // counts.
  for (int lap = 0; lap < kMaxRaceLaps; ++lap) {
    streamPrintf(out, "***Lap time***\n%g\n*****Checkpoint times*****\n", double(lapTimes[lap]));
    for (int c = 0; c < kMaxLapCheckpoints; ++c) streamPrintf(out, "%g\n", double(checkpointTimes[lap][c]));
  }
}
