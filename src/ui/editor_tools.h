// The modal dialog kit any module may open.
#pragma once

class CEditorTools {
 public:
  // A modal box titled "Warning" with the formatted text; returns when dismissed.
  static void warningBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // A modal box titled "Error" with the formatted text; returns when dismissed.
  static void errorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // The system clipboard's text: placed / read (empty when it holds none).
  static void setClipboardText(const char* text);
  static const char* getClipboardText();
};
