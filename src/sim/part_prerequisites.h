// The small expression engine behind part prerequisites: a catalogue part's
// token list becomes a text of "0", "1", "&", "|", "(" and ")" (a part token
// is "1" when the part is in a given set), which is turned to postfix form
// and evaluated. "&" binds tighter than "|"; both are left-associative.
#pragma once

#include <cstdint>

class CPartsCatalogue;
struct SPartInfo;

// The module the truck parts' fatal reports name: the expression engine's,
// and the catalogue's when a prerequisite expression stops its load.
constexpr const char* kTruckPartsErrorFile = "truckprt";

// A stack of at most 39 values (slot 0 is never used). Pushing onto a full
// stack, popping or reading an empty one are fatal.
struct SExprStack {
  static constexpr int kSlots = 40;
  int32_t count = 0;
  int32_t values[kSlots] = {};
  void clear();
  bool isEmpty() const;
  void push(int32_t value);  // fatal "Stack full"
  void pop();                // fatal "Attempted to pop empty stack"
  int32_t top() const;       // fatal "Attempted to inspect empty stack"
};

// A circular queue of 40 values. Appending to a full queue or reading an
// empty one is fatal.
struct SExprQueue {
  static constexpr int kSlots = 40;
  int32_t values[kSlots] = {};
  int32_t empty = 1;
  int32_t head = 0;  // next to read
  int32_t tail = 0;  // next to write
  void init();
  bool isEmpty() const;
  void enqueue(int32_t value);  // fatal "Queue full"
  void dequeue();               // fatal "Queue empty"
  int32_t front() const;        // fatal "Queue empty"
};

// Appends the postfix form of an infix text to the queue.
void infixToPostfix(const char* text, SExprQueue& queue);
// Consumes the queue and gives 0 or 1.
int evaluatePostfix(SExprQueue& queue);
// The fatal text with which converting and evaluating the infix text would
// stop the program ("Attempted to inspect empty stack", ...), or null when it
// gives a value: the same rules, with nothing stopped.
const char* prerequisiteExpressionFault(const char* text);
// The same for a catalogue part's expression with every part token true, as
// the catalogue tries it when it loads; null without a prerequisite.
const char* prerequisiteExpressionFault(const SPartInfo& part);
// True when the part has a prerequisite that is false with the parts of the
// set (catalogue indices) taken as true.
bool lacksPrerequisites(const CPartsCatalogue& catalogue, int part, const int* set, int setCount);
