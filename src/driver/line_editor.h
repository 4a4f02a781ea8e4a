// The interactive session's input on a terminal: prompts, line editing and history through
// libedit, kept out of the library so that it needs nothing beyond the standard library.
#pragma once

#include "driver/session.h"

namespace vorn {

// Line editing when standard input is a terminal (history in ~/.vorn_history); plain lines
// otherwise.
SessionInput terminalInput();

}  // namespace vorn
