// Box blocks (the text codec both ways), each class's property list, and the
// legacy box record of older situation files.
#include "world/box_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "world/box.h"
#include "world/situation.h"
#include "world/box_properties.h"

namespace {

constexpr int kMaxIndent = 63;
constexpr size_t kErrorSize = 512;
constexpr int kStringLimit = 256;  // longest string a property line is read into

// The box-file state: saved on entry to a read or write and restored on return.
struct SBoxFileState {
  int mode = kBoxFileIdle;
  CInStream* input = nullptr;
  COutStream* output = nullptr;
  CBox* object = nullptr;
  int indent = 0;
  bool failed = false;
  char error[kErrorSize] = {};
};

SBoxFileState gFile;

const char* className(const CBox* object) {
  return object ? object->getClassRecord()->name : "(unknown)";
}

bool active() { return gFile.mode != kBoxFileIdle && !gFile.failed; }
bool loading() { return gFile.mode == kBoxFileLoading; }

// Records the format's message for a property that did not load or save.
void propertyFailed(const char* description, const char* type) {
  if (gFile.failed) return;
  gFile.failed = true;
  formatText(gFile.error, sizeof gFile.error,
             "Error %sing box property.\nBox name: %s\nBox type: %s\nProperty description: %s\nProperty type: %s\n",
             loading() ? "load" : "save", "(unknown)", className(gFile.object),
             description ? description : "(unknown)", type);
}

void failWith(const char* text) {
  if (gFile.failed) return;
  gFile.failed = true;
  copyText(gFile.error, sizeof gFile.error, text);
}

// After a loaded value: everything up to and including the line end (the
// comment), and the stream must still be open.
bool finishLine() {
  for (;;) {
    const int c = gFile.input->getChar();
    if (c < 0) return false;
    if (c == '\n') break;
  }
  return gFile.input->isOpen();
}

char gIndentText[kMaxIndent + 1];

const char* indentText() {
  std::memset(gIndentText, '\t', size_t(gFile.indent));
  gIndentText[gFile.indent] = 0;
  return gIndentText;
}

void changeIndent(int change) {
  int length = gFile.indent + change;
  if (length < 0) length = 0;
  if (length > kMaxIndent) length = kMaxIndent;
  gFile.indent = length;
}

// Writes "<indent><value>    // <description>".
void saveLine(const char* value, const char* description, const char* type) {
  const int32_t written = description
                              ? streamPrintf(gFile.output, "%s%s    // %s\n", indentText(), value, description)
                              : streamPrintf(gFile.output, "%s%s\n", indentText(), value);
  if (written < 0) propertyFailed(description, type);
}


// Reads a quoted string into out (size bytes); false when malformed or too long.
bool loadQuoted(char* out, size_t size) {
  int c;
  do c = gFile.input->getChar();
  while (c >= 0 && std::isspace(c));
  if (c != '"') return false;
  size_t length = 0;
  for (;;) {
    c = gFile.input->getChar();
    if (c < 0) return false;
    if (c == '"') break;
    if (length + 1 >= size) return false;
    out[length++] = static_cast<char>(c);
  }
  out[length] = 0;
  return true;
}

constexpr const char* kIntegerType = "Integer value";
constexpr const char* kFloatType = "Floating point value";
constexpr const char* kVectorType = "3D vector";
constexpr const char* kAnglesType = "Euler PBH orientation";
constexpr const char* kStringType = "String";

}  // namespace

int boxFileMode() { return gFile.mode; }

// ---------------------------------------------------------------- property codecs

void boxPropertyInt(int32_t* value, const char* description) {
  if (!active()) return;
  if (loading()) {
    int v = 0;
    if (streamScanf(gFile.input, "%d", &v) != 1 || !finishLine()) return propertyFailed(description, kIntegerType);
    *value = v;
    return;
  }
  char text[32];
  formatText(text, sizeof text, "%d", *value);
  saveLine(text, description, kIntegerType);
}

void boxPropertyByte(uint8_t* value, const char* description) {
  int32_t v = *value;
  boxPropertyInt(&v, description);
  if (active() && loading()) *value = static_cast<uint8_t>(v);
}

namespace {

// A float property; with finiteOnly a value that is infinite or not a number
// is refused like one that does not convert.
void floatProperty(float* value, const char* description, bool finiteOnly) {
  if (!active()) return;
  if (loading()) {
    float v = 0.0f;
    if (streamScanf(gFile.input, "%f", &v) != 1 || (finiteOnly && !std::isfinite(v)) || !finishLine())
      return propertyFailed(description, kFloatType);
    *value = v;
    return;
  }
  char text[64];
  formatText(text, sizeof text, "%g", double(*value));
  saveLine(text, description, kFloatType);
}

}  // namespace

void boxPropertyFloat(float* value, const char* description) { floatProperty(value, description, true); }

namespace {

// A vector property; with angles the file order is pitch, bank, heading.
void vectorProperty(CVector* value, const char* description, bool angles) {
  if (!active()) return;
  const char* type = angles ? kAnglesType : kVectorType;
  if (loading()) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    if (streamScanf(gFile.input, "%f,%f,%f", &a, &b, &c) != 3) return propertyFailed(description, type);
    const CVector v = angles ? CVector(a, c, b) : CVector(a, b, c);
    if (!isFinite(v) || !finishLine()) return propertyFailed(description, type);
    *value = v;
    return;
  }
  const CVector& v = *value;
  char text[128];
  if (angles) formatText(text, sizeof text, "%g,%g,%g", double(v.x), double(v.z), double(v.y));
  else formatText(text, sizeof text, "%g,%g,%g", double(v.x), double(v.y), double(v.z));
  saveLine(text, description, type);
}

}  // namespace

void boxPropertyVector(CVector* value, const char* description) { vectorProperty(value, description, false); }
void boxPropertyAngles(CVector* angles, const char* description) { vectorProperty(angles, description, true); }

void boxPropertyString(char* value, size_t size, const char* description) {
  if (!active()) return;
  if (loading()) {
    char text[kStringLimit];
    if (!loadQuoted(text, sizeof text) || std::strlen(text) >= size || !finishLine())
      return propertyFailed(description, kStringType);
    copyText(value, size, text);
    return;
  }
  char text[kStringLimit + 2];
  formatText(text, sizeof text, "\"%s\"", value);
  saveLine(text, description, kStringType);
}

void boxPropertyLocalizedString(char* value, size_t size, const char* description) {
  char text[kStringLimit];
  formatText(text, sizeof text, "%s !LOCALIZE!", description ? description : "");
  boxPropertyString(value, size, text);
}

void boxPropertyStaticName(CBox* object, const char* description) {
  if (!active()) return;
  if (!loading()) {
    if (!object->props) return propertyFailed(description, kStringType);
    boxPropertyString(object->props->staticName, sizeof object->props->staticName, description);
    return;
  }
  char name[kStringLimit];
  if (!loadQuoted(name, sizeof name) || !finishLine()) return propertyFailed(description, kStringType);
  const int length = static_cast<int>(std::strlen(name));
  if (length > kStaticNameSize - 1) {
    char text[kErrorSize];
    formatText(text, sizeof text, "Object %d filename longer than %d characters: ", object->objectIndex + 1,
               kStaticNameSize - 1);
    return failWith(text);
  }
  if (length && !isPlainFileName(name)) {
    char text[kErrorSize];
    formatText(text, sizeof text, "Object %d model name is not a plain file name: %s", object->objectIndex + 1, name);
    return failWith(text);
  }
  // The vehicle keeps its set of its own; the other classes take one from the tables.
  char full[kErrorSize];
  if (!isVehicleObject(object) && !gBoxProperties.hasRoomFor(length ? name : nullptr, full, sizeof full))
    return failWith(full);
  object->setName(length ? name : nullptr);
  object->props->ownedByObject = 0;
}

void boxPropertyFileName(char* value, size_t size, const char* description) {
  boxPropertyString(value, size, description);
  if (!active() || !loading() || !value[0] || isPlainFileName(value)) return;
  char text[kErrorSize];
  formatText(text, sizeof text, "Property %s is not a plain file name: %s", description ? description : "(unknown)",
             value);
  value[0] = 0;
  failWith(text);
}

void boxPropertyParent(CBox* object, const char* description) {
  if (!active()) return;
  CLinkableBox* linkable = boxCast<CLinkableBox>(object);
  int32_t number = linkable && linkable->parent ? linkable->parent->objectIndex + 1 : 0;
  boxPropertyInt(&number, description);
  if (!active() || !loading() || !linkable) return;
  // Only an object of the box list can be a parent: 1 .. boxCount.
  const bool inList = number >= 1 && number <= gSituation.boxCount;
  linkable->parent = inList ? boxCast<CLinkableBox>(gSituation.boxes[number - 1]) : nullptr;
}

void boxLoadedSound(CBox* object) {
  if (active() && loading()) object->startContinuousSound();
}

// ---------------------------------------------------------------- each class's properties

namespace {

// Whether the class's version being read holds a property added in version v.
bool since(const CBox* object, int v) { return object->versionBeingRead() >= v; }

void boxProperties(CBox* b) {
  boxPropertyStaticName(b, "staticName");
  propsStruct* p = b->props;
  if (!active() || !p) return;
  boxPropertyVector(&p->size, "size");
  boxPropertyVector(&b->wPos, "wPos");
  boxPropertyAngles(&b->wOrient, "wOrient");
  boxPropertyFloat(&b->mass, "mass");
  boxPropertyByte(&b->priority, "priority");
  boxPropertyFileName(p->soundEffectWavName, sizeof p->soundEffectWavName, "soundEffectWavName");
  boxPropertyFileName(p->continuousWavName, sizeof p->continuousWavName, "continuousWavName");
}

void linkableProperties(CLinkableBox* b) {
  boxProperties(b);
  boxPropertyParent(b, "parent");
}

template <class T>
void nameProperty(T* b, int since2) {
  if (since(b, since2)) boxPropertyString(b->name, sizeof b->name, "name");
}

// A named linkable class: the name from version 2, the linkable properties.
template <class T>
void namedProperties(T* b) {
  nameProperty(b, 2);
  linkableProperties(b);
}

// ... and for the animated ones the time per frame.
template <class T>
void animatedProperties(T* b) {
  namedProperties(b);
  // Any value: an infinite time holds the animation at its first frame,
  // and the model draws a time that is not a number as the first frame.
  floatProperty(&b->timePerFrame, "timePerFrame", false);
}

// ... and for the shaded ones the shadow flag.
template <class T>
void shadedProperties(T* b) {
  animatedProperties(b);
  boxPropertyByte(&b->castShadowOnMe, "castShadowOnMe");
}

}  // namespace

void CBox::serializeProperties() { boxProperties(this); }

void CLinkableBox::serializeProperties() { linkableProperties(this); }

void CCollide::serializeProperties() {
  shadedProperties(this);
  if (since(this, 3)) boxPropertyInt(&collisionType, "collisionType");
  boxLoadedSound(this);
}

void CTrain::serializeProperties() {
  animatedProperties(this);
  boxPropertyVector(&trainVelocity, "trainVelocity");
  boxLoadedSound(this);
}

void CTree::serializeProperties() {
  nameProperty(this, 3);
  boxProperties(this);
  if (since(this, 2)) boxPropertyByte(&alphaBitCount, "alphaBitCount");
  boxLoadedSound(this);
}

// A trigger box has had its name from its first version: it is read at any
// version the type list gives.
void CTriggerBox::serializeProperties() {
  boxPropertyString(name, sizeof name, "name");
  linkableProperties(this);
  boxLoadedSound(this);
}

void CGroundBox::serializeProperties() {
  boxProperties(this);
  boxLoadedSound(this);
}

#define DC_BOX_PROPERTIES(Class, list) \
  void Class::serializeProperties() {  \
    list(this);                        \
    boxLoadedSound(this);              \
  }

DC_BOX_PROPERTIES(CNonCollide, shadedProperties)
DC_BOX_PROPERTIES(CNonCollideFacing, shadedProperties)
DC_BOX_PROPERTIES(CFlyingObject, animatedProperties)
DC_BOX_PROPERTIES(CTreasure, animatedProperties)
DC_BOX_PROPERTIES(CCollisionBox, namedProperties)
DC_BOX_PROPERTIES(CCheckpoint, namedProperties)

#undef DC_BOX_PROPERTIES

// ---------------------------------------------------------------- blocks

namespace {

// One read or write of a block: the state of an enclosing one is kept and
// put back at the end, with the outcome copied out.
class CBoxFileSession {
 public:
  CBoxFileSession(CBox* object, CInStream* input, COutStream* output) : mSaved(gFile) {
    gFile = SBoxFileState();
    gFile.indent = mSaved.indent;
    gFile.input = input;
    gFile.output = output;
    gFile.object = object;
  }
  ~CBoxFileSession() { gFile = mSaved; }
  bool finish(char* error, size_t errorSize) const {
    if (gFile.failed) copyText(error, errorSize, gFile.error);
    return !gFile.failed;
  }

 private:
  const SBoxFileState mSaved;
};

}  // namespace

bool tryReadBoxFile(CBox* object, CInStream* stream, char* error, size_t errorSize) {
  const CBoxFileSession session(object, stream, nullptr);
  const char* name = className(object);

  char text[kErrorSize];
  int number = 0;
  char word[64] = "";
  if (streamScanf(stream, " { %d %63s\n", &number, word) != 2 || !sameBoxName(word, name)) {
    formatText(text, sizeof text, "Start of box file tag mismatch for class %s", name);
    failWith(text);
  }
  if (!gFile.failed) {
    gFile.mode = kBoxFileLoading;
    object->serializeProperties();
  }
  if (!gFile.failed) {
    word[0] = 0;
    if (streamScanf(stream, " } %63s\n", word) != 1 || !sameBoxName(word, name)) {
      formatText(text, sizeof text, "End of box file tag mismatch for class %s name", name);
      failWith(text);
    } else if (!stream->isOpen()) {
      formatText(text, sizeof text, "IO Error after reading %s", name);
      failWith(text);
    }
  }
  return session.finish(error, errorSize);
}

void readBoxFile(CBox* object, CInStream* stream) {
  char error[kErrorSize];
  if (!tryReadBoxFile(object, stream, error, sizeof error)) FATAL_ERROR_IN(kBoxErrorFile, "%s", error);
}

bool tryWriteBoxFile(CBox* object, COutStream* stream, char* error, size_t errorSize) {
  const CBoxFileSession session(object, nullptr, stream);
  gFile.mode = kBoxFileSaving;
  const char* name = className(object);

  setCurrentBoxVersions();
  if (streamPrintf(stream, "%s{ %d %s\n", indentText(), object->objectIndex + 1, name) < 0)
    propertyFailed(nullptr, kIntegerType);
  changeIndent(1);
  object->serializeProperties();
  changeIndent(-1);
  if (!gFile.failed && streamPrintf(stream, "%s} %s\n", indentText(), name) < 0)
    propertyFailed(nullptr, kStringType);
  return session.finish(error, errorSize);
}

void writeBoxFile(CBox* object, COutStream* stream) {
  char error[kErrorSize];
  if (!tryWriteBoxFile(object, stream, error, sizeof error)) FATAL_ERROR_IN(kBoxErrorFile, "%s", error);
}

// ---------------------------------------------------------------- legacy records

namespace {

// Reads a legacy record line by line: a value line always follows a label.
class CLegacyRecord {
 public:
  CLegacyRecord(CInStream* stream, int number) : mStream(stream), mNumber(number) {}

  bool failed() const { return mFailed; }
  const char* error() const { return mError; }
  const char* line() const { return mLine; }

  bool skip(int lines) {
    if (mFailed) return false;
    if (streamSkipLines(mStream, lines) != lines) return corrupt();
    return true;
  }
  bool read() {
    if (mFailed) return false;
    if (streamReadLine(mStream, mLine, sizeof mLine) < 0) return corrupt();
    return true;
  }
  // Skips the label, then reads a value line that must convert completely.
  bool anyVector(CVector& out) {
    float a, b, c;
    if (!skip(1) || !read() || std::sscanf(mLine, "%f,%f,%f", &a, &b, &c) != 3) return corrupt();
    out = CVector(a, b, c);
    return true;
  }
  // ... and whose values are finite (a place, angles).
  bool vector(CVector& out) { return anyVector(out) && (isFinite(out) || corrupt()); }
  bool number(float& out) {
    if (!skip(1) || !read() || std::sscanf(mLine, "%f", &out) != 1 || !std::isfinite(out)) return corrupt();
    return true;
  }
  // True (with the label skipped) when the next label starts with c.
  bool optional(char c) {
    if (mFailed || mStream->peekChar() != c) return false;
    return skip(1);
  }
  // An optional part of one value line: true with the line read.
  bool optionalValue(char c) { return optional(c) && read(); }
  bool corrupt() {
    if (!mFailed) formatText(mError, sizeof mError, "Box %d corrupt", mNumber);
    mFailed = true;
    return false;
  }
  bool fail(const char* format, const char* value) {
    if (!mFailed) formatText(mError, sizeof mError, format, value);
    mFailed = true;
    return false;
  }

 private:
  CInStream* mStream;
  int mNumber;
  bool mFailed = false;
  char mLine[kStringLimit] = {};
  char mError[kErrorSize] = {};
};

constexpr int kLegacyTrainType = 10;

// The class of a record type, "" for a dropped record, null for an invalid type.
const char* legacyClass(int type, bool hasModel) {
  switch (type) {
    case 0: return hasModel ? "CCollide" : "CCollisionBox";
    case 1: case 2: case 3: case 4: return "CCollide";
    case 5: case 11: return "";
    case 6: return "CCheckpoint";
    case 7: return "CNonCollide";
    case 8: case 9: return "CNonCollideFacing";
    case kLegacyTrainType: return "CTrain";
    case 12: return "CTree";
    case 13: return "CFlyingObject";
    case 14: return "CTreasure";
    default: return nullptr;
  }
}

// A sound line: "NULL.WAV" is none; a longer name than the field is refused.
bool soundName(CLegacyRecord& record, char* out, const char* tooLong) {
  if (!record.read()) return false;
  if (sameBoxName(record.line(), "NULL.WAV")) {
    out[0] = 0;
    return true;
  }
  if (std::strlen(record.line()) > size_t(kWavNameSize - 1)) return record.fail(tooLong, record.line());
  if (!isPlainFileName(record.line())) return record.fail("Sound name %s is not a plain file name", record.line());
  copyText(out, kWavNameSize, record.line());
  return true;
}

}  // namespace

int tryReadLegacyBoxRecord(CInStream* stream, int objectIndex, int situationVersion, CBox** created,
                           int* parentNumber, char* error, size_t errorSize) {
  *created = nullptr;
  *parentNumber = 0;
  CLegacyRecord record(stream, objectIndex + 1);
  // The values of the record, gathered in a temporary object of its own.
  CCollisionBox temp(1);
  temp.objectIndex = static_cast<int16_t>(objectIndex);
  propsStruct& props = *temp.props;

  CVector velocity, unused;
  record.skip(1);
  record.vector(temp.wPos);
  CVector angles;
  if (record.vector(angles)) temp.wOrient = CVector(angles.x, angles.z, angles.y);
  bool hasModel = false;
  if (record.read()) {
    if (sameBoxName(record.line(), "model")) {
      hasModel = true;
      if (record.read()) {
        if (std::strlen(record.line()) > size_t(kStaticNameSize - 1)) {
          char text[kErrorSize];
          formatText(text, sizeof text, "Object %d filename longer than %d characters: ", objectIndex + 1,
                     kStaticNameSize - 1);
          record.fail("%s", text);
        } else if (record.line()[0] && !isPlainFileName(record.line())) {
          record.fail("Model name %s is not a plain file name", record.line());
        } else {
          copyText(props.staticName, sizeof props.staticName, record.line());
        }
      }
    } else {
      float z, x, y;
      if (!record.read() || std::sscanf(record.line(), "%f,%f,%f", &z, &x, &y) != 3) record.corrupt();
      else props.size = CVector(x, y, z);
      if (!record.failed() && !isFinite(props.size)) record.corrupt();
    }
  }
  record.number(temp.mass);
  // The velocity moves only a train, and the second vector is not used: any
  // number is taken here; a train's velocity is checked once the type is known.
  record.anyVector(velocity);
  record.anyVector(unused);

  int type = 0, unusedNumber = 0;
  if (record.optionalValue('!')) std::sscanf(record.line(), "%d,%d", &type, &unusedNumber);
  int priority = 0;
  if (record.optionalValue('p') && std::sscanf(record.line(), "%d", &priority) == 1)
    temp.priority = static_cast<uint8_t>(priority);
  if (record.optional('@')) {
    if (soundName(record, props.soundEffectWavName, "Sound effect wav name %s is too long!"))
      if (soundName(record, props.continuousWavName, "Continuous wav name %s is too long!"))
        if (situationVersion < 6) record.read();
  }
  if (record.optionalValue('#')) std::sscanf(record.line(), "%d", parentNumber);
  // A time of 0 or less means the default; any other is taken as given (an
  // endless one holds the first frame).
  float timePerFrame = kDefaultTimePerFrame;
  if (record.optionalValue('$')) {
    float value = 0.0f;
    if (std::sscanf(record.line(), "%f", &value) == 1 && !(value <= 0.0f)) timePerFrame = value;
  }
  int castShadow = 0;
  if (record.optionalValue('%')) std::sscanf(record.line(), "%d", &castShadow);

  // A train moves by its velocity every frame: an endless one would carry it
  // out of every number.
  if (type == kLegacyTrainType && !isFinite(velocity)) record.corrupt();
  if (record.failed()) {
    copyText(error, errorSize, record.error());
    return kLegacyRecordFailed;
  }
  const char* name = legacyClass(type, hasModel);
  if (!name) {
    copyText(error, errorSize, "Invalid box type");
    return kLegacyRecordFailed;
  }
  if (!name[0]) return kLegacyRecordDropped;
  if (!gBoxProperties.hasRoomFor(hasModel ? props.staticName : nullptr, error, errorSize)) return kLegacyRecordFailed;

  CBox* object = createBox(name, 0);
  const CVector* soundVelocity = nullptr;
  if (CCollide* c = boxCast<CCollide>(object)) {
    c->timePerFrame = timePerFrame;
    c->castShadowOnMe = static_cast<uint8_t>(castShadow);
  } else if (CNonCollide* n = boxCast<CNonCollide>(object)) {
    n->timePerFrame = timePerFrame;
    n->castShadowOnMe = static_cast<uint8_t>(castShadow);
  } else if (CNonCollideFacing* f = boxCast<CNonCollideFacing>(object)) {
    f->timePerFrame = timePerFrame;
    f->castShadowOnMe = static_cast<uint8_t>(castShadow);
  } else if (CTrain* t = boxCast<CTrain>(object)) {
    t->trainVelocity = velocity;
    t->timePerFrame = timePerFrame;
    soundVelocity = &t->trainVelocity;
  } else if (CFlyingObject* fly = boxCast<CFlyingObject>(object)) {
    fly->timePerFrame = timePerFrame;
  } else if (CTreasure* treasure = boxCast<CTreasure>(object)) {
    treasure->timePerFrame = timePerFrame;
  }
  object->setName(hasModel ? props.staticName : nullptr);
  object->CBox::operator=(temp);
  // The copy took the temporary set's scrape list; the object's set keeps its own.
  object->props->scrapePoints = object->props->scrape;
  object->startContinuousSound(soundVelocity);
  *created = object;
  return kLegacyRecordCreated;
}

CBox* readLegacyBoxRecord(CInStream* stream, int objectIndex, int situationVersion, int* parentNumber) {
  char error[kErrorSize];
  CBox* object = nullptr;
  if (tryReadLegacyBoxRecord(stream, objectIndex, situationVersion, &object, parentNumber, error, sizeof error) ==
      kLegacyRecordFailed)
    FATAL_ERROR_IN(kBoxErrorFile, "%s", error);
  return object;
}
