// Queued text and the system font. A queued font collects texts with their
// position and colour and draws them together in flush, so that a renderer
// driver's frame is locked once for all of them. The system font (CWinFont)
// draws each text with one of the system's outline faces into an off-screen
// bitmap at the screen's depth, on a magenta key, and copies the text's
// pixels, in one colour, into the drawing target. A bitmap font hands its
// texts to one when the message table is for a double-byte language. Main
// thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {
struct SystemFont;
}

constexpr int kQueuedTextCount = 100;  // texts a queue holds; more are dropped
constexpr int kQueuedTextSize = 256;   // bytes of a queued text (longer ones are cut)

class CQueuedFont {
 public:
  CQueuedFont();
  virtual ~CQueuedFont();
  CQueuedFont(const CQueuedFont&) = delete;
  CQueuedFont& operator=(const CQueuedFont&) = delete;

  // Draws one text now at screen (x, y) in a screen pixel value.
  virtual int drawText(const char* text, int x, int y, uint32_t colour, int flag) = 0;
  virtual int getTextWidth(const char* text) = 0;
  virtual int getTextHeight(const char* text) = 0;
  virtual int getCharWidth(int code);  // 0

  // Queues a text at (x, y) in units of the resolution factor; colour is a
  // palette index, or negative for the bitmap fonts' true colour. 0.
  int queueText(const char* text, int x, int y, int colour, int flag);
  // Draws the queued texts in queue order and empties the queue. Under a
  // renderer driver that lends no frame they are drawn into a layer of
  // their own and shown over the driver's frame.
  void flush();

  int32_t count;
  int32_t x[kQueuedTextCount];
  int32_t y[kQueuedTextCount];
  char text[kQueuedTextCount][kQueuedTextSize];
  uint32_t colour[kQueuedTextCount];
  int32_t flag[kQueuedTextCount];

 private:
  // Draws the queue into the text layer and shows it through the driver;
  // false, with nothing drawn, when the layer cannot be mapped.
  bool flushThroughLayer();
};

class CWinFont : public CQueuedFont {
 public:
  // A face by name (in the message table's code page) at a character height,
  // with rows added above and below each text.
  CWinFont(const char* face, int height, int marginTop, int marginBottom);
  ~CWinFont() override;

  int drawText(const char* text, int x, int y, uint32_t colour, int flag) override;
  int getTextWidth(const char* text) override;
  int getTextHeight(const char* text) override;

  // True when a face could be opened.
  bool isOpen() const { return font != nullptr; }
  // The colour key of the off-screen bitmap at a depth.
  static uint32_t keyColor(int bitsPerPixel);

  plat::SystemFont* font;
  char buffer[kQueuedTextSize];
  int32_t textWidth, textHeight;
  int32_t dibWidth, dibHeight, dibBitsPerPixel;
  int32_t marginTop, marginBottom;

 private:
  // Makes sure the off-screen bitmap is at least width x height at the
  // screen's depth (<= 0: the screen width, 100 rows); false when it cannot be.
  bool makeBitmap(int width, int height);
  int measureWidth(const char* text);
  int measureHeight(const char* text);

  std::vector<uint8_t> mBits;
  int32_t mStride = 0;
};
