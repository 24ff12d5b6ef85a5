/*
 * Splits INI text into blocks at lines that begin with "[", then serves reads and edits as string
 * views, so untouched lines are never copied until the text is written out. A block's lines are
 * split and its keys indexed at first use, and removed lines are only flagged. Replaced or new
 * lines live in a separate store, while the taken text stays unmodified because views and offsets
 * point into it. Writing joins the blocks in order, or returns the taken text when nothing
 * changed.
 */
#include "foundation/config/ini_document.h"

#include <cstring>

namespace {

// The line from pos with its line end (LF); the last one may have none.
std::string_view rawLineAt(std::string_view text, size_t pos) {
  // For "a=1\nb=2", position 0 gives the four bytes "a=1\n" and position 4 gives "b=2". With a
  // position inside the text the result is never empty, which keeps the scanning loops moving
  // forward.
  const size_t lf = text.find('\n', pos);
  return text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf + 1 - pos);
}

// A line without its line end: LF, or CR LF.
std::string_view lineContent(std::string_view raw) {
  if (!raw.empty() && raw.back() == '\n') raw.remove_suffix(1);
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  return raw;
}

// The key of a value line: its text before the first "="; false without one.
bool lineKey(std::string_view raw, std::string_view& key) {
  // Spaces are not trimmed, so "a =1" has the key "a " and does not match "a".
  const std::string_view content = lineContent(raw);
  const size_t eq = content.find('=');
  if (eq == std::string_view::npos) return false;
  key = content.substr(0, eq);
  return true;
}

bool endsLine(std::string_view raw) { return !raw.empty() && raw.back() == '\n'; }

}  // namespace

// A deque leaves its existing elements in place when it grows at the end, so views handed out
// earlier stay valid, even for short strings stored inside the string object.
std::string_view CIniDocument::keep(std::string text) {
  mStore.push_back(std::move(text));
  return mStore.back();
}

// For "[a]\nx=1\n[b]" block 0 is empty, [a] has the body 4 to 8 and [b] the empty body 11 to 11.
void CIniDocument::setText(std::string text) {
  mText = std::move(text);
  mStore.clear();
  mBlocks.clear();
  mSections.clear();
  mHeaderCount = 0;
  mChanged = false;
  const std::string_view all(mText);
  mBlocks.emplace_back();  // the lines before the first header
  for (size_t pos = 0; pos < all.size();) {
    const std::string_view raw = rawLineAt(all, pos);
    if (raw.front() == '[') {
      mBlocks.back().bodyEnd = pos;
      Block block;
      block.hasHeader = true;
      block.header.raw = raw;
      block.bodyBegin = block.bodyEnd = pos + raw.size();
      const std::string_view content = lineContent(raw);
      // A "[" line without a closing "]" still ends the block before it, but it gets no section
      // name and is not counted.
      if (content.size() >= 2 && content.back() == ']') {
        ++mHeaderCount;
        // The size before the push is the new block's index; emplace keeps the earlier entry when
        // a name repeats.
        mSections.emplace(content.substr(1, content.size() - 2), mBlocks.size());
      }
      mBlocks.push_back(std::move(block));
    }
    pos += raw.size();
  }
  mBlocks.back().bodyEnd = all.size();
}

void CIniDocument::splitBlock(Block& block) {
  if (block.split) return;
  block.split = true;
  const std::string_view all(mText);
  for (size_t pos = block.bodyBegin; pos < block.bodyEnd;) {
    const std::string_view raw = rawLineAt(all, pos);
    block.lines.push_back(Line{raw});
    pos += raw.size();
  }
}

void CIniDocument::indexBlock(Block& block) {
  if (block.indexed) return;
  splitBlock(block);
  block.indexed = true;
  // Nothing was added before the first look, so the text's own lines are all.
  for (size_t i = 0; i < block.lines.size(); ++i) {
    std::string_view key;
    // emplace ignores a key already present, so the first of several equal keys wins.
    if (!block.lines[i].removed && lineKey(block.lines[i].raw, key)) block.keys.emplace(key, LineRef{false, i});
  }
}

bool CIniDocument::findFirstLine(Block& block, std::string_view key, LineRef& ref) {
  std::string_view k;
  // Added lines are searched backwards because the newest one is written first.
  for (size_t i = block.added.size(); i-- > 0;)
    if (!block.added[i].removed && lineKey(block.added[i].raw, k) && k == key) return ref = LineRef{true, i}, true;
  for (size_t i = 0; i < block.lines.size(); ++i)
    if (!block.lines[i].removed && lineKey(block.lines[i].raw, k) && k == key) return ref = LineRef{false, i}, true;
  return false;
}

bool CIniDocument::find(std::string_view section, std::string_view key, std::string_view& value) {
  const auto s = mSections.find(section);
  if (s == mSections.end()) return false;
  Block& block = mBlocks[s->second];
  indexBlock(block);
  const auto k = block.keys.find(key);
  if (k == block.keys.end()) return false;
  const std::string_view content = lineContent(lineAt(block, k->second).raw);
  value = content.substr(content.find('=') + 1);
  return true;
}

// Searches from the end of the written order: a block's own lines, then added lines from the
// oldest, then the header. Without this, a new section's header would be glued to an unended last
// line.
void CIniDocument::endLastLine() {
  for (size_t b = mBlocks.size(); b-- > 0;) {
    Block& block = mBlocks[b];
    splitBlock(block);
    Line* last = nullptr;
    for (size_t i = block.lines.size(); i-- > 0 && !last;)
      if (!block.lines[i].removed) last = &block.lines[i];
    for (size_t i = 0; i < block.added.size() && !last; ++i)
      if (!block.added[i].removed) last = &block.added[i];
    if (!last && block.hasHeader) last = &block.header;
    if (!last) continue;
    if (!endsLine(last->raw)) last->raw = keep(std::string(last->raw) + "\n");
    return;
  }
}

bool CIniDocument::set(std::string_view section, std::string_view key, const std::string* value) {
  const auto s = mSections.find(section);
  if (s == mSections.end()) {
    if (!value) return false;
    endLastLine();
    Block block;
    block.hasHeader = true;
    block.header.raw = keep("[" + std::string(section) + "]\n");
    // Marks the block as split so that writing takes its lines from the vector; its body range in
    // the text is empty.
    block.split = block.indexed = true;
    block.lines.push_back(Line{keep(std::string(key) + "=" + *value + "\n")});
    // The index key must view the stored line, since the caller's key may not outlive the call.
    std::string_view k;
    lineKey(block.lines[0].raw, k);
    block.keys.emplace(k, LineRef{false, 0});
    const std::string_view name = lineContent(block.header.raw);
    mSections.emplace(name.substr(1, name.size() - 2), mBlocks.size());
    ++mHeaderCount;
    mBlocks.push_back(std::move(block));
    return mChanged = true;
  }
  Block& block = mBlocks[s->second];
  indexBlock(block);
  const auto found = block.keys.find(key);
  if (!value) {
    if (found == block.keys.end()) return false;
    lineAt(block, found->second).removed = true;
    // The old entry must go first, or the emplace below would leave it pointing at the removed
    // line.
    block.keys.erase(found);
    // A later line of the same key is the one read from now on.
    LineRef next;
    if (findFirstLine(block, key, next)) {
      std::string_view k;
      lineKey(lineAt(block, next).raw, k);
      block.keys.emplace(k, next);
    }
    return mChanged = true;
  }
  if (found != block.keys.end()) {
    Line& line = lineAt(block, found->second);
    const std::string_view content = lineContent(line.raw);
    if (content.substr(content.find('=') + 1) == *value) return false;
    // The map's key still views the old line, whose bytes remain in the text or the store. The new
    // line ends in LF, even where the old one had CR LF.
    line.raw = keep(std::string(key) + "=" + *value + "\n");
    return mChanged = true;
  }
  // A header that was the text's last line ends its line before the new one.
  if (!endsLine(block.header.raw)) block.header.raw = keep(std::string(block.header.raw) + "\n");
  block.added.push_back(Line{keep(std::string(key) + "=" + *value + "\n")});
  // The new line comes first in its section: it is what its key reads now.
  std::string_view k;
  lineKey(block.added.back().raw, k);
  // References hold an index rather than a pointer, so they survive growth of the vector.
  block.keys.insert_or_assign(k, LineRef{true, block.added.size() - 1});
  return mChanged = true;
}

std::string CIniDocument::text() const {
  if (!mChanged) return mText;
  std::string out;
  out.reserve(mText.size() + 4096);
  const std::string_view all(mText);
  for (const Block& block : mBlocks) {
    if (block.hasHeader) out += block.header.raw;
    // Adding b and then c to a section holding a writes c, b, a.
    for (size_t i = block.added.size(); i-- > 0;)
      if (!block.added[i].removed) out += block.added[i].raw;
    // A block never split has no edits to its body, so its bytes are copied whole.
    if (!block.split) {
      out += all.substr(block.bodyBegin, block.bodyEnd - block.bodyBegin);
      continue;
    }
    for (const Line& line : block.lines)
      if (!line.removed) out += line.raw;
  }
  return out;
}
