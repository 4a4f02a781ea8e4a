// How a streamed program's tokens are handed over: the receiver, and how much of them it gets.
#pragma once

#include <functional>
#include <span>

#include "token.h"

namespace vorn {

// Receives the tokens of a streamed program in order, a batch at a time; answers whether it
// wants any more.
using TokenBatchSink = std::function<bool(std::span<const TokenView>)>;

// How much of a program's tokens a stream gives: every token as processLines makes it, or
// only the tokens a run acts on: each print and exit that is no operand, and the token after
// it (its operand, classified, or the END that closes its statement). The rest have no effect
// whatever they are, so they are neither classified nor handed over.
enum class TokenDetail { every, effects };

}  // namespace vorn
