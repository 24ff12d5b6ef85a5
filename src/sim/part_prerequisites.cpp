// The prerequisite expression engine: a bounded stack and queue, the
// shunting-yard conversion to postfix and the postfix evaluation.
#include "sim/part_prerequisites.h"

#include "foundation/system/fatal_error.h"
#include "sim/parts_catalogue.h"

// ---------------------------------------------------------------- stack

void SExprStack::clear() { count = 0; }
bool SExprStack::isEmpty() const { return count <= 0; }

void SExprStack::push(int32_t value) {
  if (count >= kSlots - 1) FATAL_ERROR_IN(kTruckPartsErrorFile, "Stack full");
  values[++count] = value;
}

void SExprStack::pop() {
  if (count <= 0) FATAL_ERROR_IN(kTruckPartsErrorFile, "Attempted to pop empty stack");
  --count;
}

int32_t SExprStack::top() const {
  if (count <= 0) FATAL_ERROR_IN(kTruckPartsErrorFile, "Attempted to inspect empty stack");
  return values[count];
}

// ---------------------------------------------------------------- queue

void SExprQueue::init() {
  empty = 1;
  head = tail = 0;
}

bool SExprQueue::isEmpty() const { return empty != 0; }

void SExprQueue::enqueue(int32_t value) {
  if (!empty && head == tail) FATAL_ERROR_IN(kTruckPartsErrorFile, "Queue full");
  values[tail] = value;
  tail = (tail + 1) % kSlots;
  empty = 0;
}

void SExprQueue::dequeue() {
  if (empty) FATAL_ERROR_IN(kTruckPartsErrorFile, "Queue empty");
  head = (head + 1) % kSlots;
  if (head == tail) empty = 1;
}

int32_t SExprQueue::front() const {
  if (empty) FATAL_ERROR_IN(kTruckPartsErrorFile, "Queue empty");
  return values[head];
}

// ---------------------------------------------------------------- conversion and evaluation

namespace {

int exprPrecedence(int32_t c) {
  switch (c) {
    case '(': return 1;
    case '|': return 2;
    case '&': return 3;
    default: return 0;
  }
}

// The engine's steps, with what happens at a fault left to the caller: the
// fault hook gets the engine's fatal text and the step gives up. Each check
// stands before the stack or queue operation that would stop the program on
// it, so the operations' own checks are never met here.
template <class Fault>
bool convertToPostfix(const char* text, SExprQueue& queue, Fault fault) {
  SExprStack stack;
  auto enqueue = [&](int32_t c) {
    if (!queue.isEmpty() && queue.head == queue.tail) return fault("Queue full");
    queue.enqueue(c);
    return true;
  };
  auto push = [&](int32_t c) {
    if (stack.count >= SExprStack::kSlots - 1) return fault("Stack full");
    stack.push(c);
    return true;
  };
  for (const char* p = text ? text : "";; ++p) {
    const int32_t c = static_cast<unsigned char>(*p);
    if (c == 0) {
      while (!stack.isEmpty()) {
        if (!enqueue(stack.top())) return false;
        stack.pop();
      }
      return true;
    }
    if (c == '0' || c == '1') {
      if (!enqueue(c)) return false;
    } else if (stack.isEmpty() || c == '(') {
      if (!push(c)) return false;
    } else if (c == ')') {
      for (;;) {
        if (stack.isEmpty()) return fault("Attempted to inspect empty stack");
        if (stack.top() == '(') break;
        if (!enqueue(stack.top())) return false;
        stack.pop();
      }
      stack.pop();
    } else {
      const int own = exprPrecedence(c);
      while (!stack.isEmpty() && own <= exprPrecedence(stack.top())) {
        if (!enqueue(stack.top())) return false;
        stack.pop();
      }
      if (!push(c)) return false;
    }
  }
}

template <class Fault>
bool evaluate(SExprQueue& queue, Fault fault, int& value) {
  SExprStack stack;
  // Reads and removes the top, as the engine does: top first, then pop.
  auto take = [&](int32_t& out) {
    if (stack.isEmpty()) return fault("Attempted to inspect empty stack");
    out = stack.top();
    stack.pop();
    return true;
  };
  while (!queue.isEmpty()) {
    const int32_t c = queue.front();
    queue.dequeue();
    if (c == '0' || c == '1') {
      if (stack.count >= SExprStack::kSlots - 1) return fault("Stack full");
      stack.push(c);
      continue;
    }
    int32_t right = 0, left = 0;
    if (!take(right) || !take(left)) return false;
    // A stray parenthesis left by an unmatched one evaluates to false.
    int32_t result = '0';
    if (c == '&') result = left != '0' && right != '0' ? '1' : '0';
    else if (c == '|') result = left != '0' || right != '0' ? '1' : '0';
    stack.push(result);
  }
  if (stack.isEmpty()) return fault("Attempted to inspect empty stack");
  value = stack.top() - '0';
  return true;
}

// The program stops with the engine's text, as the stack and queue do.
bool stopAtExpressionFault(const char* text) { FATAL_ERROR_IN(kTruckPartsErrorFile, "%s", text); }

}  // namespace

void infixToPostfix(const char* text, SExprQueue& queue) { convertToPostfix(text, queue, stopAtExpressionFault); }

int evaluatePostfix(SExprQueue& queue) {
  int value = 0;
  evaluate(queue, stopAtExpressionFault, value);
  return value;
}

const char* prerequisiteExpressionFault(const char* text) {
  const char* found = nullptr;
  auto note = [&found](const char* fault) {
    found = fault;
    return false;
  };
  SExprQueue queue;
  queue.init();
  int value = 0;
  if (!convertToPostfix(text, queue, note)) return found;
  evaluate(queue, note, value);
  return found;
}

namespace {

// The text form of the part's expression: a part token is "1" when it is in
// the set, or always when every part counts as present.
void expressionText(const SPartInfo& info, const int* set, int setCount, bool everyPart, char* text) {
  int n = 0;
  for (int i = 0; i < kMaxPrerequisiteTokens && info.prerequisites[i] != 0; ++i) {
    const uint8_t token = info.prerequisites[i];
    switch (token) {
      case kPrerequisiteClose: text[n++] = ')'; break;
      case kPrerequisiteOpen: text[n++] = '('; break;
      case kPrerequisiteOr: text[n++] = '|'; break;
      case kPrerequisiteAnd: text[n++] = '&'; break;
      default: {
        bool found = everyPart;
        for (int k = 0; k < setCount && !found; ++k) found = set[k] == token;
        text[n++] = found ? '1' : '0';
      }
    }
  }
  text[n] = 0;
}

}  // namespace

const char* prerequisiteExpressionFault(const SPartInfo& info) {
  if (info.prerequisitePartCount == 0) return nullptr;
  char text[kMaxPrerequisiteTokens + 1];
  expressionText(info, nullptr, 0, true, text);
  return prerequisiteExpressionFault(text);
}

bool lacksPrerequisites(const CPartsCatalogue& catalogue, int part, const int* set, int setCount) {
  if (part < 0 || part >= catalogue.partCount || part >= kMaxParts) return false;
  const SPartInfo& info = catalogue.parts[part];
  if (info.prerequisitePartCount == 0) return false;
  char text[kMaxPrerequisiteTokens + 1];
  expressionText(info, set, setCount, false, text);
  SExprQueue queue;
  queue.init();
  infixToPostfix(text, queue);
  return evaluatePostfix(queue) == 0;
}
