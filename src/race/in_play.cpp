/*
 * Turns the keyboard into race actions, frame by frame. inPlayFrameStep either drives and
 * simulates or, with the race halted, lets the watched vehicle be moved by hand, and then handles
 * the display keys; handleRaceKeys adds lights, mute and chat. checkTypedCodes collects typed
 * characters and has applyCode act when they spell a code word. gCheatMode, itself flipped by a
 * code, decides whether the halt and debug keys and the later codes work. dumpSimData appends a
 * text report on the watched vehicle to a file.
 */
#include "foundation/system/clock.h"
#include "race/in_play.h"

#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstring>
#include <ctime>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/io/streams.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "race/driving_controls.h"
#include "race/game_menus.h"
#include "race/game_message.h"
#include "race/game_frame.h"
#include "race/key_bindings.h"
#include "race/race.h"
#include "sound/sfx.h"
#include "race/race_hooks.h"
#include "race/race_loop.h"
#include "race/view_keys.h"
#include "render/driver_binding.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "world/sim_data.h"
#include "sim/drive_train.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "sound/sound.h"
#include "ui/key_state.h"
#include "world/box_properties.h"
#include "world/ground.h"
#include "world/situation.h"
#include "scene/scrub.h"
#include "scene/view.h"

// Flipped by code 5; codes 6 to 9, the halt with Y and the debug flag with Z need it.
int32_t gCheatMode = 0;
int32_t gShowNames = 0;
int32_t gDebugFlag = 0;
int32_t gAllMissionsAvailable = 0;

namespace {

// Keyboard scan codes, as gKey takes them.
constexpr int kKeyY = 0x15, kKeyJ = 0x24, kKeyZ = 0x2C, kKeyM = 0x32, kInPlayLeftCtrl = 0x1D, kLeftAlt = 0x38;
// The bit of kMessageSetting; kRaceMessageMask contains it, so these messages can show in a race,
// in the default grey.
constexpr uint32_t kCodeMessage = 0x80;

// The nine code words, scrambled (decryptMessage restores them).
constexpr const char* kStoredCodes[kTypedCodeCount] = {
    "\xA7\x3B\xE0\xE7\xDC\x87\xBE\xF9\xFD",
    "\xAA\x42\xFA\xC8\xF7\xA9\xEC\xCA\xA7\xFD\xCD\xB4",
    "\xAD\x49\xE3\xA7\xB7\xD7\x88\xDA\x9C\xC4\xA5",
    "\xB0\x50\xF2\x81\xDC\xE4\xB8\xC9\x9C\xAC\xE3\xC0",
    "\xB3\x57\xFC\xCE\xF8\x8E\xD0\xB3\x93\xF5\xFC\xC3\x85",
    "\xB6\x5E\xE6\xBD\xB3\xA4\xFF\xBD\xB2",
    "\xB9\x65\xF8\x96\xDB\xCA\xAA\x94\xF0\xDC",
    "\xBC\x6C\xFB\xF7\x8B\xE4\xC2\x8D\xDD\xF7\x94\x9A\xAB\x92\xAC",
    "\xBF\x73\xEC\xD3\xBD\x86\xF7\xE8\xCC\xD2\xA2\x9E",
};
constexpr int kCodeWordSize = 24;  // the stored header, at most 20 letters and the terminator

char gTypedHistory[kTypedHistorySize] = {};  // newest first
// Optional hook; while it is null the dump reports mip-mapping as off.
int (*gMipMapFlagReader)() = nullptr;

void startRaceSound() {
  gSound.start();
  gSound.startRaceMusic();
}

void stopRaceSound() {
  gSound.stop();
  gSound.stopRaceMusic();
}

// Player 0's display off, the names off, the views reset, the odometer stopped.
void plainDisplay() {
  gRace.setMyOverlay(0, 0);
  gRace.setMyDash(0, 0);
  gRace.setMyFinder(0, 0);
  gRace.setMyMap(0, 0);
  gShowNames = 0;
  resetViews();
  gRace.setMileageFrozen(1);
}

// The click of a code, heard alike wherever the camera is, played once
// whatever flags the next sound had.
void codeClick() {
  pushSfxOptions();
  setNextSfxFlags(kSfxNonPositional);
  startSfx("chkclick.wav");
  popSfxOptions();
}

void codeMessage(const char* text) { gGameMessages.addMessage(kCodeMessage, translateMessage(text), nullptr); }

void hornForFrame() {
  if (gPlayerVehicle) gPlayerVehicle->hornOn = 1;
}

// Codes are numbered from 1, as in typedCodeWord; checkTypedCodes has already decided whether the
// code may run. The switches flip, so typing a word twice flips them back, while money and team
// ratings are set to fixed values.
void applyCode(int code) {
  switch (code) {
    case 1:
      gDebugReadout = !gDebugReadout;
      codeClick();
      break;
    case 2: gNormalDisplay = !gNormalDisplay; break;
    case 3: gShowNetStats = !gShowNetStats; break;
    case 4: gDenseScrub = !gDenseScrub; break;
    case 5:
      gCheatMode = !gCheatMode;
      codeClick();
      plainDisplay();
      break;
    case 6:
      gRace.setMyMoney(0, 1000000);
      codeMessage("You now have $1,000,000!");
      hornForFrame();
      break;
    case 7:
      gAllMissionsAvailable = !gAllMissionsAvailable;
      codeMessage("All missions are now available!");
      hornForFrame();
      break;
    case 8:
      for (int team = 0; team < gRace.teamCount && team < kMaxRacingTeams; ++team) gRace.setMyTeamRating(0, team, 1.0f);
      codeMessage("Everyone wants to be your friend.");
      hornForFrame();
      break;
    case 9:
      // The display is cleared on both flips, and without a player vehicle too.
      if (gPlayerVehicle) gPlayerVehicle->ap.autopilot = !gPlayerVehicle->ap.autopilot;
      plainDisplay();
      break;
    default: break;
  }
}

// Whether the history's newest characters spell the word (its last letter newest).
bool historyEndsWith(const char* word) {
  // The history runs newest first, so the word is compared from its end: "ABC" matches when the
  // history begins C, B, A. An empty word matches nothing.
  const int n = int(std::strlen(word));
  if (n == 0 || n > kTypedHistorySize) return false;
  for (int i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(word[n - 1 - i])) != gTypedHistory[i]) return false;
  return true;
}

// The vehicle the main camera follows, which need not be the player's and may be null.
CVehicle* watchedVehicle() { return gMainView.vehicle; }

// ------------------------------------------------------------ the dump

class CSimDump {
 public:
  // The stream is borrowed and has to outlive the dump. The other writers all go through line, so
  // one failed write marks the whole dump as failed and writeDump needs no checks of its own.
  explicit CSimDump(COutStream* out) : mOut(out) {}
  void banner(const char* name) {
    line("\n**********************%s*************************************\n", name);
  }
  void f(const char* key, float v) { line("%s\n%f\n", key, double(v)); }
  void i(const char* key, int v) { line("%s\n%d\n", key, v); }
  void s(const char* key, const char* v) { line("%s\n%s\n", key, v); }
  void vec(const char* key, const CVector& v) { line("%s\n%f,%f,%f\n", key, double(v.x), double(v.y), double(v.z)); }
  void point(const CVector& v) { line("%+f,%+f,%+f\n", double(v.x), double(v.y), double(v.z)); }
  // One call writes at most 511 characters; longer text is cut. The format attribute counts the
  // object itself as argument 1, hence 2 and 3.
  void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[512];
    va_list args;
    va_start(args, format);
    formatTextV(text, sizeof text, format, args);
    va_end(args);
    // Written through "%s", so a percent sign in a name is not taken as a format.
    if (streamPrintf(mOut, "%s", text) < 0) mFailed = true;
  }
  bool failed() const { return mFailed; }

 private:
  COutStream* mOut;
  bool mFailed = false;
};

const char* dumpOnOff(int flag) { return flag ? "On" : "Off"; }

// v must not be null. Its props and simData, and gGround, may be: each use below tests them first,
// so the report is written even without them.
void writeDump(CSimDump& d, CVehicle* v) {
  d.line("\n");
  d.line("START ############################################################\n");
  char clock[32], date[32];
  printTimeOfDay(clock, sizeof clock);
  printDate(date, sizeof date);
  d.line("\n>>> Sim data   ");
  // The time and date at which this source was compiled, not the present ones.
  d.line("Build date: %s %s   ", __TIME__, __DATE__);
  d.line("Local date: %s ", clock);
  d.line("%s <<<\n\n", date);

  d.banner("GRAPHICS");
  char text[256];
  formatText(text, sizeof text, "Resolution: %dx%dx%d", gScreenWidth, gScreenHeight, gScreenBpp);
  d.line("%s\n", text);
  // Frame time counts 65536 to the second: 1092 prints as 60.01. A zero gives 0.00 instead of a
  // division by zero.
  formatText(text, sizeof text, "FPS: %.2f", gFrameTime ? 65536.0 / gFrameTime : 0.0);
  d.line("%s\n", text);
  d.line("Renderer: %s\n", rendererDLLPath);
  const int mipMap = gMipMapFlagReader ? gMipMapFlagReader() : 0;
  formatText(text, sizeof text, "Acceleration: %s  AGP: %s  MipMap: %s  Detail: %d  Vis: %d", dumpOnOff(useDirect3D),
             dumpOnOff(useAGPFlag), dumpOnOff(mipMap), detailLevel, gGround ? gGround->getVisibleTiles() : 0);
  d.line("%s\n", text);
  d.line("Demo: %s\n", dumpOnOff(gReplayState == 2));
  d.line("View: %s\n", getViewName(gMainView.mode));

  d.banner("TEXTURES");
  reportTextureUsage(text, sizeof text);
  d.line("%s\n", text);
  printAllocations(text, sizeof text);
  d.line("%s\n", text);

  d.banner("TRACK/GROUND");
  d.line("Track: %s\n", gSituation.fileName);
  // Without ground a tile size of 32 keeps the sector division valid. The sector is the position
  // over the tile size, cut towards zero: x = 100 gives 3.
  const float tile = gGround ? gGround->tileSize : 32.0f;
  const float height = gGround ? gGround->groundHeight(v->wPos) : 0.0f;
  const char* surface = gGround && gGround->tiles ? surfaceTypeName(gGround->getSurfaceType(v->wPos)) : "";
  formatText(text, sizeof text, "Sector: %03d,%03d  X Z Y: %.2f %.2f %.2f  GHeight: %.2f  GType: %s",
             int(v->wPos.x / tile), int(v->wPos.z / tile), double(v->wPos.x), double(v->wPos.z), double(v->wPos.y),
             double(height), surface);
  d.line("%s\n", text);

  d.banner("VEHICLE INFO");
  d.s("staticName", v->props ? v->props->staticName : "");
  d.s("truckName", v->truckName);
  d.i("truckVersion", v->truckVersion);
  d.s("xm.type", v->xm.type ? "auto" : "manual");
  static const char* const kControls[] = {"AI", "player", "remote", "ghost"};
  d.s("control", v->control >= 0 && v->control < 4 ? kControls[v->control] : "unknown");

  d.banner("CONTROLS");
  d.i("ap.autopilot", v->ap.autopilot);
  d.i("ap.autoShift", v->ap.autoShift);
  d.i("driveMode", v->driveMode);
  d.i("ebrakeFlag", v->ebrakeFlag);
  d.f("Throttle", v->eng.Throttle);
  d.f("faxle.brake_pct", v->faxle.brake_pct);
  d.f("raxle.brake_pct", v->raxle.brake_pct);
  d.f("faxle.steering_angle", v->faxle.steering_angle);
  d.f("raxle.steering_angle", v->raxle.steering_angle);

  d.banner("GARAGE/DASH");
  // The player's tuning as the set-up screens show it, in hundredths (none
  // without a player's profile).
  if (gRace.localPlayerCount > 0 && gRace.profileCount > 0) {
    // Rounded, not cut: 0.57 held as a float times 100 is just under 57 and would otherwise print
    // as 56.
    const auto percent = [](float fraction) { return int(std::lround(double(fraction) * 100.0)); };
    // Both values are the rear share; the front is what is left of 100, so 0.4 prints as F60/40R.
    const int brakeBalance = percent(gRace.getMyBrakeBalance(0)), torqueSplit = percent(gRace.getMyTorqueSplit(0));
    d.line("Suspension: %d\n", percent(gRace.getMySprings(0)));
    d.line("Axle Ratio: %d\n", percent(gRace.getMyTransferGear(0)));
    d.line("Brake Balance: F%d/%dR\n", 100 - brakeBalance, brakeBalance);
    d.line("Torque Split: F%d/%dR\n", 100 - torqueSplit, torqueSplit);
    d.line("Handling Balance: %d\n", percent(gRace.getMyHandling(0)));
    d.line("Shocks: %.2f\n", double(gRace.getMyShocks(0)));
    d.line("Suspension Travel: %.2f\n", double(gRace.getMySuspensionTravel(0)));
  }
  d.line("dash\n");
  // The factor 3600 / 5280 turns feet per second into miles per hour: 88 gives 60. The stored gear
  // is offset by 3, so 4 prints as gear 1.
  d.line("%.1f rpm  %.1f mph  %d gear\n", double(v->eng.rpm),
         double((v->simData ? v->simData->bvel.z : 0.0f) * 0.6818182f), v->xm.gear - 3);

  d.banner("AERODYNAMICS");
  d.vec("refArea", v->refArea);
  d.f("CL", v->CL);
  d.f("CD", v->CD);
  d.f("CY", v->CY);
  d.line("clp,cmq,cnr\n%f,%f,%f\n", double(v->clp), double(v->cmq), double(v->cnr));
  d.line("finalAeroForce : %f,%f,%f\n", double(v->finalAeroForce.x), double(v->finalAeroForce.y),
         double(v->finalAeroForce.z));

  d.banner("ENGINE");
  d.f("eng.maxHP", v->eng.maxHP);
  d.f("eng.maxHPRPM", v->eng.maxHPRPM);
  d.f("eng.maxTorque", v->eng.maxTorque);
  d.f("eng.maxTorqueRPM", v->eng.maxTorqueRPM);
  d.f("eng.redline", v->eng.redline);
  d.f("eng.redlineTimer", v->eng.redlineTimer);
  d.i("eng.torqueTableCount", v->eng.torqueTableCount);
  d.line("eng.torqueTable[]\n");
  // Stops at the table's size even if the stored count is larger.
  for (int k = 0; k < v->eng.torqueTableCount && k < kTorqueTableSize; ++k)
    d.line("%f\n", double(v->eng.torqueTable[k]));
  d.f("eng.friction_cf", v->eng.friction_cf);
  d.f("eng.fuel_consum", v->eng.fuel_consum);
  d.i("eng.type", v->eng.type);
  d.i("eng.aspiration", v->eng.aspiration);
  d.f("eng.displacement", v->eng.displacement);
  d.f("faxle.torque_pct", v->faxle.torque_pct);
  d.f("raxle.torque_pct", v->raxle.torque_pct);
  d.f("eng.torque", v->eng.torque);
  d.f("eng.last_throttle", v->eng.last_throttle);
  d.f("eng.effInertia", v->eng.effInertia);
  d.f("fuel.weight", v->fuel.weight);

  d.banner("DRIVELINE");
  d.f("eng.upshift_rpm", v->eng.upshift_rpm);
  d.f("eng.dnshift_rpm", v->eng.dnshift_rpm);
  d.i("xm.maxGear", v->xm.maxGear);
  // Capped at the last index of the gear arrays for the loops below, which start at 1 and leave
  // entry 0 out. The uncapped value is printed just above.
  const int maxGear = v->xm.maxGear < kGearCount ? v->xm.maxGear : kGearCount - 1;
  d.line("xm.gear_ratio[] - ");
  for (int g = 1; g <= maxGear; ++g) d.line(g > 1 ? "/%s" : "%s", gearName(g));
  d.line("\n");
  for (int g = 1; g <= maxGear; ++g) d.line("%f\n", double(v->xm.gear_ratio[g]));
  d.line("xm.gearInertia[]\n");
  for (int g = 1; g <= maxGear; ++g) d.line("%f\n", double(v->xm.gearInertia[g]));
  d.f("xm.final_drive", v->xm.final_drive);
  d.f("xm.axle_ratio", v->xm.axle_ratio);
  d.f("xm.pct_loss", v->xm.pct_loss);
  d.f("xm.xfrLowRatio", v->xm.xfrLowRatio);
  d.f("xm.finalRatio", v->xm.finalRatio);
  d.i("xm.type", v->xm.type);
  d.i("faxle.slipDiffType", v->faxle.slipDiffType);
  d.i("raxle.slipDiffType", v->raxle.slipDiffType);
  d.i("drive_type", v->drive_type);

  d.banner("SPECIFICATIONS");
  d.f("dry_weight", v->dry_weight);
  d.line("ixx,iyy,izz\n%f,%f,%f\n", double(v->ixx), double(v->iyy), double(v->izz));
  d.vec("cgModifier", v->cgModifier);
  d.f("steering_scaler", v->steering_scaler);
  d.f("brakeBalance", v->brakeBalance);
  d.f("max_brake_force_pct", v->max_brake_force_pct);
  d.i("frontSuspType", v->frontSuspType);
  d.i("rearSuspType", v->rearSuspType);
  d.i("frontSuspSpringType", v->frontSuspSpringType);
  d.i("rearSuspSpringType", v->rearSuspSpringType);
  d.line("theta_dot,phi_dot,psi_dot\n%f,%f,%f\n", double(v->theta_dot), double(v->phi_dot), double(v->psi_dot));
  const CVector rateDot = v->simData ? v->simData->rateDot : CVector();
  // The p, q and r rates are the vector's z, x and y, in that order.
  d.line("p_dot,q_dot,r_dot\n%f,%f,%f\n", double(rateDot.z), double(rateDot.x), double(rateDot.y));
  d.i("tractionControlFlag", v->tractionControlFlag);
  d.i("orientstatusFlag", v->orientstatusFlag);
  d.i("tireSlippingFlag", v->tireSlippingFlag);

  d.banner("AXLE");
  // The front axle comes first and the rear repeats the same keys, so position alone tells them
  // apart in the file.
  for (const axleStruct* a : {&v->faxle, &v->raxle}) {
    d.f("maxangle", a->maxangle);
    d.f("maxcompr", a->maxcompr);
    d.f("spring_rate", a->spring_rate);
    d.f("damping_cf", a->damping_cf);
    d.f("damping_friction", a->damping_friction);
    d.f("axleBias", a->axleBias);
  }

  d.banner("SCRAPEPOINT");
  d.line("sc[].pt\n");
  // Prints entries 1 to 12, leaving out 0; none without a scrape-point list.
  for (int k = 1; k <= 12 && v->props && v->props->scrapePoints; ++k) d.point(v->props->scrapePoints[k]);

  d.banner("TIRE");
  // These three helpers take a pointer to a tireStruct field and print it for each wheel under one
  // key, so a new field needs just one more call.
  auto tyreFloat = [&](const char* key, float tireStruct::*field) {
    d.line("%s\n", key);
    for (const tireStruct& t : v->wheels()) d.line("%f\n", double(t.*field));
  };
  auto tyreVector = [&](const char* key, CVector tireStruct::*field) {
    d.line("%s\n", key);
    for (const tireStruct& t : v->wheels()) d.line("%f,%f,%f\n", double((t.*field).x), double((t.*field).y), double((t.*field).z));
  };
  auto tyreInt = [&](const char* key, int32_t tireStruct::*field) {
    d.line("%s\n", key);
    for (const tireStruct& t : v->wheels()) d.line("%d\n", int((t.*field)));
  };
  tyreVector("static_bpos", &tireStruct::static_bpos);
  tyreFloat("spring_arm", &tireStruct::spring_arm);
  tyreFloat("CF", &tireStruct::CF);
  tyreFloat("origCF", &tireStruct::origCF);
  tyreFloat("initCF", &tireStruct::initCF);
  static const char* const kWheelNames[] = {"Front Right", "Front Left", "Rear  Right", "Rear  Left"};
  // Here the values are grouped by wheel instead; kWheelNames has to keep the order of wheel(0) to
  // wheel(3).
  for (int w = 0; w < 4; ++w) {
    const tireStruct& t = v->wheel(w);
    d.line("%s on Ground?\n%d\n", kWheelNames[w], int(t.on_gnd));
    d.line("%s compr\n%f\n", kWheelNames[w], double(t.compr));
    d.line("%s compression\n%f\n", kWheelNames[w], double(t.compression));
    d.line("%s damping_velocity\n%f\n", kWheelNames[w], double(t.damping_velocity));
    d.line("%s spring_force\n%f\n", kWheelNames[w], double(t.spring_force));
    d.line("%s bforce\n%f,%f,%f\n", kWheelNames[w], double(t.bforce.x), double(t.bforce.y), double(t.bforce.z));
  }
  tyreInt("noacflag", &tireStruct::noacflag);
  tyreVector("bpos", &tireStruct::bpos);
  tyreVector("ipos", &tireStruct::ipos);
  tyreVector("last_ipos", &tireStruct::last_ipos);
  tyreVector("bvel", &tireStruct::bvel);
  tyreVector("gvel", &tireStruct::gvel);
  tyreFloat("theta", &tireStruct::theta);
  tyreFloat("phi", &tireStruct::phi);
  tyreFloat("psi", &tireStruct::psi);
  tyreFloat("radius", &tireStruct::radius);
  tyreFloat("crashradius", &tireStruct::crashradius);
  tyreFloat("width", &tireStruct::width);
  tyreFloat("slip_angle", &tireStruct::slip_angle);
  tyreFloat("corneringCF", &tireStruct::corneringCF);
  tyreFloat("maxCF", &tireStruct::maxCF);
  tyreFloat("max_force", &tireStruct::max_force);
  tyreFloat("slip_ratio", &tireStruct::slip_ratio);
  tyreFloat("swingradius", &tireStruct::swingradius);
  tyreFloat("spring_arm", &tireStruct::spring_arm);
  tyreFloat("drive_force", &tireStruct::drive_force);
  tyreFloat("latang", &tireStruct::latang);
  tyreFloat("longang", &tireStruct::longang);
  tyreVector("surfnormal", &tireStruct::surfnormal);
  tyreFloat("rotationrate", &tireStruct::rotationrate);
  d.line("terrainType\n");
  for (const tireStruct& t : v->wheels()) d.line("%u\n", unsigned(t.terrainType));
  tyreVector("oldpos", &tireStruct::oldpos);
  tyreFloat("htUnderSurf", &tireStruct::htUnderSurf);
  tyreInt("noise", &tireStruct::noise);
  tyreInt("lastNoise", &tireStruct::lastNoise);
  tyreFloat("critlFx", &tireStruct::critlFx);
  tyreFloat("slipRatio", &tireStruct::slipRatio);
  tyreFloat("latFfricLit", &tireStruct::latFfricLit);
  tyreFloat("tileDepthCount", &tireStruct::tileDepthCount);

  d.line("\n");
  d.line("END ############################################################\n");
}

}  // namespace

// Gives the plain word for code n, counted from 1; a number out of range leaves an empty text,
// which historyEndsWith never matches.
void typedCodeWord(int n, char* text, int size) {
  if (size <= 0) return;
  text[0] = 0;
  if (n < 1 || n > kTypedCodeCount) return;
  char stored[kCodeWordSize];
  copyText(stored, sizeof stored, kStoredCodes[n - 1]);
  // The result is copied out before the local buffer is wiped, since it may point into that
  // buffer.
  copyText(text, size_t(size), decryptMessage(stored));
  std::memset(stored, 0, sizeof stored);
}

void setMipMapFlagReader(int (*reader)()) { gMipMapFlagReader = reader; }
int (*mipMapFlagReader())() { return gMipMapFlagReader; }

// A word begun before this call cannot be finished after it.
void clearTypedCodeHistory() { std::memset(gTypedHistory, 0, sizeof gTypedHistory); }

void inPlayFrameStep() {
  CVehicle* player = gPlayerVehicle;
  // Keys are read before the simulation so that they act in this same frame. This part comes
  // before the menu test and thus goes on while an in-game menu is open.
  if (gRaceRunning) {
    readKeyboardDriving(player);
    simulateFrame(gSimList);
  } else {
    moveFreeVehicle();
  }
  if (gInGameMenuMode != 0) return;

  // Unlike the Y and Z combinations below, this one works without cheat mode.
  if (gKey->isDown(kInPlayLeftCtrl) && gKey->wasPressed(kKeyJ)) dumpSimData();

  if (gKey->isDown(kKeyY) && gKey->isDown(keyControl) && gCheatMode) {
    // Released at once so that holding the key does not flip the race on and off frame after
    // frame.
    gKey->release(kKeyY);
    gRaceRunning = 1 - gRaceRunning;
    if (!gRaceRunning) {
      // Halting freezes the odometer and silences the race; on resuming, just the sound comes back
      // here.
      gRace.setMileageFrozen(1);
      stopRaceSound();
    } else {
      startRaceSound();
    }
  }

  // With two local players, holding Control aims the map, finder and overlay keys at the second
  // one.
  const int playerIndex = gKey->isDown(keyControl) && gRace.localPlayerCount == 2 ? 1 : 0;
  handleViewKeys(gMainView);

  if (gKey->isDown(kInPlayLeftCtrl) && gKey->isDown(kKeyZ) && gCheatMode) {
    gDebugFlag = !gDebugFlag;
    gKey->release(kKeyZ);
  }
  if (gKey->isDown(keyDashboard) && !gKey->isDown(keyControl)) {
    gKey->release(keyDashboard);
    // Runs 0, 1, 2 and back to 0, and does nothing while Control is held.
    gRace.setMyDash(playerIndex, (gRace.getMyDash(playerIndex) + 1) % 3);
    resetViews();
  }
  if (gKey->wasPressed(keyMap)) gRace.setMyMap(playerIndex, !gRace.getMyMap(playerIndex));
  if (gKey->wasPressed(keyNames)) gShowNames = 1 - gShowNames;
  if (gKey->wasPressed(keyFinder)) gRace.setMyFinder(playerIndex, !gRace.getMyFinder(playerIndex));
  if (gKey->wasPressed(keyPitboard)) gRace.setMyOverlay(playerIndex, !gRace.getMyOverlay(playerIndex));
}

void handleRaceKeys() {
  if (gInGameMenuMode != 0) return;
  if (gKey->isDown(keyHeadlights) && !gKey->isDown(keyControl)) {
    gKey->release(keyHeadlights);
    // Any mode but 0 switches to 0; from 0 it goes to 2, so mode 1 is not set here.
    if (gPlayerVehicle) gPlayerVehicle->lightsMode = gPlayerVehicle->lightsMode ? 0 : 2;
  }
  // The mute is the sound system's own, the one the options screen sets.
  if (gKey->isDown(kInPlayLeftCtrl) && gKey->wasPressed(kKeyM)) {
    if (!isSoundMuted()) {
      // Sound stops before the mute goes on, and the mute goes off before sound starts; the two
      // branches are mirror images.
      stopRaceSound();
      setSoundMute(1);
    } else {
      setSoundMute(0);
      startRaceSound();
    }
  }
  if (gNetGame.isActive() && gKey->wasPressed(keyChat)) openChatEntry();
}

void checkTypedCodes() {
  const bool network = gNetGame.isActive();
  // Takes all waiting keys and tests after each one, so a word finished in the middle of a fast
  // burst is still seen.
  while (isTypedKeyWaiting()) {
    const int typed = takeTypedKey();
    std::memmove(gTypedHistory + 1, gTypedHistory, kTypedHistorySize - 1);
    gTypedHistory[0] = char(std::toupper(typed & 0xFF));
    for (int code = 1; code <= kTypedCodeCount; ++code) {
      // A network game allows codes 1 to 4 alone, so cheat mode cannot be switched by typing
      // there.
      if (network && code > 4) break;
      // Code 5 stays reachable because it is the one that turns cheat mode on.
      if (code > 5 && !gCheatMode) break;
      char word[kCodeWordSize];
      typedCodeWord(code, word, sizeof word);
      const bool match = historyEndsWith(word);
      std::memset(word, 0, sizeof word);
      if (!match) continue;
      // Blanking the newest character stops the same letters from matching a further code, now or
      // after the next key.
      gTypedHistory[0] = 0;
      applyCode(code);
    }
  }
}

// Moves the watched vehicle by hand while the race is halted, scaled by the frame time so the
// speed does not depend on the frame rate.
void moveFreeVehicle() {
  CVehicle* v = watchedVehicle();
  if (!v) return;
  const float dt = frameSeconds();
  // 128 units and a quarter turn (1.5708 radians) a second. Shift gives 1024 units and leaves
  // turning alone; Alt gives 16 units and 11.25 degrees; both together cancel for the move but
  // still slow the turn.
  float move = 128.0f * dt;
  float turn = 1.5708f * dt;
  if (gKey->isShiftDown()) move *= 8.0f;
  if (gKey->isDown(kLeftAlt)) {
    move *= 0.125f;
    turn *= 0.125f;
  }
  CVector step;
  // Raw scan codes like kKeyY. Opposite keys held together cancel out, as each adds its own share.
  if (gKey->isDown(0x50)) step.z -= move;
  if (gKey->isDown(0x48)) step.z += move;
  if (gKey->isDown(0x4B)) step.x -= move;
  if (gKey->isDown(0x4D)) step.x += move;
  if (gKey->isDown(0x1E)) step.y -= move;
  if (gKey->isDown(0x10)) step.y += move;
  if (gKey->isDown(0x4F)) v->wOrient.y -= turn;
  if (gKey->isDown(0x51)) v->wOrient.y += turn;
  if (gKey->isDown(0x49)) v->wOrient.z -= turn;
  if (gKey->isDown(0x47)) v->wOrient.z += turn;
  if (gKey->isDown(0x42)) v->wOrient.x -= turn;
  if (gKey->isDown(0x3F)) v->wOrient.x += turn;
  // The orientation is rebuilt from the changed angles; without this the two would disagree.
  v->orientation.setAngles(v->wOrient);
  // The move turns with the heading alone.
  const float c = std::cos(v->wOrient.y), s = std::sin(v->wOrient.y);
  // At a heading of 90 degrees c is 0 and s is 1, so a forward step of z = 1 becomes x = 1. Height
  // is added unturned.
  v->wPos = v->wPos + CVector(step.x * c + step.z * s, step.y, step.z * c - step.x * s);
}

void dumpSimData() {
  CVehicle* v = watchedVehicle();
  if (!v) return;
  COutStreamFile file;
  // Append mode: each dump goes behind the earlier ones.
  if (!file.open(kSimDataFileName, "at")) {
    char text[kGameMessageSize];
    formatText(text, sizeof text, translateFormat("Unable to create %s"), kSimDataFileName);
    gGameMessages.addMessage(kCodeMessage, text, nullptr);
    return;
  }
  CSimDump dump(&file);
  writeDump(dump, v);
  // Closing can fail as well, when buffered text cannot be written out, so the message waits for
  // both results.
  const bool closed = file.close();
  if (dump.failed() || !closed) {
    char text[kGameMessageSize];
    formatText(text, sizeof text, translateFormat("Unable to write %s"), kSimDataFileName);
    gGameMessages.addMessage(kCodeMessage, text, nullptr);
  }
}

void printTimeOfDay(char* text, int size) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Hours 0 and 12 both show as 12, and 13 as 1.
  const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  formatText(text, size_t(size), "%d:%02d:%02d %s", hour, local.tm_min, local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
}

void printDate(char* text, int size) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 100 prints as 2000; tm_mon runs from 0 and indexes the table
  // directly.
  formatText(text, size_t(size), "%s %2d %d", kMonths[local.tm_mon % 12], local.tm_mday, local.tm_year + 1900);
}

void printAllocations(char* text, int size) {
  formatText(text, size_t(size), "Allocations: 32:%d 64:%d 128:%d 256:%d 512:%d", APIgetTextureInfo(32),
             APIgetTextureInfo(64), APIgetTextureInfo(128), APIgetTextureInfo(256), APIgetTextureInfo(512));
}
