// The prerequisite expression engine: a bounded stack and queue, the
// shunting-yard conversion to postfix and the postfix evaluation.
#include "sim/part_prerequisites.h"

#include "foundation/system/fatal_error.h"
#include "sim/parts_catalogue.h"

// ---------------------------------------------------------------- stack

void SExprStack::clear() { count = 0; }
bool SExprStack::isEmpty() const { return count <= 0; }

void SExprStack::push(int32_t value) {
  if (count >= kSlots - 1) FATAL_ERROR("Stack full");
  values[++count] = value;
}

void SExprStack::pop() {
  if (count <= 0) FATAL_ERROR("Attempted to pop empty stack");
  --count;
}

int32_t SExprStack::top() const {
  if (count <= 0) FATAL_ERROR("Attempted to inspect empty stack");
  return values[count];
}

// ---------------------------------------------------------------- queue

void SExprQueue::init() {
  empty = 1;
  head = tail = 0;
}

bool SExprQueue::isEmpty() const { return empty != 0; }

void SExprQueue::enqueue(int32_t value) {
  if (!empty && head == tail) FATAL_ERROR("Queue full");
  values[tail] = value;
  tail = (tail + 1) % kSlots;
  empty = 0;
}

void SExprQueue::dequeue() {
  if (empty) FATAL_ERROR("Queue empty");
  head = (head + 1) % kSlots;
  if (head == tail) empty = 1;
}

int32_t SExprQueue::front() const {
  if (empty) FATAL_ERROR("Queue empty");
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

}  // namespace

void infixToPostfix(const char* text, SExprQueue& queue) {
  SExprStack stack;
  for (const char* p = text ? text : ""; ; ++p) {
    const int32_t c = static_cast<unsigned char>(*p);
    if (c == 0) {
      while (!stack.isEmpty()) {
        queue.enqueue(stack.top());
        stack.pop();
      }
      return;
    }
    if (c == '0' || c == '1') {
      queue.enqueue(c);
    } else if (stack.isEmpty() || c == '(') {
      stack.push(c);
    } else if (c == ')') {
      while (stack.top() != '(') {
        queue.enqueue(stack.top());
        stack.pop();
      }
      stack.pop();
    } else {
      const int own = exprPrecedence(c);
      while (!stack.isEmpty() && own <= exprPrecedence(stack.top())) {
        queue.enqueue(stack.top());
        stack.pop();
      }
      stack.push(c);
    }
  }
}

int evaluatePostfix(SExprQueue& queue) {
  SExprStack stack;
  while (!queue.isEmpty()) {
    const int32_t c = queue.front();
    queue.dequeue();
    if (c == '0' || c == '1') {
      stack.push(c);
      continue;
    }
    const int32_t right = stack.top();
    stack.pop();
    const int32_t left = stack.top();
    stack.pop();
    // A stray parenthesis left by an unmatched one evaluates to false.
    int32_t result = '0';
    if (c == '&') result = left != '0' && right != '0' ? '1' : '0';
    else if (c == '|') result = left != '0' || right != '0' ? '1' : '0';
    stack.push(result);
  }
  return stack.top() - '0';
}

bool lacksPrerequisites(const CPartsCatalogue& catalogue, int part, const int* set, int setCount) {
  if (part < 0 || part >= catalogue.partCount || part >= kMaxParts) return false;
  const SPartInfo& info = catalogue.parts[part];
  if (info.prerequisitePartCount == 0) return false;
  char text[kMaxPrerequisiteTokens + 1];
  int n = 0;
  for (int i = 0; i < kMaxPrerequisiteTokens && info.prerequisites[i] != 0; ++i) {
    const uint8_t token = info.prerequisites[i];
    switch (token) {
      case kPrerequisiteClose: text[n++] = ')'; break;
      case kPrerequisiteOpen: text[n++] = '('; break;
      case kPrerequisiteOr: text[n++] = '|'; break;
      case kPrerequisiteAnd: text[n++] = '&'; break;
      default: {
        bool found = false;
        for (int k = 0; k < setCount && !found; ++k) found = set[k] == token;
        text[n++] = found ? '1' : '0';
      }
    }
  }
  text[n] = 0;
  SExprQueue queue;
  queue.init();
  infixToPostfix(text, queue);
  return evaluatePostfix(queue) == 0;
}
