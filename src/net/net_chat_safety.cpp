// The ignore list, the flood limit and the profanity filter of the lobby chat.
#include "net/net_chat_safety.h"

#include <strings.h>

#include <cstring>

#include "foundation/system/text_format.h"
#include "net/net_game.h"

// Exactly 32 characters before the terminator, which is the cap censorWord copies up to; a shorter
// text here would need a lower cap there.
const char kProfanityReplacement[] = "#!#@&!%*#!@%$@%$!#@$@#%$#@@$@#$#";

// Slots 0 to gIgnoredCount - 1 are in use, the nick added or matched last in front.
int32_t gIgnoredCount = 0;
// Twelve characters and the terminator, enough for an address nick of 12 letters.
char gIgnoredNicks[kMaxIgnoredNicks][13] = {};

namespace {

struct SChatFloodEntry {
  // Zero or less marks the slot as empty.
  int32_t length = 0;
  int32_t time = 0;
};
// A ring: once it is full, each new line overwrites the oldest slot.
SChatFloodEntry gChatFloodHistory[kChatFloodHistory];
int32_t gChatFloodIndex = 0;

// The chain link lives in the word entry itself, so the table needs no allocation.
struct SProfanityEntry {
  const char* word;
  SProfanityEntry* next;
};
// Lower-case words of 3 to 12 letters; four repeat an earlier entry.
SProfanityEntry gProfanityWords[kProfanityWordCount] = {
    {"fuck", nullptr},     {"shit", nullptr},      {"cunt", nullptr},      {"bitch", nullptr},
    {"bastard", nullptr},  {"asshole", nullptr},   {"arsehole", nullptr},  {"dick", nullptr},
    {"cock", nullptr},     {"prick", nullptr},     {"twat", nullptr},      {"wanker", nullptr},
    {"bollocks", nullptr}, {"piss", nullptr},      {"slut", nullptr},      {"whore", nullptr},
    {"fag", nullptr},      {"faggot", nullptr},    {"nigger", nullptr},    {"nigga", nullptr},
    {"spic", nullptr},     {"kike", nullptr},      {"chink", nullptr},     {"gook", nullptr},
    {"wetback", nullptr},  {"retard", nullptr},    {"dyke", nullptr},      {"tranny", nullptr},
    {"motherfucker", nullptr}, {"fucker", nullptr}, {"shithead", nullptr}, {"bullshit", nullptr},
    {"dickhead", nullptr}, {"cocksucker", nullptr}, {"dumbass", nullptr},  {"jackass", nullptr},
    {"pussy", nullptr},    {"tits", nullptr},      {"titties", nullptr},   {"boobs", nullptr},
    {"clit", nullptr},     {"dildo", nullptr},     {"jizz", nullptr},      {"cum", nullptr},
    {"blowjob", nullptr},  {"handjob", nullptr},   {"rimjob", nullptr},    {"buttplug", nullptr},
    {"anal", nullptr},     {"anus", nullptr},      {"arse", nullptr},      {"bugger", nullptr},
    {"bellend", nullptr},  {"knobhead", nullptr},  {"minge", nullptr},     {"shag", nullptr},
    {"skank", nullptr},    {"tosser", nullptr},    {"wank", nullptr},      {"douche", nullptr},
    {"douchebag", nullptr}, {"scumbag", nullptr},  {"sonofabitch", nullptr}, {"goddamn", nullptr},
    {"crap", nullptr},     {"turd", nullptr},      {"spunk", nullptr},     {"bimbo", nullptr},
    {"hoe", nullptr},      {"queer", nullptr},     {"raghead", nullptr},   {"towelhead", nullptr},
    {"coon", nullptr},     {"beaner", nullptr},    {"honky", nullptr},     {"cracker", nullptr},
    {"fuck", nullptr},     {"shit", nullptr},      {"cunt", nullptr},      {"bitch", nullptr},
};
SProfanityEntry* gProfanityBuckets[kProfanityBuckets] = {};
bool gProfanityBuilt = false;

void floodClear() {
  for (SChatFloodEntry& entry : gChatFloodHistory) entry = SChatFloodEntry();
  gChatFloodIndex = 0;
}

}  // namespace

// ---------------------------------------------------------------- the ignore list

bool CNetGame::isNickIgnored(const char* nick) {
  if (!nick) return false;
  for (int i = 0; i < gIgnoredCount; ++i) {
    if (strcasecmp(gIgnoredNicks[i], nick) != 0) continue;
    // A hit moves to the front, so even this query reorders the list: with A, B, C a look-up of C
    // leaves C, A, B. The shift overwrites the hit's old slot, and the front is then filled from
    // the caller's text, which therefore must not point into the list.
    if (i > 0) {
      for (int j = i; j > 0; --j) std::memcpy(gIgnoredNicks[j], gIgnoredNicks[j - 1], sizeof gIgnoredNicks[j]);
      copyText(gIgnoredNicks[0], sizeof gIgnoredNicks[0], nick);
    }
    return true;
  }
  return false;
}

void CNetGame::setNickIgnored(const char* nick, bool on) {
  if (!nick) return;
  const bool listed = isNickIgnored(nick);
  if (listed == on) return;
  if (listed) {
    // The look-up above has just moved the nick to slot 0, so closing the gap from the front
    // removes the right entry.
    for (int j = 0; j + 1 < gIgnoredCount; ++j) std::memcpy(gIgnoredNicks[j], gIgnoredNicks[j + 1], sizeof gIgnoredNicks[j]);
    --gIgnoredCount;
    gIgnoredNicks[gIgnoredCount][0] = 0;
    return;
  }
  // On a full list the count drops by one first. The shift then stays in bounds and overwrites the
  // last slot, the nick that has gone longest without being added or matched.
  if (gIgnoredCount >= kMaxIgnoredNicks) gIgnoredCount = kMaxIgnoredNicks - 1;
  for (int j = gIgnoredCount; j > 0; --j) std::memcpy(gIgnoredNicks[j], gIgnoredNicks[j - 1], sizeof gIgnoredNicks[j]);
  copyText(gIgnoredNicks[0], sizeof gIgnoredNicks[0], nick);
  ++gIgnoredCount;
}

void clearIgnoreList() {
  gIgnoredCount = 0;
  for (auto& nick : gIgnoredNicks) nick[0] = 0;
}

// ---------------------------------------------------------------- the flood limit

void recordChatLine(int length) {
  // The clock is brought up to date first, as the stamp below is read from gNetClock.
  updateNetClock();
  if (++gChatFloodIndex >= kChatFloodHistory) gChatFloodIndex = 0;
  gChatFloodHistory[gChatFloodIndex].length = length;
  gChatFloodHistory[gChatFloodIndex].time = gNetClock;
}

void clearChatFloodHistory() { floodClear(); }

// Tests the recorded lines against four windows of growing age and answers true at the first limit
// exceeded. It does not update the clock itself, so ages are relative to the last update.
bool CNetGame::isChatFlooding() {
  struct SPass {
    float age;
    int lines;   // more than this many lines...
    int chars;   // ...or characters answer true
  };
  // The limits themselves are still allowed: three lines of 10 characters younger than 5 pass, a
  // fourth answers true. A single line of 41 characters also does, until its age reaches 5.
  static constexpr SPass kPasses[] = {{0.5f, 0, 0}, {5.0f, 3, 40}, {10.0f, 5, 100}, {20.0f, 8, 250}};
  for (int pass = 0; pass < 4; ++pass) {
    int lines = 0, chars = 0;
    for (SChatFloodEntry& entry : gChatFloodHistory) {
      if (entry.length <= 0) continue;
      const float age = netClockDiff(entry.time, gNetClock);
      // 30 lies beyond the widest window of 20, so emptying the slot changes no answer.
      if (age > 30.0f) {
        entry.length = 0;
        continue;
      }
      if (!(age < kPasses[pass].age)) continue;
      // One line younger than 0.5 is enough; the zero limits of this pass are never read.
      if (pass == 0) return true;
      ++lines;
      chars += entry.length;
      if (lines > kPasses[pass].lines || chars > kPasses[pass].chars) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- the profanity filter

int profanityHash(const char* text) {
  uint32_t h = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    uint8_t c = uint8_t(*p);
    // Folding case here must match the case-blind comparison in isProfaneWord, or "CRAP" would be
    // sought in another bucket than "crap".
    if (c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
    h = (h << 4) + c;
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) {
      // The shift is signed: with the top bit set it fills with ones and flips bits 8 to 27 as
      // well, so an unsigned shift would give other hashes.
      h ^= uint32_t(int32_t(g) >> 24);
      h &= 0x0FFFFFFFu;
    }
  }
  // The result is 0 to 99, so the bucket array needs at least 100 heads. "crap" gives 436352 and
  // so bucket 52; null or empty text gives 0.
  return int(h % 100u);
}

void buildProfanityTable() {
  // Heads and links are both reset, so a second build cannot chain an entry to itself. Entries are
  // appended at the tail, which keeps the array's order within a bucket; repeated words are simply
  // chained again.
  for (SProfanityEntry*& head : gProfanityBuckets) head = nullptr;
  for (SProfanityEntry& entry : gProfanityWords) {
    entry.next = nullptr;
    SProfanityEntry** link = &gProfanityBuckets[profanityHash(entry.word)];
    while (*link) link = &(*link)->next;
    *link = &entry;
  }
  gProfanityBuilt = true;
}

bool isProfaneWord(const char* word) {
  if (!word) return false;
  // Built on first use, so callers need no set-up call.
  if (!gProfanityBuilt) buildProfanityTable();
  for (const SProfanityEntry* e = gProfanityBuckets[profanityHash(word)]; e; e = e->next)
    if (strncasecmp(word, e->word, std::strlen(e->word)) == 0) return true;
  return false;
}

void censorWord(char* word) {
  if (!word || !isProfaneWord(word)) return;
  const size_t length = std::strlen(word);
  // Overwrites in place and never lengthens the text: "crap" becomes "#!#@", while a matched word
  // of 40 characters is cut to 32.
  const size_t n = length < 32 ? length : 32;
  std::memcpy(word, kProfanityReplacement, n);
  word[n] = 0;
}
