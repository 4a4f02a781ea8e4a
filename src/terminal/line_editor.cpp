// libedit behind SessionInput: el_gets for lines, a history list saved in the home folder,
// and Ctrl-C turned into an interrupted read.
#include "terminal/line_editor.h"

#include <histedit.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "logger.h"

namespace vorn {

namespace {

struct Editor {
    EditLine* line = nullptr;
    History* history = nullptr;
    HistEvent event{};
    std::string prompt;
    std::string historyPath;

    ~Editor() {
        if (history != nullptr && !historyPath.empty()) ::history(history, &event, H_SAVE, historyPath.c_str());
        if (line != nullptr) el_end(line);
        if (history != nullptr) history_end(history);
    }
};

// libedit asks for the prompt through a function that knows only the EditLine.
const char* promptOf(EditLine* line) {
    Editor* editor = nullptr;
    el_get(line, EL_CLIENTDATA, &editor);
    return editor->prompt.c_str();
}

// Ctrl-C interrupts the read in progress; the session then drops the open statement.
void ignoreInterrupt(int) {}

std::string historyFile() {
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0' ? std::string(home) + "/.vorn_history" : std::string();
}

}  // namespace

SessionInput terminalInput() {
    if (::isatty(STDIN_FILENO) == 0) return plainInput();
    auto editor = std::make_shared<Editor>();
    editor->line = el_init("vorn", stdin, stdout, stderr);
    editor->history = history_init();
    ::history(editor->history, &editor->event, H_SETSIZE, 1000);
    ::history(editor->history, &editor->event, H_SETUNIQUE, 1);
    editor->historyPath = historyFile();
    if (!editor->historyPath.empty()) ::history(editor->history, &editor->event, H_LOAD, editor->historyPath.c_str());
    el_set(editor->line, EL_CLIENTDATA, editor.get());
    el_set(editor->line, EL_PROMPT, promptOf);
    el_set(editor->line, EL_EDITOR, "emacs");
    el_set(editor->line, EL_HIST, history, editor->history);
    el_source(editor->line, nullptr);  // the user's ~/.editrc, as every libedit program reads it

    struct sigaction interrupt {};
    interrupt.sa_handler = ignoreInterrupt;
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = 0;  // no SA_RESTART: the read returns, interrupted
    ::sigaction(SIGINT, &interrupt, nullptr);

    SessionInput input;
    input.readLine = [editor](std::string_view prompt) {
        editor->prompt = prompt;
        int count = 0;
        errno = 0;
        const char* got = el_gets(editor->line, &count);
        LineRead read;
        if (got == nullptr || count <= 0) {
            // Ctrl-C, or Ctrl-D: either way what runs next starts on a line of its own.
            consoleWrite("\n");
            consoleFlush();
            if (count == -1 && errno == EINTR) {
                el_reset(editor->line);
                read.kind = LineRead::interrupted;
            }
            return read;
        }
        read.kind = LineRead::line;
        read.text.assign(got, static_cast<std::size_t>(count));
        if (!read.text.empty() && read.text.back() == '\n') read.text.pop_back();
        if (read.text.find_first_not_of(' ') != std::string::npos) {
            ::history(editor->history, &editor->event, H_ENTER, read.text.c_str());
        }
        return read;
    };
    input.greet = [](std::string_view text) {
        consoleWrite(text);
        consoleFlush();
    };
    input.close = [editor] {
        if (!editor->historyPath.empty()) ::history(editor->history, &editor->event, H_SAVE, editor->historyPath.c_str());
    };
    return input;
}

}  // namespace vorn
