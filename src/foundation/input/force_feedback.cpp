/*
 * Turns the game's float forces into effect parameters and plays them on one joystick through a
 * table of handles. The parameter functions scale to 1/10000; every create call of the real device
 * then goes through createEffect, which picks a slot, starts the effect and returns a handle, and
 * the modify calls go through modifyEffect, which checks that handle. init must find and open a
 * joystick first, otherwise creation returns 0. The base class methods are the null device's
 * answers, used when no real device is current.
 */
#include "foundation/input/force_feedback.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Set to null before any constructor runs, so the global device below can register itself during
// start-up. It does not own the device.
CForceJoystick* gCurrentForce = nullptr;  // null: the null device

// A float to an integer the way a truncating conversion does, with values
// that do not fit (and not-a-number) held to something that does.
int32_t truncated(double v) {
  // Tested first because std::clamp lets not-a-number through and converting it to an integer is
  // undefined.
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Direction and magnitude of a force (x, y) in 1/10000.
void setDirection(plat::EffectParameters& p, float x, float y, uint32_t* magnitude) {
  // The direction is the unit vector with x negated, the magnitude its length held to 1. For (0,
  // 0.5) that is direction (0, 10000) and magnitude 5000; for (3, 4) it is (-6000, 8000) and
  // 10000.
  double m = std::sqrt(double(x) * x + double(y) * y);
  double dx = 1.0, dy = 0.0;
  // Written as a negation to catch not-a-number as well as zero. Both keep the default direction
  // (-10000, 0) with magnitude 0, avoiding a division by zero.
  if (!(m > 0.0)) {
    m = 0.0;
  } else {
    dx = x / m;
    dy = y / m;
    // Limited only after the division; dividing by the limited length would give components above
    // 1.
    m = std::min(m, 1.0);
  }
  p.axisCount = 2;
  p.axisOffset[0] = plat::kStateAxisX;
  p.axisOffset[1] = plat::kStateAxisY;
  p.direction[0] = truncated(-10000.0 * dx);
  p.direction[1] = truncated(10000.0 * dy);
  *magnitude = static_cast<uint32_t>(truncated(10000.0 * m));
}

int32_t coefficient(float c) {
  // Held to -1 to 1, so 0.5 gives 5000 and 2 gives 10000; not-a-number counts as 0.
  double v = std::isnan(c) ? 0.0 : std::clamp(double(c), -1.0, 1.0);
  return truncated(10000.0 * v);
}

// The two coefficients act on either side of the offset, and the saturations are at full scale. A
// dead band of 0.25 becomes 2500.
plat::EffectCondition condition(float offset, float negative, float deadBand, float positive) {
  plat::EffectCondition c;
  c.offset = truncated(10000.0 * offset);
  c.positiveCoefficient = coefficient(positive);
  c.negativeCoefficient = coefficient(negative);
  c.positiveSaturation = 10000;
  c.negativeSaturation = 10000;
  c.deadBand = truncated(10000.0 * deadBand);
  return c;
}

// The table order must match the waveform numbers of createPeriodic. On false, kind is left unset
// and must not be used.
bool periodicKind(int waveform, plat::EffectKind& kind) {
  static const plat::EffectKind kKinds[] = {plat::EffectKind::square, plat::EffectKind::sine,
                                            plat::EffectKind::triangle, plat::EffectKind::sawtoothUp,
                                            plat::EffectKind::sawtoothDown};
  if (waveform < 0 || waveform > 4) return false;
  kind = kKinds[waveform];
  return true;
}

}  // namespace

// ---------------------------------------------------------------- parameters

plat::EffectParameters constantForceParameters(float x, float y) {
  plat::EffectParameters p;
  p.kind = plat::EffectKind::constantForce;
  uint32_t magnitude = 0;
  setDirection(p, x, y, &magnitude);
  p.magnitude = static_cast<int32_t>(magnitude);
  return p;
}

plat::EffectParameters periodicParameters(int waveform, float x, float y, float frequency) {
  plat::EffectParameters p;
  // An unknown waveform becomes a square here; createPeriodic refuses it beforehand.
  if (!periodicKind(waveform, p.kind)) p.kind = plat::EffectKind::square;
  setDirection(p, x, y, &p.periodicMagnitude);
  p.periodicOffset = 0;
  p.phase = 0;
  // The period is 999999 divided by the frequency, cut to a whole number: 50 gives 19999.
  // Frequencies below 1 and not-a-number get the longest period, 999999.
  p.period = !(frequency >= 1.0f) ? 999999u : static_cast<uint32_t>(truncated(999999.0 / frequency));
  return p;
}

plat::EffectParameters conditionParameters(plat::EffectKind kind, float offset, float negative, float deadBand,
                                           float positive, int axisOffset) {
  plat::EffectParameters p;
  p.kind = kind;
  p.axisCount = 1;
  p.axisOffset[0] = axisOffset;
  p.conditionCount = 1;
  p.condition[0] = condition(offset, negative, deadBand, positive);
  return p;
}

plat::EffectParameters twoAxisConditionParameters(plat::EffectKind kind, float coefficientValue, float deadBand) {
  plat::EffectParameters p;
  p.kind = kind;
  p.axisCount = 2;
  p.axisOffset[0] = plat::kStateAxisX;
  p.axisOffset[1] = plat::kStateAxisY;
  p.conditionCount = 2;
  // One coefficient for both sides and offset 0 make the resistance the same in both directions,
  // and both axes share it.
  p.condition[0] = p.condition[1] = condition(0.0f, coefficientValue, deadBand, coefficientValue);
  return p;
}

// ---------------------------------------------------------------- CForceJoystick

CForceJoystick::CForceJoystick() { gCurrentForce = this; }

// Leaves gCurrentForce alone, so creating the null device does not displace the real one.
CForceJoystick::CForceJoystick(NullTag) {}

// The test keeps a newer current device in place when an older one is destroyed.
CForceJoystick::~CForceJoystick() {
  if (gCurrentForce == this) gCurrentForce = nullptr;
}

CForceJoystick& CForceJoystick::nullDevice() {
  // Created on first use and never deleted, so it still works while other globals are being
  // destroyed at exit.
  static auto* device = new CForceJoystick(NullTag{});  // lives for the whole run
  return *device;
}

CForceJoystick& CForceJoystick::current() { return gCurrentForce ? *gCurrentForce : nullDevice(); }

// The null device's answers: init fails, creating gives handle 0 and modifying gives false, while
// reset and release succeed because there is nothing to undo.
bool CForceJoystick::init() { return false; }
bool CForceJoystick::reset() { return true; }
bool CForceJoystick::release() { return true; }
int CForceJoystick::createConstantForce(float, float) { return 0; }
bool CForceJoystick::modifyConstantForce(int, float, float) { return false; }
int CForceJoystick::createSpring(float, float, float, float) { return 0; }
bool CForceJoystick::modifySpring(int, float, float, float, float) { return false; }
int CForceJoystick::createSpringSwapped(float, float, float, float) { return 0; }
bool CForceJoystick::modifySpringSwapped(int, float, float, float, float) { return false; }
int CForceJoystick::createDamper(float, float) { return 0; }
bool CForceJoystick::modifyDamper(int, float, float) { return false; }
int CForceJoystick::createFriction(float, float) { return 0; }
bool CForceJoystick::modifyFriction(int, float, float) { return false; }
int CForceJoystick::createPeriodic(int, float, float, float) { return 0; }
bool CForceJoystick::modifyPeriodic(int, float, float, float) { return false; }
bool CForceJoystick::stopEffect(int) { return false; }

// ---------------------------------------------------------------- CDirectForceJoystick

CDirectForceJoystick gDirectForceJoystick;

CDirectForceJoystick::CDirectForceJoystick() = default;

CDirectForceJoystick::~CDirectForceJoystick() {
  if (device || directInput) CDirectForceJoystick::release();
}

// The release clears the device count, so every init searches again. False also when no
// force-feedback joystick is attached; the input service then stays open.
bool CDirectForceJoystick::init() {
  release();
  directInput = plat::InputSystem::create();
  if (!directInput) return false;
  return findDevices() && openFirstDevice();
}

bool CDirectForceJoystick::reset() {
  if (!directInput) return true;
  bool ok = true;
  if (device) ok = device->resetEffects();
  // Entries are cleared even if the device's reset failed, which makes every handle given out
  // invalid. nextId is not restarted, so old handles do not match the effects created next.
  for (SEffectEntry& e : effects) e = SEffectEntry();
  return ok;
}

bool CDirectForceJoystick::release() {
  // Must come before the input service goes: reset, called inside, does nothing without
  // directInput, and the device was opened by that service.
  releaseDevice();
  directInput.reset();
  deviceCount = 0;
  return true;
}

bool CDirectForceJoystick::findDevices() {
  // A list once found is kept until release; joysticks attached later are not seen before then.
  if (deviceCount > 0) return true;
  if (!directInput) return false;
  std::vector<plat::InputDeviceInfo> found;
  if (!directInput->enumerate(found, true)) return false;
  for (const plat::InputDeviceInfo& info : found) {
    if (deviceCount >= kMaxForceDevices) break;
    if (info.type == plat::kInputDeviceJoystick && info.forceFeedback) devices[deviceCount++] = info.instance;
  }
  return deviceCount > 0;
}

bool CDirectForceJoystick::openDevice(int index) {
  // findDevices has to run before the index test because it fills in deviceCount.
  if (!directInput || !findDevices() || index < 0 || index >= deviceCount) return false;
  return createDevice(devices[index]);
}

bool CDirectForceJoystick::openFirstDevice() { return openDevice(0); }

bool CDirectForceJoystick::createDevice(const plat::InputInstance& instance) {
  if (!directInput) return false;
  // Only one device is open at a time, and the old one's effects are dropped with it.
  releaseDevice();
  device = directInput->openForceDevice(instance);
  if (!device) return false;
  if (!device->acquire()) {
    releaseDevice();
    return false;
  }
  return true;
}

bool CDirectForceJoystick::releaseDevice() {
  // Effects are reset while the device is still there. The result is that of the reset alone.
  bool ok = reset();
  if (device) {
    device->unacquire();
    device.reset();
  }
  return ok;
}

// A handle is index + id * 256: 515 is index 3 with id 2. Ids start at 1, so 255 and below, with 0
// and negatives, are never valid. Comparing the id refuses the handle of an earlier effect whose
// slot has been reused.
bool CDirectForceJoystick::isValidHandle(int handle) const {
  if (handle <= 255) return false;
  int index = handle & 0xFF;
  return index < kEffectSlots && effects[index].effect != 0 && effects[index].id == (handle >> 8);
}

int CDirectForceJoystick::createEffect(const plat::EffectParameters& parameters) {
  if (!device) return 0;
  // Empty slots are taken first, then the slot of an effect that has ended. A playing effect is
  // never displaced, so with all 20 playing the result is 0.
  int index = -1;
  for (int i = 0; i < kEffectSlots && index < 0; ++i)
    if (effects[i].effect == 0) index = i;
  for (int i = 0; i < kEffectSlots && index < 0; ++i) {
    if (device->effectStatus(effects[i].effect) != 0) continue;  // playing, or unknown
    device->releaseEffect(effects[i].effect);
    effects[i] = SEffectEntry();
    index = i;
  }
  if (index < 0) return 0;

  int effect = device->createEffect(parameters);
  if (effect == 0) return 0;
  if (!device->startEffect(effect, 1)) {
    // Released here because no entry records the effect yet, so nothing else could free it.
    device->releaseEffect(effect);
    return 0;
  }
  // Raised before use, so the first id is 2; past the maximum it wraps to 1, skipping 0. The
  // largest handle, 0x7FFFFF * 256 + 19 = 2147483411, still fits an int.
  nextId = nextId + 1 > kMaxEffectId ? 1 : nextId + 1;
  SEffectEntry& e = effects[index];
  e.id = nextId;
  e.effect = effect;
  e.kind = parameters.kind;
  // Kept with the kind because modifyCondition has to rebuild the parameters from the handle
  // alone.
  e.axisOffset = parameters.axisOffset[0];
  return index + nextId * 256;
}

// what holds the flags of the parameters to change.
bool CDirectForceJoystick::modifyEffect(int handle, const plat::EffectParameters& parameters, uint32_t what) {
  if (!device || !isValidHandle(handle)) return false;
  return device->setEffectParameters(effects[handle & 0xFF].effect, parameters, what);
}

bool CDirectForceJoystick::stopEffect(int handle) {
  if (!device || !isValidHandle(handle)) return false;
  SEffectEntry& e = effects[handle & 0xFF];
  device->stopEffect(e.effect);
  device->releaseEffect(e.effect);
  // Frees the slot and makes the handle invalid, so stopping it a second time returns false.
  e = SEffectEntry();
  return true;
}

namespace {
// For effects whose direction changes along with their strength; conditions pass only the
// type-specific flag.
constexpr uint32_t kDirectionAndType = plat::kEffectParamDirection | plat::kEffectParamTypeSpecific;
}

int CDirectForceJoystick::createConstantForce(float x, float y) { return createEffect(constantForceParameters(x, y)); }

bool CDirectForceJoystick::modifyConstantForce(int handle, float x, float y) {
  return modifyEffect(handle, constantForceParameters(x, y), kDirectionAndType);
}

int CDirectForceJoystick::createCondition(float offset, float negative, float deadBand, float positive,
                                          int axisOffset) {
  return createEffect(
      conditionParameters(plat::EffectKind::spring, offset, negative, deadBand, positive, axisOffset));
}

bool CDirectForceJoystick::modifyCondition(int handle, float offset, float negative, float deadBand, float positive) {
  // Checked here as well as in modifyEffect because the entry is read first. Kind and axis come
  // from the entry, so a change cannot move the effect to another axis.
  if (!isValidHandle(handle)) return false;
  const SEffectEntry& e = effects[handle & 0xFF];
  return modifyEffect(handle, conditionParameters(e.kind, offset, negative, deadBand, positive, e.axisOffset),
                      plat::kEffectParamTypeSpecific);
}

int CDirectForceJoystick::createSpring(float offset, float negative, float deadBand, float positive) {
  return createCondition(offset, negative, deadBand, positive, plat::kStateAxisX);
}

bool CDirectForceJoystick::modifySpring(int handle, float offset, float negative, float deadBand, float positive) {
  return modifyCondition(handle, offset, negative, deadBand, positive);
}

// The same spring as createSpring with the two coefficients in the opposite order: (0, 0.2, 0,
// 0.8) here equals createSpring(0, 0.8, 0, 0.2).
int CDirectForceJoystick::createSpringSwapped(float offset, float positive, float deadBand, float negative) {
  return createCondition(offset, negative, deadBand, positive, plat::kStateAxisX);
}

bool CDirectForceJoystick::modifySpringSwapped(int handle, float offset, float positive, float deadBand,
                                               float negative) {
  return modifyCondition(handle, offset, negative, deadBand, positive);
}

// Acts on both axes, unlike the springs, which act on X only.
int CDirectForceJoystick::createDamper(float coefficientValue, float deadBand) {
  return createEffect(twoAxisConditionParameters(plat::EffectKind::damper, coefficientValue, deadBand));
}

bool CDirectForceJoystick::modifyDamper(int handle, float coefficientValue, float deadBand) {
  return modifyEffect(handle, twoAxisConditionParameters(plat::EffectKind::damper, coefficientValue, deadBand),
                      plat::kEffectParamTypeSpecific);
}

int CDirectForceJoystick::createFriction(float coefficientValue, float deadBand) {
  return createEffect(twoAxisConditionParameters(plat::EffectKind::friction, coefficientValue, deadBand));
}

bool CDirectForceJoystick::modifyFriction(int handle, float coefficientValue, float deadBand) {
  return modifyEffect(handle, twoAxisConditionParameters(plat::EffectKind::friction, coefficientValue, deadBand),
                      plat::kEffectParamTypeSpecific);
}

int CDirectForceJoystick::createPeriodic(int waveform, float x, float y, float frequency) {
  plat::EffectKind kind;
  // Checked first because periodicParameters would quietly turn an unknown waveform into a square.
  if (!periodicKind(waveform, kind)) return 0;
  return createEffect(periodicParameters(waveform, x, y, frequency));
}

bool CDirectForceJoystick::modifyPeriodic(int handle, float x, float y, float frequency) {
  if (!isValidHandle(handle)) return false;
  // The waveform 0 is only a filler; the next line puts back the kind the effect was created with.
  plat::EffectParameters p = periodicParameters(0, x, y, frequency);
  p.kind = effects[handle & 0xFF].kind;
  return modifyEffect(handle, p, kDirectionAndType);
}
