// The controller model: every game controller the program can read, as a tree
// of objects. The one manager (controller_manager.h) holds input interfaces,
// each interface holds devices, and each device holds its elements: axes,
// buttons and hats. Every hat also owns eight direction buttons.
//
// Lists are singly linked in the order of insertion. Every object answers
// version 65536 (1.0 in 16.16) and writes and reads its own block of the
// controller settings file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CInStream;
class COutStream;

namespace Joystick {

constexpr int32_t kModelVersion = 65536;

struct SDevice;
class CJoyInterface;
class CManager;

// ---------------------------------------------------------------- elements

// The base of every element.
struct SElement {
  explicit SElement(const char* elementName = nullptr);
  virtual ~SElement();
  SElement(const SElement&) = delete;
  SElement& operator=(const SElement&) = delete;

  virtual void setName(const char* newName);
  virtual const char* getName() const;
  virtual int32_t getVersion() const;
  virtual void enable();
  virtual void disable();
  virtual void activate();
  virtual void deactivate();
  virtual void reset();                // reads min until the value next changes
  virtual void hold(bool push);        // push or pop a freeze of the reported value
  virtual void setValue(int value);    // a new raw reading
  virtual void setMin(int value);
  virtual void setMax(int value);
  virtual void setCenter(int value);
  virtual void setDevice(SDevice* owner);
  virtual bool writeSettings(COutStream* file);   // "min: ", "max: ", "center: " lines
  virtual bool readSettings(CInStream* file);     // the same lines, in that order
  virtual bool writeReport(COutStream* file);     // debug text

  int reported() const { return holdCount > 0 ? held : state; }             // the value others see
  int reportedPrevious() const { return holdCount > 0 ? heldPrevious : previous; }

  SElement* next = nullptr;     // next element of the same kind in the device
  SDevice* device = nullptr;    // owning device
  std::string name;
  uint8_t active = 0;
  uint8_t enabled = 1;          // only enabled elements are bound, learned and assigned
  uint8_t waitForChange = 0;    // set by reset: the value before the reset is ignored
  int state = 0;
  int previous = 0;
  int min = 0, max = 0, center = 0;
  int holdCount = 0;
  int held = 0, heldPrevious = 0;

 protected:
  // The block's opening and closing words ("Axis", "Hat", "Button").
  virtual const char* kindName() const = 0;
  virtual bool writeValues(COutStream* file);
  virtual bool readValues(CInStream* file);
};

// A button: 0 released, 1 pressed.
struct SButton : SElement {
  explicit SButton(const char* elementName = nullptr);
  virtual bool isPOVButton() const;

 protected:
  const char* kindName() const override;
};

struct SHat;

// One of the eight direction buttons a hat owns.
struct SPOVButton : SButton {
  explicit SPOVButton(SHat* owner);
  ~SPOVButton() override;
  bool isPOVButton() const override;
  SHat* hat;  // null once the hat is gone
};

// An axis with calibration, null zone and optional reversal.
struct SAxis : SElement {
  SAxis(const char* elementName = nullptr, int role = 0);

  void setValue(int value) override;  // reversal, self-calibration, null zone
  void setMin(int value) override;    // never below minZone
  void setMax(int value) override;    // never above maxZone
  bool writeReport(COutStream* file) override;

  float nullZone = 0.05f;    // fraction of each half range that reads as centre
  int minZone = 0;
  int maxZone = 65535;
  uint8_t autoCalibrate = 0; // extend min and max to every value seen
  uint8_t swap = 0;          // reverse the axis
  int defaultRole;           // 1, 2, 4, 8, or 0 for none

 protected:
  const char* kindName() const override;
  bool writeValues(COutStream* file) override;
  bool readValues(CInStream* file) override;
};

// A hat: an angle in degrees, -1 when centred.
struct SHat : SElement {
  explicit SHat(const char* elementName = nullptr);

  void setName(const char* newName) override;  // also renames the direction buttons
  void setValue(int degrees) override;         // also sets the direction buttons
  void createPOVButtons();                     // eight buttons added to the hat's device
  void namePOVButtons();                       // "<hat> Up", "<hat> Up Right", ...

  ~SHat() override;

  uint8_t makePOVButtons = 1;
  SPOVButton* povButtons[8] = {};  // the direction buttons, up first, clockwise
  int povButtonCount = 0;

 protected:
  const char* kindName() const override;
};

// ---------------------------------------------------------------- devices

// One controller and its elements.
struct SDevice {
  explicit SDevice(const char* deviceName = nullptr);
  virtual ~SDevice();  // deletes every element
  SDevice(const SDevice&) = delete;
  SDevice& operator=(const SDevice&) = delete;

  virtual void setName(const char* newName);
  virtual int32_t getVersion() const;
  virtual const char* getName() const;  // the name the settings file stores
  virtual void enableAll();
  virtual void disableAll();
  virtual bool isAvailable() const;
  virtual bool addAxis(SAxis* axis);
  virtual bool addButton(SButton* button);
  virtual bool addHat(SHat* hat);
  virtual bool insertAxisBefore(SAxis* added, SAxis* existing);
  virtual bool insertButtonBefore(SButton* added, SButton* existing);
  virtual bool insertHatBefore(SHat* added, SHat* existing);
  virtual bool insertAxisAfter(SAxis* added, SAxis* existing);
  virtual bool insertButtonAfter(SButton* added, SButton* existing);
  virtual bool insertHatAfter(SHat* added, SHat* existing);
  virtual bool removeAxis(SAxis* axis);      // unlinks without deleting
  virtual bool removeButton(SButton* button);
  virtual bool removeHat(SHat* hat);
  virtual void removeAll();                  // deletes every element
  virtual bool open();                       // direction buttons made, every element enabled
  virtual bool close();                      // every element disabled
  virtual bool poll();
  virtual bool writeSettings(COutStream* file);  // the element blocks
  virtual bool readSettings(CInStream* file);    // up to "--- End Device"
  virtual bool writeReport(COutStream* file);

  CJoyInterface* joyInterface = nullptr;  // owning interface
  SAxis* axes = nullptr;
  SButton* buttons = nullptr;
  SHat* hats = nullptr;
  SDevice* next = nullptr;
  int axisCount = 0, buttonCount = 0, hatCount = 0;
  std::string name;  // the name shown to the player
  uint8_t enabled = 1;
};

// ---------------------------------------------------------------- interfaces

// A kind of input (DirectInput is the only one) and its devices.
class CJoyInterface {
 public:
  explicit CJoyInterface(const char* interfaceName);
  virtual ~CJoyInterface();  // deletes every device
  CJoyInterface(const CJoyInterface&) = delete;
  CJoyInterface& operator=(const CJoyInterface&) = delete;

  virtual bool init();     // opens every device
  virtual bool release();  // closes and deletes every device
  virtual bool poll();     // polls every enabled device
  virtual bool writeSettings(COutStream* file);  // device blocks, then kept blocks of absent devices
  virtual bool readSettings(CInStream* file);    // device blocks up to "--- End Interface"
  virtual bool addDevice(SDevice* device);
  virtual bool removeDevice(SDevice* device, bool destroy);  // without destroy the caller owns it
  virtual bool enumerate(bool deleteMissing);
  virtual int32_t getVersion() const;
  virtual bool writeReport(COutStream* file);
  virtual const char* getName() const;
  virtual int deviceCount() const;
  virtual int axisCount() const;
  virtual int buttonCount() const;
  virtual int hatCount() const;
  virtual bool contains(const SDevice* device) const;

  void forgetKeptBlocks();  // drops the kept blocks of absent devices

  CJoyInterface* next = nullptr;
  CManager* manager = nullptr;
  SDevice* devices = nullptr;
  std::string name;

  // A device block read from the settings file for a device that is not
  // attached, written back unchanged so that its calibration survives.
  struct SKeptBlock {
    std::string deviceName;
    std::string text;  // every line of the block after its name line
  };
  std::vector<SKeptBlock> keptBlocks;
};

// ---------------------------------------------------------------- helpers

// The element after e in its device's list of the same kind.
template <class T>
T* nextOf(const T* e) {
  return static_cast<T*>(e->next);
}

}  // namespace Joystick
