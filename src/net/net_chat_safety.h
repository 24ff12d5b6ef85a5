// What keeps the lobby chat civil, all on this machine alone: the ignore list
// (the most recently used nick first), the flood limit over the lines sent
// lately, and the profanity filter that overwrites listed words in the
// player's own room lines. The ignore and flood questions are CNetGame's.
#pragma once

#include <cstdint>

constexpr int kMaxIgnoredNicks = 100;
constexpr int kChatFloodHistory = 100;
constexpr int kProfanityWordCount = 80;
constexpr int kProfanityBuckets = 100;
extern const char kProfanityReplacement[];  // 32 characters

extern int32_t gIgnoredCount;
extern char gIgnoredNicks[kMaxIgnoredNicks][13];

// A chat line of that many characters was sent now.
void recordChatLine(int length);
// The flood history emptied (going offline).
void clearChatFloodHistory();

// 0..99.
int profanityHash(const char* text);
void buildProfanityTable();
bool isProfaneWord(const char* word);
// Overwrites a listed word in place with the replacement text (cut at 32).
void censorWord(char* word);
// The ignore list emptied (tests).
void clearIgnoreList();
