/*
 * Reads a truck definition from labelled text into a CVehicle and writes one back in the newest
 * layout. CTruckReader takes the lines strictly in file order, and the version, read first,
 * decides which entries it expects. The first failure is kept as a message and makes the whole
 * read return false. Derived values, such as the final ratio and the scaled torque table, are
 * computed only after the sections have passed their checks; the writer divides the torque scale
 * out again. loadDefinition and saveDefinition wrap both directions with the truck folder and
 * fatal reports.
 */
#include "sim/truck_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "foundation/files/file_layer.h"
#include "foundation/io/labelled_text.h"
#include "foundation/io/streams.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "sim/drive_train.h"
#include "sim/parts_catalogue.h"
#include "sim/truck_models.h"
#include "sim/vehicle.h"
#include "world/box_properties.h"
#include "world/weather.h"

namespace {

constexpr float kTorqueFileScale = 1.5f;  // the file holds the engine's torque over 1.5
// Gears are stored from index 1, so the highest index is also the largest gear count a file may
// give.
constexpr int kMaxGearIndex = kGearCount - 1;

bool finite(float f) { return std::isfinite(f); }
bool finite(const CVector& v) { return finite(v.x) && finite(v.y) && finite(v.z); }

// A negative size means the file is missing; an empty file still counts as present.
bool fileExists(const char* folder, const char* name) { return getFileSize(folder, name) >= 0; }

// The limits of the values without which a truck cannot move, and that the
// race object turns into whole numbers.
constexpr float kMaxTruckWeight = 1.0e6f;    // pounds, of the dry truck and of its fuel
// Also the upper bound that turns away an infinite value, since inRange accepts nothing above it.
constexpr float kMaxTruckInertia = 1.0e9f;   // of each axis
constexpr float kMaxSpringRate = 1.0e9f;
constexpr float kMaxDriveRatio = 1000.0f;    // final drive, axle ratio, low range
constexpr float kMaxRedline = 100000.0f;     // rpm

// The reader: one line at a time over the stream, the first failure's
// reason kept.
class CTruckReader {
 public:
  // text is built on the address of lines, and members are initialised in the order of their
  // declaration, so lines must stay declared before text.
  CTruckReader(CVehicle* v, CInStream* in, char* error, size_t size)
      : v(v), lines(in), text(&lines), error(error), errorSize(size) {}

  bool read();

 private:
  // Only the first call writes a message; later ones return at once, so a follow-on error cannot
  // hide the cause. The result is false in either case, which lets callers write "return
  // fail(...)". The format attribute counts the hidden this pointer as argument 1, hence 2 and 3.
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (failed) return false;
    failed = true;
    va_list args;
    va_start(args, format);
    if (error && errorSize) formatTextV(error, errorSize, format, args);
    va_end(args);
    return false;
  }
  // The truck file's name for messages.
  const char* file() const { return v->props && v->props->staticName[0] ? v->props->staticName : "(truck file)"; }
  // A value line whose number converted to no finite value refuses the truck.
  void notFinite() {
    fail("Unable to load truck : %s (the value \"%s\" on line %d is not a finite number)", file(), text.lastLine(),
         int(lines.lastLine()));
  }
  // False (the truck refused) when any of the values is no finite number.
  bool finiteValues(std::initializer_list<float> values) {
    for (float x : values)
      if (!finite(x)) {
        notFinite();
        return false;
      }
    return true;
  }
  // A refused value leaves the field as it was and sets failed, but reading goes on. The next
  // complete() turns the flag into a stop, so a stretch of entries needs no check after each
  // value.
  void take(float& out, float x) {
    if (finite(x)) out = x;
    else notFinite();
  }
  // A value the truck cannot do without: above low (or at least low when
  // lowIncluded) and at most high.
  bool inRange(const char* what, float value, float low, bool lowIncluded, float high) {
    // A NaN fails these comparisons and is refused like any value out of range. With lowIncluded a
    // fuel weight of 0 passes, while a dry weight of 0 does not.
    if ((value > low || (lowIncluded && value == low)) && value <= high) return true;
    return fail("Unable to load truck : %s (%s %g is out of range: it must be %s %g and at most %g)", file(), what,
                double(value), lowIncluded ? "at least" : "above", double(low), double(high));
  }
  // After a stretch of entries: false when a value was refused or the file
  // ended before the stretch was read.
  bool complete(const char* part) {
    // The single-value readers say nothing when the lines run out, so each stretch of entries has
    // to end with this call. A failure recorded earlier wins over the early end.
    if (failed) return false;
    if (!text.ended()) return true;
    return fail("Unable to load truck : %s (the file ends early, in its %s)", file(), part);
  }
  bool checkValues();
  // The value line after a key line, as text.
  bool textLine(char* out, size_t size) { return text.skip() && text.line(out, size); }
  // A whole text line cut to the field.
  void textField(char* out, size_t size) {
    char line[kLabelledLineSize];
    if (textLine(line, sizeof line)) copyText(out, size, line);
  }
  // One float / int value line; an unconverted value leaves the field, a
  // non-finite one refuses the truck.
  void f(float& out) {
    float x = 0.0f;
    if (text.value(1, "%f", &x)) take(out, x);
  }
  // Reads a value line that has no key line of its own, as in the gear and torque lists, where one
  // key line heads many values.
  void fNoKey(float& out) {
    float x = 0.0f;
    if (text.scan(1, "%f", &x)) take(out, x);
  }
  void i(int32_t& out) {
    int x = 0;
    if (text.value(1, "%d", &x)) out = x;
  }
  // A "%f,%f,%f" line as its scan reads it: the values it gives, the
  // others keep what they held.
  void vec(CVector& out, bool key = true) {
    // Starting from the held values is what lets a short line work: "1,2" over a held (0, 0, 5)
    // gives (1, 2, 5). One non-finite component refuses the truck and leaves the whole vector
    // unchanged.
    CVector x = out;
    if (key) text.values("%f,%f,%f", &x.x, &x.y, &x.z);
    else text.lineValues("%f,%f,%f", &x.x, &x.y, &x.z);
    if (finite(x)) out = x;
    else notFinite();
  }
  // A single-word name value; false (refused) when it does not fit or is no
  // plain file name. noneName (ignoring case) gives an empty name.
  bool name(char* out, size_t size, const char* what, const char* noneName, bool key = true) {
    // A missing or blank line returns true and leaves the field alone; running out of lines is
    // reported later by complete(). The scan below may store 255 characters and a terminator, so
    // kLabelledLineSize must be at least 256.
    char line[kLabelledLineSize];
    if (!(key ? textLine(line, sizeof line) : text.line(line, sizeof line))) return true;
    char word[kLabelledLineSize] = "";
    if (std::sscanf(line, "%255s", word) != 1) return true;
    if (noneName && sameBoxName(word, noneName)) {
      out[0] = 0;
      return true;
    }
    // A name as long as the field is refused too, since the terminator needs the last byte.
    if (std::strlen(word) >= size) return fail("%s name longer than %d characters: %s", what, int(size) - 1, word);
    if (!isPlainFileName(word)) return fail("%s name is no plain file name: %s", what, word);
    copyText(out, size, word);
    return true;
  }
  // A list's count and its key line; false when it is above max or below 0.
  bool listCount(int& count, int max, const char* tooMany, const char* what) {
    // A count line without a number leaves the caller's starting value, 0 for both lists. The
    // list's key line is skipped before the checks and even for an empty list, so the next read
    // starts on the first entry or on the section that follows.
    text.value(1, "%d", &count);
    text.skip();
    if (count > max) return fail("%s for %s!  Max = %d.", tooMany, v->truckName, max);
    if (count < 0) return fail("Invalid %s count for %s: %d", what, v->truckName, count);
    return true;
  }
  bool entriesToTeam();
  bool wheelsAndDriveLine();
  bool optionalSections();
  bool light(truckLightStruct& l, int n);
  bool stockParts();
  bool colors();
  bool modelNames();

  CVehicle* v;
  CInStreamLines lines;
  CLabelledText text;
  char* error;
  size_t errorSize;
  int version = 1;
  bool failed = false;
};

bool CTruckReader::read() {
  // 1. The version, or the header line of an unversioned file.
  char line[kLabelledLineSize];
  // Peeking keeps the line in place: in an unversioned file it is the header, which must still be
  // read whole below.
  const int first = text.peek();
  if (first == 'V' || first == 'v') {
    int value = 0;
    if (!text.value(1, "%d", &value)) {
      if (text.ended()) return complete("version");
      return fail("Unreadable truck version: %s", text.lastLine());
    }
    if (value > kTruckFileVersion)
      return fail("Invalid truck version: %d, current version is %d.  (You probably have an old .exe)", value,
                  kTruckFileVersion);
    if (value < 1) return fail("Invalid truck version: %d", value);
    version = value;
    // Both branches leave the reader directly before the truck name: a versioned file has a key
    // line there, an unversioned one has only its header line.
    text.line(line, sizeof line);  // the truck name's key line
  } else {
    if (!text.line(line, sizeof line)) return fail("Unable to load truck : %s (the file is empty)", file());
    // A header with the digit 2 anywhere in it means version 2; any other means version 1.
    version = std::strchr(line, '2') ? 2 : 1;
  }
  v->truckVersion = version;

  // 2. The truck name.
  if (!text.line(line, sizeof line)) return fail("Unable to load truck : %s (the file ends before the truck name)", file());
  if (std::strlen(line) > size_t(kTruckNameMax))
    return fail("Truck name longer than %d characters: %s", kTruckNameMax, line);
  copyText(v->truckName, sizeof v->truckName, line);

  if (!entriesToTeam() || !complete("catalogue entries and model names")) return false;
  // For this one file name the two textures and the two positions are fixed here. It has to follow
  // entriesToTeam, which would otherwise overwrite them with the file's entries.
  if (sameBoxName(v->props->staticName, "AMT.TRK")) {
    copyText(v->shockTextureName, sizeof v->shockTextureName, "shock2.tif");
    copyText(v->barTextureName, sizeof v->barTextureName, "axlebar2.tif");
    v->axlebarOffset = CVector(1.3f, 0.1f, 0.55f);
    v->driveshaftPos = CVector(0.0f, 0.6f, 0.55f);
  }
  // The chain runs left to right in the order of the file, so its parts cannot be swapped.
  // checkValues and modelNames read no lines: they come last because they judge and use what the
  // earlier parts stored. The first false ends the read before a derived value is computed.
  if (!wheelsAndDriveLine() || !complete("wheel, drive-line and body entries") || !optionalSections() ||
      !complete("lights") || !stockParts() || !complete("stock parts") || !colors() || !complete("colours") ||
      !checkValues() || !modelNames())
    return false;

  // 12.-17. Derived values.
  tireStruct &rf = v->faxle.rtire, &lf = v->faxle.ltire, &rr = v->raxle.rtire, &lr = v->raxle.ltire;
  // Zero stands for a dimension the file did not give, as with files before version 5 on a cleared
  // vehicle. A front wheel at z = 5.5 and a rear one at -4.5 then give a wheelbase of 10 ft. This
  // must precede the pull-in below, which moves the wheels.
  if (v->truckWheelbase == 0.0f) v->truckWheelbase = rf.static_bpos.z - rr.static_bpos.z;
  if (v->truckFrontTrack == 0.0f) v->truckFrontTrack = rf.static_bpos.x - lf.static_bpos.x;
  if (v->truckRearTrack == 0.0f) v->truckRearTrack = rr.static_bpos.x - lr.static_bpos.x;
  v->tireModelScale = 1.05f;
  // The rest z of each wheel as the file gives it, before old files are
  // pulled within their wheelbase; the writer writes these.
  for (int w = 0; w < 4; ++w) v->staticZ[w] = v->wheel(w).static_bpos.z;
  if (version <= 2) {
    for (auto [front, rear] : {std::pair{&rf, &rr}, std::pair{&lf, &lr}}) {
      // Each side's wheels may lie at most 11.6 ft apart. With the front at 6.3 and the rear at
      // -6.1 the excess is 12.4 - 11.6 = 0.8, so each moves 0.4 towards the middle, to 5.9 and
      // -5.7. The limits of 0 keep a wheel from crossing to the other end of the truck.
      const float excess = std::fabs(front->static_bpos.z) + std::fabs(rear->static_bpos.z) - 11.6f;
      if (excess > 0.0f) {
        front->static_bpos.z = std::max(front->static_bpos.z - excess * 0.5f, 0.0f);
        rear->static_bpos.z = std::min(rear->static_bpos.z + excess * 0.5f, 0.0f);
      }
    }
  }
  // origCF keeps the value as read, and the writer saves that one rather than CF.
  for (tireStruct& t : v->wheels()) t.origCF = t.initCF = t.CF;
  // The pivots copy the right wheel of each axle and must be taken after the pull-in, or they
  // would keep the old z.
  v->faxle.pivotY = rf.static_bpos.y;
  v->faxle.pivotZ = rf.static_bpos.z;
  v->raxle.pivotY = rr.static_bpos.y;
  v->raxle.pivotZ = rr.static_bpos.z;
  v->xm.finalDriveStock = v->xm.final_drive;
  // A final drive of 3, a low range of 2 and an axle ratio of 1.5 give 9. The stock final drive is
  // noted separately, so it remains known if final_drive changes.
  v->xm.finalRatio = v->xm.final_drive * v->xm.xfrLowRatio * v->xm.axle_ratio;
  // Files before version 5 have no xm.type entry, so the type is inferred from whether gear 8 has
  // a ratio.
  if (version < 5 && v->xm.gear_ratio[8] == 0.0f) v->xm.type = 1;
  // A file value of 200 becomes 300 in memory. The scaling must happen exactly once per read,
  // because the writer divides by the same factor; maxHP and maxTorque follow the same rule.
  for (int k = 0; k < v->eng.torqueTableCount; ++k) v->eng.torqueTable[k] *= kTorqueFileScale;
  v->eng.maxHP *= kTorqueFileScale;
  v->eng.maxTorque *= kTorqueFileScale;
  v->driveMode = v->drive_type != 0 ? 1 : 0;
  // The read fills only the initial head position; the current one starts from it.
  v->driverHead.bPos = v->driverHead.initBPos;
  v->lightsMode = gWeather.lightFlag ? 2 : 0;
  return true;
}

// Entries 3 to 27.
bool CTruckReader::entriesToTeam() {
  if (version >= 4) {
    textField(v->truckMake, sizeof v->truckMake);
    textField(v->truckModel, sizeof v->truckModel);
    textField(v->truckClass, sizeof v->truckClass);
    i(v->truckCost);
  }
  if (version >= 5) {
    i(v->truckModelYear);
    // The order of this list is the order of the lines in the file, and the keys are skipped
    // without being compared. Swapping two entries would silently put each value into the other's
    // field.
    for (float* value : {&v->truckLength, &v->truckWidth, &v->truckHeight, &v->truckWheelbase, &v->truckFrontTrack,
                         &v->truckRearTrack, &v->truckAcceleration, &v->truckTopSpeed, &v->truckHandling})
      f(*value);
  }
  if (version >= 6) i(v->truckQuickClass);
  if (!name(v->truckModelBaseName, sizeof v->truckModelBaseName, "Truck model", nullptr) ||
      !name(v->tireModelBaseName, sizeof v->tireModelBaseName, "Tire model", nullptr))
    return false;
  // Version 1 has no lines for these names, so fixed ones are used. The axle bar offset and drive
  // shaft position are not in such a file either and keep what the vehicle held.
  if (version == 1) {
    copyText(v->axleModelName, sizeof v->axleModelName, "AXLE.BIN");
    copyText(v->shockTextureName, sizeof v->shockTextureName, "SHOCK.RAW");
    copyText(v->barTextureName, sizeof v->barTextureName, "AXLEBAR.RAW");
  } else {
    if (!name(v->axleModelName, sizeof v->axleModelName, "Axle model", "NULL.BIN") ||
        !name(v->shockTextureName, sizeof v->shockTextureName, "Shock texture", "NULL.RAW") ||
        !name(v->barTextureName, sizeof v->barTextureName, "Bar texture", "NULL.RAW"))
      return false;
    vec(v->axlebarOffset);
    vec(v->driveshaftPos);
  }
  if (version >= 4) {
    vec(v->driverHead.initBPos);
    vec(v->whipAntenna.bPos);
  }
  if (version >= 7) {
    char team[kLabelledLineSize] = "";
    textLine(team, sizeof team);
    // A missing, unknown or out-of-range team becomes 0. The requirement is stored in a byte, so
    // an index of 256 or more could not be held.
    const int index = team[0] ? findRacingTeam(team) : 0;
    v->teamRequirement = index > 0 && index < 256 ? uint8_t(index) : 0;
  }
  return true;
}

// Entries 28 to 92.
bool CTruckReader::wheelsAndDriveLine() {
  if (version <= 2) {
    // Old files list the x of the four wheels, then the four y, then the four z, each under its
    // own key line. Later files give one x,y,z line per wheel.
    for (int axis = 0; axis < 3; ++axis)
      for (int w = 0; w < 4; ++w) {
        CVector& p = v->wheel(w).static_bpos;
        f(axis == 0 ? p.x : axis == 1 ? p.y : p.z);
      }
  } else {
    for (tireStruct& t : v->wheels()) vec(t.static_bpos);
    for (tireStruct& t : v->wheels()) f(t.spring_arm);
    if (version >= 4)
      for (tireStruct& t : v->wheels()) f(t.CF);
    for (float* value : {&v->faxle.maxangle, &v->raxle.maxangle, &v->faxle.maxcompr, &v->raxle.maxcompr,
                         &v->faxle.spring_rate, &v->raxle.spring_rate, &v->faxle.torque_pct, &v->raxle.torque_pct,
                         &v->faxle.axleBias, &v->raxle.axleBias})
      f(*value);
    if (version >= 5) {
      i(v->faxle.slipDiffType);
      i(v->raxle.slipDiffType);
    }
    // The count goes through a local and is checked before use, because it bounds the writes into
    // gear_ratio and gearInertia below. A count line without a number keeps the vehicle's present
    // count, which gets the same check.
    int32_t gears = v->xm.maxGear;
    i(gears);
    if (gears < 0 || gears > kMaxGearIndex)
      return fail("Too many gears for %s!  Max = %d.  Gears = %d.", v->truckName, kMaxGearIndex, gears);
    v->xm.maxGear = gears;
    // One key line heads the whole list, then one line follows per gear. The inertia list below
    // has the same layout.
    text.skip();
    for (int g = 1; g <= gears; ++g) fNoKey(v->xm.gear_ratio[g]);
    text.skip();
    for (int g = 1; g <= gears; ++g) fNoKey(v->xm.gearInertia[g]);
    f(v->xm.final_drive);
    f(v->xm.axle_ratio);
    f(v->xm.pct_loss);
    if (version >= 5) {
      f(v->xm.xfrLowRatio);
      i(v->xm.type);
    }
    for (float* value : {&v->eng.maxHP, &v->eng.maxHPRPM, &v->eng.maxTorque, &v->eng.maxTorqueRPM, &v->eng.redline,
                         &v->eng.redlineTimer})
      f(*value);
    int32_t count = 0;
    // Checked here rather than in checkValues because version 3 converts the redline to a whole
    // number just below, and a huge value would not fit the integer.
    if (!inRange("eng.redline", v->eng.redline, 0.0f, false, kMaxRedline)) return false;
    // Version 3 has no count line, so the count follows from the redline, one value per started
    // 500 rpm plus one: 5200 gives trunc(5699 / 500) + 1 = 12, and 5000 gives 11. A wrong count
    // here would shift the reading of every later line.
    if (version >= 4) i(count);
    else count = int32_t(std::trunc((v->eng.redline + 499.0f) / 500.0f)) + 1;
    if (count < 0 || count > kTorqueTableSize)
      return fail("Too many torque values for %s!  Max = %d.  Count = %d.", v->truckName, kTorqueTableSize, count);
    v->eng.torqueTableCount = count;
    text.skip();
    for (int k = 0; k < count; ++k) fNoKey(v->eng.torqueTable[k]);
    for (float* value : {&v->eng.upshift_rpm, &v->eng.dnshift_rpm, &v->eng.friction_cf, &v->eng.fuel_consum}) f(*value);
    if (version >= 5) {
      i(v->eng.type);
      i(v->eng.aspiration);
      f(v->eng.displacement);
    }
    f(v->fuel.weight);
  }
  // 76. Scrape points 1..12.
  if (version >= 3) text.skip();
  // Up to version 2 each point has its own key line; from version 3 the single key line skipped
  // above heads all twelve. Index 0 is not in the file and is left alone.
  for (int p = 1; p <= 12; ++p) vec(v->ownScrapePoints[p], version <= 2);
  if (version >= 3) {
    f(v->dry_weight);
    // Filled with the held moments first, so that a line with fewer than three numbers leaves the
    // others as they were. The file's order is x, y, z.
    CVector inertia(v->ixx, v->iyy, v->izz);
    vec(inertia);
    v->ixx = inertia.x, v->iyy = inertia.y, v->izz = inertia.z;
    vec(v->refArea);
    f(v->CL);
    f(v->CD);
    f(v->CY);
    i(v->drive_type);
    // Version 3 gives only the y part; x and z keep what the vehicle held.
    if (version >= 4) vec(v->cgModifier);
    else f(v->cgModifier.y);
    f(v->steering_scaler);
    f(v->brakeBalance);
    if (version >= 4) {
      f(v->max_brake_force_pct);
      // The line carries three values, but only the third is taken. clp and cmq are set to -0.05
      // below for every version, whatever the file says.
      CVector damping(v->clp, v->cmq, v->cnr);
      vec(damping);
      v->cnr = damping.z;
      for (int32_t* value : {&v->frontSuspType, &v->rearSuspType, &v->frontSuspSpringType, &v->rearSuspSpringType})
        i(*value);
    }
  }
  v->clp = v->cmq = -0.05f;
  return true;
}

// One light's six value lines, each read as its scan reads it: the values a
// line gives, the others keep what they held (the cleared light's).
bool CTruckReader::light(truckLightStruct& l, int n) {
  // Each line is read into locals that start from the light's own values and is stored only once
  // its numbers prove finite, so a refused line leaves no part of itself in the light.
  int type = l.type;
  text.values("%d", &type);
  l.type = type;
  CVector p = l.designPos;
  float radius = l.bitmapRadius;
  text.values("%f,%f,%f,%f", &p.x, &p.y, &p.z, &radius);
  if (!finiteValues({p.x, p.y, p.z, radius})) return false;
  l.designPos = p;
  l.bitmapRadius = radius;
  float heading = l.designHeading, pitch = l.designPitch, spin = l.headingSpinSpeed;
  text.values("%f,%f,%f", &heading, &pitch, &spin);
  if (!finiteValues({heading, pitch, spin})) return false;
  l.designHeading = heading;
  l.designPitch = pitch;
  l.headingSpinSpeed = spin;
  char line[kLabelledLineSize] = "";
  char texture[kLabelledLineSize] = "";
  copyText(texture, sizeof texture, l.coneTexture.name);
  float length = l.coneLength, base = l.coneBaseRadius, rim = l.coneRimRadius;
  // This line mixes numbers with a name, so it is taken as text and scanned here. A line "10,0.2"
  // sets the length and base radius and leaves the rim radius and texture as they were; the name
  // ends at the first blank.
  if (textLine(line, sizeof line)) std::sscanf(line, "%f,%f,%f,%255s", &length, &base, &rim, texture);
  if (!finiteValues({length, base, rim})) return false;
  l.coneLength = length;
  l.coneBaseRadius = base;
  l.coneRimRadius = rim;
  if (sameBoxName(texture, "NULL.RAW")) texture[0] = 0;
  if (texture[0] && (std::strlen(texture) >= sizeof l.coneTexture.name || !isPlainFileName(texture)))
    return fail("Light %d cone texture of %s is no plain file name: %s", n, v->truckName, texture);
  // Replacing the whole reference first clears its other members, so nothing tied to an earlier
  // texture stays beside the new name.
  l.coneTexture = STextureRef{};
  copyText(l.coneTexture.name, sizeof l.coneTexture.name, texture);
  char bitmap[kTextureNameSize] = "";
  if (!name(bitmap, sizeof bitmap, "Light source bitmap", "NULL.RAW")) return false;
  l.sourceBitmap = STextureRef{};
  copyText(l.sourceBitmap.name, sizeof l.sourceBitmap.name, bitmap);
  int on = l.msOn, off = l.msOff;
  text.values("%d,%d", &on, &off);
  l.msOn = on;
  l.msOff = off;
  return true;
}

// The instrument cluster, wave files and lights.
bool CTruckReader::optionalSections() {
  v->instrumentCluster[0] = 0;
  // An absent section leaves the empty name set above, and the reader stays where it is for the
  // next section.
  if (text.next('I') && !name(v->instrumentCluster, sizeof v->instrumentCluster, "Instrument cluster", "NULL"))
    return false;
  // The defaults go in first, so a file without the wave section, or with a blank line in it,
  // keeps default.wav for the names it does not give.
  for (char* wave : v->waveFile) copyText(wave, sizeof v->waveFile[0], "default.wav");
  if (text.next('W')) {
    text.skip();
    for (char* wave : v->waveFile)
      if (!name(wave, sizeof v->waveFile[0], "Wave file", nullptr, false)) return false;
  }
  v->numberOfLights = 0;
  for (truckLightStruct& l : v->lights) l = truckLightStruct{};
  // A file without this section gets the default lights, whereas a section with a count of 0 gives
  // a truck without lights.
  if (!text.next('N')) {
    setDefaultTruckLights(v);
    return true;
  }
  // A count that is no number keeps the cleared count: no lights.
  int count = 0;
  if (!text.value(1, "%d", &count) && text.ended()) return complete("lights");
  if (count > kMaxTruckLights) return fail("Too many lights on %s!  Max = %d.", v->truckName, kMaxTruckLights);
  if (count < 0) return fail("Invalid light count for %s: %d", v->truckName, count);
  v->numberOfLights = count;
  for (int n = 0; n < count; ++n)
    if (!light(v->lights[n], n)) return false;
  // The lines filled only the design position and aim; this brings the working values that damage
  // and spinning may alter in line with them.
  resetTruckLights(v);
  return true;
}

bool CTruckReader::stockParts() {
  v->numStockParts = 0;
  std::memset(v->stockPartList, 0, sizeof v->stockPartList);
  // The list is emptied before this return, so an older file does not inherit the parts of a truck
  // read earlier into the same vehicle.
  if (version < 5) return true;
  int count = 0;
  if (!listCount(count, kMaxStockParts, "Too many stock parts", "stock part")) return false;
  for (int k = 0; k < count; ++k) {
    char line[kLabelledLineSize] = "", code[kLabelledLineSize] = "";
    if (!text.line(line, sizeof line)) return complete("stock parts");
    std::sscanf(line, "%255s", code);
    // The truck keeps indexes into the catalogue, not part codes, so the catalogue has to be
    // loaded before a truck that lists parts and must keep its order while the indexes are in use.
    const int index = gPartsCatalogue.findPart(code);
    // A part missing from a catalogue that failed to load is the catalogue's
    // fault: a refused one holds no part at all, one that left parts out may
    // have left this one out.
    if (index < 0 && gPartsCatalogue.refused())
      return fail("Stock part %s of %s cannot be looked up: the parts catalogue was refused at %s", code,
                  v->truckName, gPartsCatalogue.fault.c_str());
    if (index < 0 && !gPartsCatalogue.fault.empty())
      return fail("Stock part %s of %s is not in the parts catalogue, which left parts out at %s", code, v->truckName,
                  gPartsCatalogue.fault.c_str());
    if (index < 0) return fail("Invalid stock part for %s!  Part = %s.", v->truckName, code);
    // The count rises with each part found, so after a failure it covers just the entries that
    // were filled.
    v->stockPartList[v->numStockParts++] = index;
  }
  return true;
}

bool CTruckReader::colors() {
  v->currentColor = v->numColors = 0;
  for (SVehicleColor& c : v->colorList) c = SVehicleColor{};
  if (version < 3) return true;
  int count = 0;
  if (!listCount(count, kMaxTruckColors, "Too many colors", "color")) return false;
  for (int k = 0; k < count; ++k) {
    SVehicleColor& c = v->colorList[k];
    char line[kLabelledLineSize] = "";
    text.line(line, sizeof line);
    float x[6] = {};
    int used = 0, converted = 0;
    // The line's layout depends on the version: three numbers in version 3, six in versions 4 and
    // 5, and from version 6 six numbers and a name.
    if (version == 3) {
      converted = std::sscanf(line, "%f,%f,%f", &x[0], &x[1], &x[2]);
    } else if (version <= 5) {
      converted = std::sscanf(line, "%f,%f,%f,%f,%f,%f", &x[0], &x[1], &x[2], &x[3], &x[4], &x[5]);
    } else {
      // %n stores the offset only when all six numbers and the last comma have matched, so used
      // stays 0 for a line without a name part. The name is the rest of the line and may therefore
      // contain blanks. %n does not add to converted.
      converted = std::sscanf(line, "%f,%f,%f,%f,%f,%f,%n", &x[0], &x[1], &x[2], &x[3], &x[4], &x[5], &used);
      const char* colorName = used > 0 ? line + used : "";
      if (std::strlen(colorName) > size_t(kTruckColorNameMax))
        return fail("Color name longer than %d characters: %s", kTruckColorNameMax, colorName);
      copyText(c.name, sizeof c.name, std::strcmp(colorName, "NULL") == 0 ? "" : colorName);
    }
    // An empty line makes sscanf return -1; the loop then does nothing and the colour stays all
    // zero.
    for (int j = 0; j < converted && j < 6; ++j)
      if (!finite(x[j])) {
        notFinite();
        return false;
      }
    // The three hue, saturation and value changes, then red, green and blue.
    for (int j = 0; j < 3; ++j) c.hsv[j] = x[j];
    for (int j = 0; j < 3; ++j) c.rgb[j] = x[3 + j];
  }
  // Set only after the whole list was read, so a refused colour leaves the count at 0.
  v->numColors = count;
  return true;
}

// The values without which the truck cannot move or be listed: weights,
// inertia, springs, drive ratios and the redline. Files before version 3 keep
// the defaults of all of them.
bool CTruckReader::checkValues() {
  if (version < 3) return true;
  // The && stops at the first bad value, and that one is named in the message. Files of versions 3
  // and 4 have no low range entry, so for them the value the vehicle already held has to pass the
  // last test.
  return inRange("dry_weight", v->dry_weight, 0.0f, false, kMaxTruckWeight) &&
         inRange("fuel.weight", v->fuel.weight, 0.0f, true, kMaxTruckWeight) &&
         inRange("ixx", v->ixx, 0.0f, false, kMaxTruckInertia) && inRange("iyy", v->iyy, 0.0f, false, kMaxTruckInertia) &&
         inRange("izz", v->izz, 0.0f, false, kMaxTruckInertia) &&
         inRange("faxle.spring_rate", v->faxle.spring_rate, 0.0f, false, kMaxSpringRate) &&
         inRange("raxle.spring_rate", v->raxle.spring_rate, 0.0f, false, kMaxSpringRate) &&
         inRange("xm.final_drive", v->xm.final_drive, 0.0f, false, kMaxDriveRatio) &&
         inRange("xm.axle_ratio", v->xm.axle_ratio, 0.0f, false, kMaxDriveRatio) &&
         inRange("xm.xfrLowRatio", v->xm.xfrLowRatio, 0.0f, false, kMaxDriveRatio);
}

// 9.-11. The body dirt texture and the model names of the three detail levels.
bool CTruckReader::modelNames() {
  char base[kVehicleNameSize];
  copyText(base, sizeof base, v->truckModelBaseName);
  // Cuts at the first dot, so "big.foot.bin" leaves "big".
  if (char* dot = std::strchr(base, '.')) *dot = 0;
  char name[kTextureNameSize];
  v->bodyDirtTexture = STextureRef{};
  formatText(name, sizeof name, "%s_D.TIF", base);
  // The texture is optional: without the file its name stays empty.
  if (base[0] && fileExists("ART", name)) copyText(v->bodyDirtTexture.name, sizeof v->bodyDirtTexture.name, name);

  char smf[kTextureNameSize];
  formatText(smf, sizeof smf, "%s.smf", base);
  // The full-detail model alone decides the extension for all three levels. A missing .smf means
  // .bin, without a look whether that exists.
  const char* ext = fileExists("models", smf) ? ".smf" : ".bin";
  const size_t room = sizeof v->bodyModelName[0];
  // The 1 leaves room for the level digit of the lower-detail names. In a field of 16 bytes a base
  // of 10 fits, as 10 + 1 + 4 characters and the terminator fill it exactly.
  if (std::strlen(base) + 1 + std::strlen(ext) >= room)
    return fail("Truck model name longer than %d characters: %s", int(room) - 6, base);
  formatText(v->bodyModelName[2], room, "%s%s", base, ext);
  // Runs from more to less detail, because a missing file falls back on the name one level up.
  // Without files for levels 1 and 0, level 1 takes the name of level 2 and level 0 then takes it
  // from level 1.
  for (int level = 1; level >= 0; --level) {
    formatText(v->bodyModelName[level], room, "%s%d%s", base, level, ext);
    if (!fileExists("models", v->bodyModelName[level]))
      copyText(v->bodyModelName[level], room, v->bodyModelName[level + 1]);
  }

  const char* tire = v->tireModelBaseName;
  const size_t tireRoom = sizeof v->tireModelNameL[0];
  char probe[kTextureNameSize];
  formatText(probe, sizeof probe, "%s16l.smf", tire);
  // Builds the names of both sides for one level. Left and right differ in a single letter, so
  // testing the length of the left covers both. A name that is too long returns false before
  // either field is touched.
  auto set = [&](int level, const char* format, const char* size, const char* extension) {
    char left[kTextureNameSize], right[kTextureNameSize];
    formatText(left, sizeof left, format, tire, size, 'l', extension);
    formatText(right, sizeof right, format, tire, size, 'r', extension);
    if (std::strlen(left) >= tireRoom) return false;
    copyText(v->tireModelNameL[level], tireRoom, left);
    copyText(v->tireModelNameR[level], tireRoom, right);
    return true;
  };
  bool ok = true;
  // Version 1 gives a complete model file name, used unchanged for both sides and all levels.
  if (version == 1) {
    if (std::strlen(tire) >= tireRoom) ok = false;
    for (int level = 0; level < 3 && ok; ++level) {
      copyText(v->tireModelNameL[level], tireRoom, tire);
      copyText(v->tireModelNameR[level], tireRoom, tire);
    }
  } else if (sameBoxName(v->props->staticName, "bigfoot.trk") || version == 2) {
    // For a tire base "mud" this gives mud16l.bin, mud10l.bin and mud08l.bin from most to least
    // detail, and the same with r for the right side. The && stops at the first name that does not
    // fit.
    ok = set(2, "%s%s%c%s", "16", ".bin") && set(1, "%s%s%c%s", "10", ".bin") && set(0, "%s%s%c%s", "08", ".bin");
  } else if (fileExists("models", probe)) {
    // Chosen when the probe, the left tire of size 16 as .smf, is present. The middle size is 12
    // here, not 10.
    ok = set(2, "%s%s%c%s", "16", ".smf") && set(1, "%s%s%c%s", "12", ".smf") && set(0, "%s%s%c%s", "08", ".smf");
  } else {
    formatText(probe, sizeof probe, "%sl.smf", tire);
    const char* extension = fileExists("models", probe) ? ".smf" : ".bin";
    // The size part is empty, so all levels share one model per side, such as mudl.smf and
    // mudr.smf.
    for (int level = 0; level < 3 && ok; ++level) ok = set(level, "%s%s%c%s", "", extension);
  }
  if (!ok) return fail("Tire model name too long for its field: %s", tire);
  return true;
}

// Writes a name, or its stand-in when empty.
const char* orNone(const char* name, const char* none) { return name && name[0] ? name : none; }

}  // namespace

// On false the message is in error, but the vehicle keeps the fields read before the failure, so
// it must not be used as a finished truck.
bool tryReadTruckFile(CVehicle* vehicle, CInStream* stream, char* error, size_t errorSize) {
  if (!vehicle) FATAL_ERROR_IN(kVehicleErrorFile, "Null vehicle pointer!");
  CTruckReader reader(vehicle, stream, error, errorSize);
  return reader.read();
}

void readTruckFile(CVehicle* vehicle, CInStream* stream) {
  char error[2 * kLabelledLineSize + 256] = "";
  // The message goes in as an argument, not as the format, because it can quote file text that
  // contains percent signs.
  if (!tryReadTruckFile(vehicle, stream, error, sizeof error)) FATAL_ERROR_IN(kVehicleErrorFile, "%s", error);
}

bool writeTruckFile(const CVehicle& v, COutStream* out) {
  bool ok = true;
// Folds the result of each print into ok, so one failed write makes the function return false even
// though the remaining lines are still attempted.
#define put(...) (ok &= streamPrintf(out, __VA_ARGS__) >= 0)
  auto text = [&](const char* key, const char* value) { put("%s\n%s\n", key, value); };
  // Nine significant digits are enough to get the same float back when the text is read again.
  auto number = [&](const char* key, float value) { put("%s\n%.9g\n", key, double(value)); };
  auto integer = [&](const char* key, int value) { put("%s\n%d\n", key, value); };
  auto vector = [&](const char* key, const CVector& p) {
    put("%s\n%.9g,%.9g,%.9g\n", key, double(p.x), double(p.y), double(p.z));
  };
  // The version is written as the newest one, so the lines below must match the reader's order for
  // that version exactly; the reader skips key lines without comparing them.
  integer("version", kTruckFileVersion);
  text("truckName", v.truckName);
  text("truckMake", v.truckMake);
  text("truckModel", v.truckModel);
  text("truckClass", v.truckClass);
  integer("truckCost", v.truckCost);
  integer("truckModelYear", v.truckModelYear);
  number("truckLength", v.truckLength);
  number("truckWidth", v.truckWidth);
  number("truckHeight", v.truckHeight);
  number("truckWheelbase", v.truckWheelbase);
  number("truckFrontTrack", v.truckFrontTrack);
  number("truckRearTrack", v.truckRearTrack);
  number("truckAcceleration", v.truckAcceleration);
  number("truckTopSpeed", v.truckTopSpeed);
  number("truckHandling", v.truckHandling);
  integer("truckQuickClass", v.truckQuickClass);
  text("truckModelBaseName", v.truckModelBaseName);
  text("tireModelBaseName", v.tireModelBaseName);
  text("axleModelName", orNone(v.axleModelName, "NULL.BIN"));
  text("shockTextureName", orNone(v.shockTextureName, "NULL.RAW"));
  text("barTextureName", orNone(v.barTextureName, "NULL.RAW"));
  vector("axlebarOffset", v.axlebarOffset);
  vector("driveshaftPos", v.driveshaftPos);
  vector("driverHead.initBPos", v.driverHead.initBPos);
  vector("whipAntenna.bPos", v.whipAntenna.bPos);
  text("teamRequirement", racingTeamName(v.teamRequirement));
  static const char* const kWheelKeys[4] = {"faxle.rtire", "faxle.ltire", "raxle.rtire", "raxle.ltire"};
  for (int w = 0; w < 4; ++w) {
    const CVector& p = v.wheel(w).static_bpos;
    // z comes from staticZ, the position before the reader pulled an old file's wheels together.
    // Writing static_bpos.z would make that shift permanent.
    put("%s.static_bpos\n%+f,%+f,%+f\n", kWheelKeys[w], double(p.x), double(p.y), double(v.staticZ[w]));
  }
  for (int w = 0; w < 4; ++w) put("%s.spring_arm\n%.9g\n", kWheelKeys[w], double(v.wheel(w).spring_arm));
  // Writes the value as read, not the working CF, which may have changed since.
  for (int w = 0; w < 4; ++w) put("%s.CF\n%.9g\n", kWheelKeys[w], double(v.wheel(w).origCF));
  number("faxle.maxangle", v.faxle.maxangle);
  number("raxle.maxangle", v.raxle.maxangle);
  number("faxle.maxcompr", v.faxle.maxcompr);
  number("raxle.maxcompr", v.raxle.maxcompr);
  number("faxle.spring_rate", v.faxle.spring_rate);
  number("raxle.spring_rate", v.raxle.spring_rate);
  number("faxle.torque_pct", v.faxle.torque_pct);
  number("raxle.torque_pct", v.raxle.torque_pct);
  number("faxle.axleBias", v.faxle.axleBias);
  number("raxle.axleBias", v.raxle.axleBias);
  integer("faxle.slipDiffType", v.faxle.slipDiffType);
  integer("raxle.slipDiffType", v.raxle.slipDiffType);
  // Clamping keeps the loops below inside the arrays and the written count equal to the number of
  // lines, even if the vehicle holds a count out of range. The torque, light, part and color
  // counts get the same treatment.
  const int gears = std::clamp(v.xm.maxGear, 0, kMaxGearIndex);
  integer("xm.maxGear", gears);
  // The key and the gear names must stay on one line, since the reader skips a single line before
  // the ratios.
  put("xm.gear_ratio[] - ");
  for (int g = 1; g <= gears; ++g) put("%s%s", g > 1 ? "/" : "", gearName(g));
  put("\n");
  for (int g = 1; g <= gears; ++g) put("%.9g\n", double(v.xm.gear_ratio[g]));
  put("xm.gearInertia[]\n");
  for (int g = 1; g <= gears; ++g) put("%.9g\n", double(v.xm.gearInertia[g]));
  number("xm.final_drive", v.xm.final_drive);
  number("xm.axle_ratio", v.xm.axle_ratio);
  number("xm.pct_loss", v.xm.pct_loss);
  number("xm.xfrLowRatio", v.xm.xfrLowRatio);
  integer("xm.type", v.xm.type);
  // Takes out the factor applied on reading: 300 in memory is written as 200. Without it the
  // engine would gain half its power with every save and load.
  number("eng.maxHP", v.eng.maxHP / kTorqueFileScale);
  number("eng.maxHPRPM", v.eng.maxHPRPM);
  number("eng.maxTorque", v.eng.maxTorque / kTorqueFileScale);
  number("eng.maxTorqueRPM", v.eng.maxTorqueRPM);
  number("eng.redline", v.eng.redline);
  number("eng.redlineTimer", v.eng.redlineTimer);
  const int count = std::clamp(v.eng.torqueTableCount, 0, kTorqueTableSize);
  integer("eng.torqueTableCount", count);
  put("eng.torqueTable[]\n");
  for (int k = 0; k < count; ++k) put("%.9g\n", double(v.eng.torqueTable[k] / kTorqueFileScale));
  number("eng.upshift_rpm", v.eng.upshift_rpm);
  number("eng.dnshift_rpm", v.eng.dnshift_rpm);
  number("eng.friction_cf", v.eng.friction_cf);
  number("eng.fuel_consum", v.eng.fuel_consum);
  integer("eng.type", v.eng.type);
  integer("eng.aspiration", v.eng.aspiration);
  number("eng.displacement", v.eng.displacement);
  number("fuel.weight", v.fuel.weight);
  put("sc[].pt\n");
  for (int p = 1; p <= 12; ++p) {
    const CVector& s = v.ownScrapePoints[p];
    put("%+f,%+f,%+f\n", double(s.x), double(s.y), double(s.z));
  }
  number("dry_weight", v.dry_weight);
  vector("ixx,iyy,izz", CVector(v.ixx, v.iyy, v.izz));
  vector("refArea", v.refArea);
  number("CL", v.CL);
  number("CD", v.CD);
  number("CY", v.CY);
  integer("drive_type", v.drive_type);
  vector("cgModifier", v.cgModifier);
  number("steering_scaler", v.steering_scaler);
  number("brakeBalance", v.brakeBalance);
  number("max_brake_force_pct", v.max_brake_force_pct);
  vector("clp,cmq,cnr", CVector(v.clp, v.cmq, v.cnr));
  integer("frontSuspType", v.frontSuspType);
  integer("rearSuspType", v.rearSuspType);
  integer("frontSuspSpringType", v.frontSuspSpringType);
  integer("rearSuspSpringType", v.rearSuspSpringType);
  // The reader recognises this section, the wave files and the lights by the letters I, W and N,
  // so these three keys must keep their first letter.
  text("Instrument Cluster", orNone(v.instrumentCluster, "NULL"));
  put("Wave File\n%s\n%s\n%s\n", v.waveFile[0], v.waveFile[1], v.waveFile[2]);
  const int lights = std::clamp(v.numberOfLights, 0, kMaxTruckLights);
  integer("Number of Lights", lights);
  for (int n = 0; n < lights; ++n) {
    const truckLightStruct& l = v.lights[n];
    put("Light %d type\n%d\n", n, l.type);
    put("Light %d body axis pos x,y,z (ft), bitmap radius (ft)\n%.9g,%.9g,%.9g,%.9g\n", n, double(l.designPos.x),
        double(l.designPos.y), double(l.designPos.z), double(l.bitmapRadius));
    put("Light %d heading (rad), pitch (rad), heading spin speed (rad/sec)\n%.9g,%.9g,%.9g\n", n,
        double(l.designHeading), double(l.designPitch), double(l.headingSpinSpeed));
    put("Light %d cone: length (ft), base radius (ft), rim radius (ft), texture name\n%.9g,%.9g,%.9g,%s\n", n,
        double(l.coneLength), double(l.coneBaseRadius), double(l.coneRimRadius),
        orNone(l.coneTexture.name, "NULL.RAW"));
    put("Light %d source: bitmap name\n%s\n", n, orNone(l.sourceBitmap.name, "NULL.RAW"));
    put("Light %d ms on, ms off (0 if light doesn't blink)\n%d,%d\n", n, l.msOn, l.msOff);
  }
  const int parts = std::clamp(v.numStockParts, 0, kMaxStockParts);
  integer("numStockParts", parts);
  put("stockPartList[]\n");
  for (int k = 0; k < parts; ++k) {
    const int index = v.stockPartList[k];
    put("%s\n", index >= 0 && index < gPartsCatalogue.partCount ? gPartsCatalogue.parts[index].code : "");
  }
  const int colors = std::clamp(v.numColors, 0, kMaxTruckColors);
  integer("numColors", colors);
  put("colorList[]\n");
  for (int k = 0; k < colors; ++k) {
    const SVehicleColor& c = v.colorList[k];
    // The name goes last because the reader takes everything after the sixth comma as the name.
    // "NULL" stands for an empty one and is compared with its exact case.
    put("%g,%g,%g,%g,%g,%g,%s\n", double(c.hsv[0]), double(c.hsv[1]), double(c.hsv[2]), double(c.rgb[0]),
        double(c.rgb[1]), double(c.rgb[2]), orNone(c.name, "NULL"));
  }
#undef put
  return ok;
}

void CVehicle::loadDefinition() {
  CInStreamFile stream;
  if (!stream.openInDir("truck", props->staticName, false)) {
    // A truck that is gone is replaced by the first truck of the list.
    const char* first = firstListedTruck();
    // The replacement is stored in staticName itself, so messages, the checks on particular truck
    // names and a later saveDefinition refer to the truck that was actually loaded.
    if (first && first[0]) {
      debugPrintf("Truck file %s not found, using %s", props->staticName, first);
      copyText(props->staticName, sizeof props->staticName, first);
    }
    if (!stream.openInDir("truck", props->staticName, false))
      FATAL_ERROR_IN(kVehicleErrorFile, "Unable to open truck : %s", props->staticName);
  }
  readTruckFile(this, &stream);
  if (!stream.isOpen()) FATAL_ERROR_IN(kVehicleErrorFile, "Unable to load truck : %s", props->staticName);
}

void CVehicle::saveDefinition() {
  // The truck's own name only, never a path out of the folder.
  COutStreamFile out;
  // The name is tested before the open, so a refused name creates no file.
  if (!isPlainFileName(props->staticName) || !out.openInDir("truck", props->staticName, "wt"))
    FATAL_ERROR_IN(kVehicleErrorFile, "Unable to create truck : %s", props->staticName);
  const bool written = writeTruckFile(*this, &out);
  // close() stands first so that it runs even after a failed write, and so that an error which
  // shows only on closing is reported as well.
  if (!out.close() || !written) FATAL_ERROR_IN(kVehicleErrorFile, "Unable to write truck : %s", props->staticName);
}
