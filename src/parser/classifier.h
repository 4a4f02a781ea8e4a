// The word classifier: what token a word is, by the keyword table, the number conversions and
// the two boolean words.
#pragma once

#include <string_view>
#include <vector>

#include "token.h"

namespace vorn {

// The token that processLines makes of one word. Never fails: a word that is no keyword,
// number or boolean is a string, the empty word an empty string. A string literal's view
// points into `word`. Reentrant: it keeps no state between calls.
TokenView classifyWord(std::string_view word);

// The words the classifier reads as other than a string, that are words: the keywords of
// letters (print, exit, fun, return, int) and the two boolean words, as an editor offers them.
std::vector<std::string_view> languageWords();

// The same token by the plain conversions alone, with no shortcut: the reference that
// classifyWord must always agree with.
TokenView classifyWordPlainly(std::string_view word);

}  // namespace vorn
