#include "ui/editor_tools.h"

#include <cstdarg>
#include <string>

#include "foundation/system/text_format.h"
#include "platform/platform.h"

namespace {

// Until the toolkit draws its own windows the system's box stands in; with no
// display it prints the text and takes the default answer.
void showBox(const char* title, int icon, const char* format, va_list args) {
  char text[1024];
  formatTextV(text, sizeof text, format, args);
  plat::messageBox(text, title, plat::kBoxOk, icon);
}

}  // namespace

void CEditorTools::warningBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  showBox("Warning", plat::kIconWarning, format, args);
  va_end(args);
}

void CEditorTools::errorBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  showBox("Error", plat::kIconError, format, args);
  va_end(args);
}

void CEditorTools::setClipboardText(const char* text) { plat::setClipboardText(text ? text : ""); }

const char* CEditorTools::getClipboardText() {
  static std::string text;
  if (!plat::getClipboardText(text)) text.clear();
  return text.c_str();
}
