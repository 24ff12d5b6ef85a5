// Force-feedback devices. The truck force effects talk only to the current
// force device: the null device, whose every effect operation does nothing,
// or the real device, which plays effects on the first force-feedback
// joystick. The real device keeps up to 20 running effects and hands out
// handles for them: the entry index in the low 8 bits and the entry's id
// above them; 0 is no effect.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/input.h"

class CForceJoystick {
 public:
  CForceJoystick();           // a device other than the null one becomes current
  virtual ~CForceJoystick();  // the current device gone, the null one is current
  CForceJoystick(const CForceJoystick&) = delete;
  CForceJoystick& operator=(const CForceJoystick&) = delete;

  virtual bool init();
  virtual bool reset();    // stops and forgets every effect
  virtual bool release();
  virtual int createConstantForce(float x, float y);
  virtual bool modifyConstantForce(int handle, float x, float y);
  virtual int createSpring(float offset, float negative, float deadBand, float positive);
  virtual bool modifySpring(int handle, float offset, float negative, float deadBand, float positive);
  virtual int createSpringSwapped(float offset, float positive, float deadBand, float negative);
  virtual bool modifySpringSwapped(int handle, float offset, float positive, float deadBand, float negative);
  virtual int createDamper(float coefficient, float deadBand);
  virtual bool modifyDamper(int handle, float coefficient, float deadBand);
  virtual int createFriction(float coefficient, float deadBand);
  virtual bool modifyFriction(int handle, float coefficient, float deadBand);
  // Waveform 0 square, 1 sine, 2 triangle, 3 sawtooth up, 4 sawtooth down.
  virtual int createPeriodic(int waveform, float x, float y, float frequency);
  virtual bool modifyPeriodic(int handle, float x, float y, float frequency);
  virtual bool stopEffect(int handle);

  static CForceJoystick& current();  // the current force device
  static CForceJoystick& nullDevice();

 protected:
  struct NullTag {};
  explicit CForceJoystick(NullTag);
};

// Effects on the first force-feedback joystick found.
class CDirectForceJoystick : public CForceJoystick {
 public:
  static constexpr int kEffectSlots = 20;
  static constexpr int kMaxForceDevices = 4;
  static constexpr int kMaxEffectId = 0x7FFFFF;  // handles stay positive 32-bit numbers

  CDirectForceJoystick();
  ~CDirectForceJoystick() override;

  bool init() override;
  bool reset() override;
  bool release() override;
  int createConstantForce(float x, float y) override;
  bool modifyConstantForce(int handle, float x, float y) override;
  int createSpring(float offset, float negative, float deadBand, float positive) override;
  bool modifySpring(int handle, float offset, float negative, float deadBand, float positive) override;
  int createSpringSwapped(float offset, float positive, float deadBand, float negative) override;
  bool modifySpringSwapped(int handle, float offset, float positive, float deadBand, float negative) override;
  int createDamper(float coefficient, float deadBand) override;
  bool modifyDamper(int handle, float coefficient, float deadBand) override;
  int createFriction(float coefficient, float deadBand) override;
  bool modifyFriction(int handle, float coefficient, float deadBand) override;
  int createPeriodic(int waveform, float x, float y, float frequency) override;
  bool modifyPeriodic(int handle, float x, float y, float frequency) override;
  bool stopEffect(int handle) override;

  virtual int createCondition(float offset, float negative, float deadBand, float positive, int axisOffset);
  virtual bool modifyCondition(int handle, float offset, float negative, float deadBand, float positive);
  virtual bool findDevices();
  virtual bool openDevice(int index);
  virtual bool createDevice(const plat::InputInstance& instance);
  virtual bool openFirstDevice();
  virtual bool releaseDevice();

  bool isValidHandle(int handle) const;

  struct SEffectEntry {
    int id = 0;
    int effect = 0;  // the device's effect, 0 when empty
    plat::EffectKind kind = plat::EffectKind::constantForce;
    int axisOffset = 0;  // of a one-axis condition
  };

  std::unique_ptr<plat::InputSystem> directInput;
  std::unique_ptr<plat::ForceDevice> device;
  SEffectEntry effects[kEffectSlots];
  int nextId = 1;
  int deviceCount = 0;
  plat::InputInstance devices[kMaxForceDevices];

 private:
  int createEffect(const plat::EffectParameters& parameters);
  bool modifyEffect(int handle, const plat::EffectParameters& parameters, uint32_t what);
};

// Effect parameters of the real device, from the game's values.
plat::EffectParameters constantForceParameters(float x, float y);
plat::EffectParameters periodicParameters(int waveform, float x, float y, float frequency);
plat::EffectParameters conditionParameters(plat::EffectKind kind, float offset, float negative, float deadBand,
                                           float positive, int axisOffset);
plat::EffectParameters twoAxisConditionParameters(plat::EffectKind kind, float coefficient, float deadBand);

extern CDirectForceJoystick gDirectForceJoystick;  // the real device, current from start-up
