// What the page's console asks of the interpreter while it waits for a
// line: the completions of the word before the cursor, for Tab.
#include <emscripten/em_macros.h>

#include <string>

#include "interp/complete.h"

namespace {
std::string Answer;
}  // namespace

// The completions one a line, in memory kept until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kel_complete(const char* before, const char* word,
                                                        int continued) {
  Answer.clear();
  for (const std::string& match : Completions(before, word, continued != 0)) {
    Answer += match;
    Answer += '\n';
  }
  return Answer.c_str();
}
