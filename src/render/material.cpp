/*
 * Fills materials from text or from a binary block and compares them. Text goes through read,
 * which reports failure to its caller, or through load, which makes the same failure fatal;
 * readBlock takes its fields in a fixed order. Both routes set the main texture's handle to 0,
 * leaving the texture identified by its name.
 */
#include "render/material.h"

#include <cstring>

#include "foundation/io/byte_order.h"

#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/source_modules.h"

// The text form never sets glossMode, so these defaults stand for whatever read does not fill.
SMaterial::SMaterial()
    : diffuse(1.0f),
      specular(1.0f),
      power(32.0f),
      transparent(0),
      shiny(0),
      glossMode(0),
      texture{kTextureRefKind, 0, ""},
      secondTexture{kTextureRefKind, 0, ""},
      reserved(0) {}

namespace {

void skipBlanks(CInStream* stream) {
  // Peeks before taking, so the first character that is not blank stays in the stream.
  for (;;) {
    const int c = stream->peekChar();
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
    stream->getChar();
  }
}

}  // namespace

bool SMaterial::read(CInStream* stream, SModelError& error) {
  int version = 0;
  skipBlanks(stream);
  if (stream->peekChar() == 'v') {
    // The version line is optional and its absence means version 0, which is why a written v0 is
    // refused.
    if (streamScanf(stream, "v%d", &version) != 1 || version <= 0) return error.fail("SMaterial::load - corrupt");
    if (version > kMaterialVersion)
      return error.fail("SMaterial::load - version %d, I can only handle up to version %d", version, kMaterialVersion);
  }
  // The values go straight into the fields, so a read that fails later leaves them changed.
  if (streamScanf(stream, "%f,%f,%f,%d,%d,", &diffuse, &specular, &power, &transparent, &shiny) != 5)
    return error.fail("SMaterial::load - corrupt");
  char line[kTextureNameSize + 1] = {};
  if (streamReadLine(stream, line, sizeof line) < 0) return error.fail("SMaterial::load - corrupt");
  const char* name = line;
  while (*name == ' ' || *name == '\t') ++name;
  if (!*name) return error.fail("SMaterial::load - corrupt");
  copyText(texture.name, sizeof texture.name, name);
  // Version 1 adds a second line with a name in double quotes; text after the closing quote is
  // ignored.
  if (version == 1) {
    char second[kTextureNameSize + 1] = {};
    if (streamReadLine(stream, second, sizeof second) < 0 || second[0] != '"') return error.fail("SMaterial::load - corrupt");
    char* close = std::strchr(second + 1, '"');
    if (!close) return error.fail("SMaterial::load - corrupt");
    *close = 0;
    copyText(secondTexture.name, sizeof secondTexture.name, second + 1);
  }
  texture.handle = 0;
  return true;
}

void SMaterial::load(CInStream* stream) {
  SModelError error;
  if (!read(stream, error)) FATAL_ERROR_IN(error.module, "%s", error.text);
}

namespace {

void readTextureRef(CByteReader& in, STextureRef& ref) {
  ref.kind = in.s32();
  ref.handle = in.s32();
  in.bytes(ref.name, sizeof ref.name);
  // The name arrives as raw bytes, so its last byte is forced to zero to end the string.
  ref.name[sizeof ref.name - 1] = 0;
}

}  // namespace

bool SMaterial::readBlock(CByteReader& in) {
  diffuse = in.f32();
  specular = in.f32();
  power = in.f32();
  transparent = in.s32();
  shiny = in.s32();
  glossMode = in.s32();
  readTextureRef(in, texture);
  readTextureRef(in, secondTexture);
  reserved = in.s32();
  texture.handle = 0;
  // Failure is reported once, after every field has been written, so a false result leaves
  // unusable values behind.
  return in.ok();
}

bool sameMaterial(const SMaterial& a, const SMaterial& b) {
  // Numbers must match exactly, while names match regardless of case. Handles take no part, so two
  // materials naming the same texture are equal whatever their handles hold.
  return a.diffuse == b.diffuse && a.specular == b.specular && a.power == b.power && a.transparent == b.transparent &&
         a.shiny == b.shiny && sameTextNoCase(a.texture.name, b.texture.name) &&
         sameTextNoCase(a.secondTexture.name, b.secondTexture.name);
}
