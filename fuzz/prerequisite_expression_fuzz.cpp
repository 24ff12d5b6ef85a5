// Fuzz target for the prerequisite expression engine: each input byte picks
// one character ("0", "1", "&", "|", "(", ")" or a stray operator), the text
// goes through infixToPostfix and evaluatePostfix. A bounded model of the
// same rules says beforehand whether the engine must stop, and with which
// of its five fatal texts. Texts that must not stop run in this process
// (any stop or sanitizer report is a finding); texts that must stop run in a
// child process whose report has to carry exactly that text, so that the
// engine never reads or writes past its stack or queue on the way. The
// catalogue's trial of the same text (nothing stopped) must name the same
// fault.
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/game_hooks.h"
#include "fuzz_fork.h"
#include "sim/part_prerequisites.h"

namespace {

constexpr size_t kMaxExpressionText = 120;
constexpr char kExpressionAlphabet[] = "01&|()x";

// The engine's rules over unbounded containers with the engine's limits
// checked: the fatal text the engine must give, or "" when it must finish.
struct SExpressionModel {
  std::vector<int> stack, queue;
  const char* fault = "";
  bool push(int v) {
    if (stack.size() >= 39) return fail("Stack full");
    stack.push_back(v);
    return true;
  }
  bool top(int& v) {
    if (stack.empty()) return fail("Attempted to inspect empty stack");
    v = stack.back();
    return true;
  }
  bool pop() {
    if (stack.empty()) return fail("Attempted to pop empty stack");
    stack.pop_back();
    return true;
  }
  bool enqueue(int v) {
    if (queue.size() >= 40) return fail("Queue full");
    queue.push_back(v);
    return true;
  }
  bool fail(const char* text) {
    fault = text;
    return false;
  }
  static int precedence(int c) { return c == '(' ? 1 : c == '|' ? 2 : c == '&' ? 3 : 0; }

  const char* run(const std::string& text) {
    for (size_t i = 0;; ++i) {
      const int c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
      int t = 0;
      if (c == 0) {
        while (!stack.empty())
          if (!top(t) || !enqueue(t) || !pop()) return fault;
        break;
      }
      if (c == '0' || c == '1') {
        if (!enqueue(c)) return fault;
      } else if (stack.empty() || c == '(') {
        if (!push(c)) return fault;
      } else if (c == ')') {
        for (;;) {
          if (!top(t)) return fault;
          if (t == '(') break;
          if (!enqueue(t) || !pop()) return fault;
        }
        if (!pop()) return fault;
      } else {
        while (!stack.empty()) {
          if (!top(t)) return fault;
          if (precedence(c) > precedence(t)) break;
          if (!enqueue(t) || !pop()) return fault;
        }
        if (!push(c)) return fault;
      }
    }
    stack.clear();
    for (const int c : queue) {
      if (c == '0' || c == '1') {
        if (!push(c)) return fault;
        continue;
      }
      int right = 0, left = 0;
      if (!top(right) || !pop() || !top(left) || !pop() || !push('0')) return fault;
    }
    int result = 0;
    top(result);
    return fault;
  }
};

int runEngine(const std::string& text) {
  SExprQueue queue;
  queue.init();
  infixToPostfix(text.c_str(), queue);
  return evaluatePostfix(queue);
}

// Runs the engine in a child process and checks that it stops with the text.
void expectStop(const std::string& text, const char* fault) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) std::abort();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    dup2(pipeEnds[1], 2);
    close(pipeEnds[0]);
    runEngine(text);
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string report;
  readToEnd(pipeEnds[0], report);
  close(pipeEnds[0]);
  int status = 0;
  if (!waitForChild(child, status)) std::abort();
  const bool stopped = WIFEXITED(status) && WEXITSTATUS(status) == 1;
  if (!stopped || report.find(fault) == std::string::npos || report.find("ERROR: AddressSanitizer") != std::string::npos ||
      report.find("runtime error") != std::string::npos)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    setenv("DUNECREST_MESSAGES", "stderr", 0);
    registerGameLibraryHooks();
    return true;
  }();
  (void)ready;
  std::string text;
  for (size_t i = 0; i < size && i < kMaxExpressionText; ++i)
    text += kExpressionAlphabet[data[i] % (sizeof kExpressionAlphabet - 1)];
  SExpressionModel model;
  const char* fault = model.run(text);
  // The catalogue's trial of an expression gives the text the engine stops with.
  const char* tried = prerequisiteExpressionFault(text.c_str());
  if (std::strcmp(tried ? tried : "", fault) != 0) std::abort();
  if (!*fault) {
    const int value = runEngine(text);
    if (value != 0 && value != 1) std::abort();
  } else {
    expectStop(text, fault);
  }
  return 0;
}
