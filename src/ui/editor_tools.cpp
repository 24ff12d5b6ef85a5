#include "ui/editor_tools.h"

#include <cstdarg>
#include <string>

#include "foundation/system/text_format.h"
#include "platform/platform.h"

void CEditorTools::warningBox(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  formatTextV(text, sizeof text, format, args);
  va_end(args);
  // Until the toolkit draws its own windows the system's box stands in.
  plat::messageBox(text, "Warning", plat::kBoxOk, plat::kIconWarning);
}

void CEditorTools::setClipboardText(const char* text) { plat::setClipboardText(text ? text : ""); }

const char* CEditorTools::getClipboardText() {
  static std::string text;
  if (!plat::getClipboardText(text)) text.clear();
  return text.c_str();
}
