/*
 * Checks how a part's prerequisite line becomes a yes or no. An infix expression of operands, &, |
 * and brackets is rearranged into a queue in postfix order, with a stack to help, and the queue is
 * then evaluated to 0 or 1. The expression tests use the digits 0 and 1 as operands and probe the
 * limits of both containers, where a breach ends the process. The catalogue tests parse lines of
 * part codes and ask whether a set of owned parts satisfies them.
 */
#include "sim/part_prerequisites.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sim/parts_catalogue.h"

namespace {

// The queue must be initialised before the conversion fills it. Malformed text yields no error
// value but ends the process.
int evaluateInfix(const char* text) {
  SExprQueue queue;
  queue.init();
  infixToPostfix(text, queue);
  return evaluatePostfix(queue);
}

std::string postfixOf(const char* text) {
  SExprQueue queue;
  queue.init();
  infixToPostfix(text, queue);
  std::string out;
  while (!queue.isEmpty()) {
    // Operands and operators share the queue as character codes, so an entry casts straight back
    // to its symbol.
    out += char(queue.front());
    queue.dequeue();
  }
  return out;
}

TEST(PartExpressions, AndBindsTighterThanOrLeftToRight) {
  const struct {
    const char* infix;
    const char* postfix;
    int value;
  } cases[] = {
      {"1|0&0", "100&|", 1},   // A | B & C with only A
      {"0|1&0", "010&|", 0},   // ... with only B
      {"0&0|1", "00&1|", 1},   // A & B | C with only C
      {"1&0|0", "10&0|", 0},
      {"(1|0)&0", "10|0&", 0},
      {"1&(1|0)|(1&0)|0", "110|&10&|0|", 1},
      {"1|0|0", "10|0|", 1},
      {"1&1&1", "11&1&", 1},
      {"1", "1", 1},
      {"0", "0", 0},
      // Two operands with no operator between them: the later one decides.
      {"10", "10", 0},
      {"01", "01", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.infix);
    EXPECT_EQ(postfixOf(c.infix), c.postfix);
    // The row 1|0&0 shows the precedence: 1|(0&0) is 1, while plain left to right would give
    // (1|0)&0 = 0.
    EXPECT_EQ(evaluateInfix(c.infix), c.value);
  }
}

TEST(PartExpressions, StackHoldsThirtyNineAndQueueForty) {
  SExprStack stack;
  stack.clear();
  for (int i = 0; i < 39; ++i) stack.push(i);
  EXPECT_EQ(stack.top(), 38);
  SExprQueue queue;
  queue.init();
  for (int i = 0; i < 40; ++i) queue.enqueue(i);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(queue.front(), i);
    queue.dequeue();
  }
  EXPECT_TRUE(queue.isEmpty());
  // The queue wraps round: head and tail run on past the last slot.
  for (int i = 0; i < 25; ++i) queue.enqueue(100 + i);
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(queue.front(), 100 + i);
    queue.dequeue();
  }
}

TEST(PartExpressionsDeathTest, OverflowAndUnderflowAreFatal) {
  // Open brackets wait on the stack, so the fortieth is one too many; operands go to the queue,
  // where the forty-first is.
  const std::string deep(40, '(');
  const std::string ones(41, '1');
  const struct {
    std::string text;
    const char* fatal;
  } cases[] = {
      {deep, "Stack full"},
      {ones, "Queue full"},
      {")", "Attempted to inspect empty stack"},
      {"&1", "Attempted to inspect empty stack"},
      {"", "Attempted to inspect empty stack"},
      {"1)", "Attempted to inspect empty stack"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // EXPECT_EXIT runs the statement in a child process, so the exit ends only the child, whose
    // error output is matched against the text.
    EXPECT_EXIT(evaluateInfix(c.text.c_str()), ::testing::ExitedWithCode(1), c.fatal);
  }
  EXPECT_EXIT(
      {
        SExprStack s;
        s.pop();
      },
      ::testing::ExitedWithCode(1), "Attempted to pop empty stack");
  EXPECT_EXIT(
      {
        SExprQueue q;
        q.init();
        q.front();
      },
      ::testing::ExitedWithCode(1), "Queue empty");
  EXPECT_EXIT(
      {
        SExprQueue q;
        q.init();
        q.dequeue();
      },
      ::testing::ExitedWithCode(1), "Queue empty");
  EXPECT_EXIT(
      {
        SExprStack s;
        for (int i = 0; i < 40; ++i) s.push(1);
      },
      ::testing::ExitedWithCode(1), "Stack full");
}

// A catalogue of four parts; the test gives part 3 a prerequisite line.
class PartPrerequisites : public ::testing::Test {
 protected:
  PartPrerequisites() {
    catalogue.clear();
    catalogue.partCount = 4;
    const char* codes[] = {"BASE", "A", "B", "C"};
    for (int i = 0; i < 4; ++i) std::strcpy(catalogue.parts[i].code, codes[i]);
  }
  // The owned numbers are catalogue indices, and true means that the expression came out as 0.
  bool lacks(const char* line, std::initializer_list<int> owned) {
    EXPECT_TRUE(parsePartPrerequisites(catalogue, catalogue.parts[3], line)) << line;
    const std::vector<int> set(owned);
    return lacksPrerequisites(catalogue, 3, set.data(), int(set.size()));
  }
  CPartsCatalogue catalogue;
};

TEST_F(PartPrerequisites, TheSetDecidesEachPartToken) {
  // Catalogue part 3 needs expressions over A (1), B (2) and C (3 itself is unused here).
  EXPECT_FALSE(lacks("A | B & C", {1}));
  EXPECT_TRUE(lacks("A | B & C", {2}));
  // B and C are owned and A is not: 0|(1&1) = 1, so nothing is lacking.
  EXPECT_FALSE(lacks("A | B & C", {2, 3}));
  EXPECT_FALSE(lacks("A & B | C", {3}));
  EXPECT_TRUE(lacks("A & B | C", {1}));
  EXPECT_FALSE(lacks("A & ( B | C )", {1, 3}));
  EXPECT_TRUE(lacks("A & ( B | C )", {2, 3}));
  EXPECT_TRUE(lacks("A", {}));
}

TEST_F(PartPrerequisites, OnlyOperatorsMeanNoPrerequisite) {
  parsePartPrerequisites(catalogue, catalogue.parts[3], "& | &");
  EXPECT_EQ(catalogue.parts[3].prerequisitePartCount, 0);
  // An empty expression is fatal to the evaluator, so a count of zero has to be answered before
  // any evaluation, and no set is needed.
  EXPECT_FALSE(lacksPrerequisites(catalogue, 3, nullptr, 0));
  EXPECT_FALSE(lacksPrerequisites(catalogue, 2, nullptr, 0)) << "no prerequisite line at all";
}

}  // namespace
