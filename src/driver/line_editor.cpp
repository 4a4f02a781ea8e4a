// libedit behind SessionInput: el_gets for lines, a history list saved in the home folder,
// and Ctrl-C turned into an interrupted read.
#include "driver/line_editor.h"

#include "analysis/utf8.h"

#include <histedit.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <optional>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "driver/console.h"
#include "logger.h"

namespace vorn {

namespace {

struct Editor {
    EditLine* line = nullptr;
    History* history = nullptr;
    HistEvent event{};
    std::string prompt;
    std::string historyPath;
    std::string pending;  // bytes read from the terminal that no character has taken yet
    bool interrupted = false;  // Ctrl-C came during this line's read
    locale_t displayLocale = static_cast<locale_t>(nullptr);  // the user's, for libedit's display alone
    bool saved = false;

    // Writes the history to its file, once: at the session's close, or else at the end.
    void saveHistory() {
        if (saved || history == nullptr || historyPath.empty()) return;
        saved = true;
        ::history(history, &event, H_SAVE, historyPath.c_str());
    }

    ~Editor() {
        saveHistory();
        if (line != nullptr) el_end(line);
        if (history != nullptr) history_end(history);
        if (displayLocale != static_cast<locale_t>(nullptr)) freelocale(displayLocale);
    }
};

// Uses a locale on this thread for as long as it lives (none: the default stays), and keeps
// errno as the work inside left it.
class LocaleInUse {
public:
    explicit LocaleInUse(locale_t locale)
        : previous_(locale != static_cast<locale_t>(nullptr) ? uselocale(locale) : static_cast<locale_t>(nullptr)) {}
    ~LocaleInUse() {
        const int error = errno;
        if (previous_ != static_cast<locale_t>(nullptr)) uselocale(previous_);
        errno = error;
    }
    LocaleInUse(const LocaleInUse&) = delete;
    LocaleInUse& operator=(const LocaleInUse&) = delete;

private:
    locale_t previous_;
};

// libedit reads characters through the locale, and drops every byte that it cannot decode.
// The session reads them itself instead, so that a line keeps the bytes typed, as a file
// does: UTF-8 becomes its characters, and any other byte above 127 a stand-in character
// (U+DC80 to U+DCFF) that is turned back into the byte when the line is taken.
constexpr wchar_t standInBase = 0xDC00;

// Set by Ctrl-C (SIGINT), which interrupts the read in progress.
volatile std::sig_atomic_t interruptArrived = 0;

void noteInterrupt(int) { interruptArrived = 1; }

// One byte from the terminal; 1, or 0 at the end of input, or -1 with errno (EINTR on Ctrl-C).
int readByte(Editor& editor, unsigned char& byte) {
    if (!editor.pending.empty()) {
        byte = static_cast<unsigned char>(editor.pending.front());
        editor.pending.erase(0, 1);
        return 1;
    }
    while (true) {
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got >= 0) return static_cast<int>(got);
        if (errno != EINTR) return -1;
        if (interruptArrived != 0) {
            editor.interrupted = true;
            return -1;
        }
    }
}

// The UTF-8 character that starts with `lead`, or nullopt when the bytes are no such character:
// as many bytes as the lead asks for are read, until one is no continuation byte.
std::optional<wchar_t> readUtf8(Editor& editor, unsigned char lead) {
    const std::size_t length = sequenceLengthOf(lead);
    if (length == 1) return std::nullopt;
    std::string bytes(1, static_cast<char>(lead));
    while (bytes.size() < length) {
        unsigned char next = 0;
        if (readByte(editor, next) != 1) break;
        bytes.push_back(static_cast<char>(next));
        if ((next & 0xC0) != 0x80) break;
    }
    const DecodedChar decoded = decodeUtf8(bytes, 0);
    if (decoded.valid && decoded.length == bytes.size()) return static_cast<wchar_t>(decoded.code);
    editor.pending.insert(0, bytes.substr(1));  // each byte then stands for itself
    return std::nullopt;
}

int readCharacter(EditLine* line, wchar_t* character) {
    Editor* editor = nullptr;
    el_get(line, EL_CLIENTDATA, &editor);
    // Once Ctrl-C came, every read fails as it did: whatever libedit was reading for (the line,
    // a history search, the key after a prefix) gives up, and el_wgets returns.
    if (editor->interrupted) {
        errno = EINTR;
        return -1;
    }
    unsigned char lead = 0;
    const int got = readByte(*editor, lead);
    if (got != 1) return got;
    if (lead < 0x80) {
        *character = lead;
    } else {
        *character = readUtf8(*editor, lead).value_or(standInBase + lead);
    }
    return 1;
}

// The bytes a line of characters stands for: UTF-8, and each stand-in its own byte.
std::string bytesOf(const wchar_t* characters, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        const auto c = static_cast<std::uint32_t>(characters[i]);
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else if (c >= standInBase + 0x80 && c <= standInBase + 0xFF) {
            bytes.push_back(static_cast<char>(c - standInBase));
        } else if (c < 0x800) {
            bytes += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
            bytes += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                      static_cast<char>(0x80 | (c & 0x3F))};
        } else {
            bytes += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                      static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        }
    }
    return bytes;
}

// libedit asks for the prompt through a function that knows only the EditLine.
const char* promptOf(EditLine* line) {
    Editor* editor = nullptr;
    el_get(line, EL_CLIENTDATA, &editor);
    return editor->prompt.c_str();
}

std::string historyFile() {
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0' ? std::string(home) + "/.vorn_history" : std::string();
}

// The user's locale where it is UTF-8, and C.UTF-8 where it is not: in a locale of single
// bytes (the C locale) libedit drops every character past ASCII from the line, which the
// session reads as UTF-8 whatever the locale.
locale_t displayLocale() {
    const locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (user != static_cast<locale_t>(nullptr) && std::string_view(nl_langinfo_l(CODESET, user)) == "UTF-8") return user;
    if (user != static_cast<locale_t>(nullptr)) freelocale(user);
    return newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
}

}  // namespace

SessionInput terminalInput() {
    if (::isatty(STDIN_FILENO) == 0) return plainInput();
    auto editor = std::make_shared<Editor>();
    // libedit sets up its keys and shows characters through the user's locale, used only while
    // it does: the run itself keeps the default locale that number words are read in.
    editor->displayLocale = displayLocale();
    const LocaleInUse setUp(editor->displayLocale);
    editor->line = el_init("vorn", stdin, stdout, stderr);
    editor->history = history_init();
    // Without its editor (no memory, or no terminal it knows), the session still reads lines.
    if (editor->line == nullptr || editor->history == nullptr) return plainInput();
    ::history(editor->history, &editor->event, H_SETSIZE, 1000);
    ::history(editor->history, &editor->event, H_SETUNIQUE, 1);
    editor->historyPath = historyFile();
    if (!editor->historyPath.empty()) ::history(editor->history, &editor->event, H_LOAD, editor->historyPath.c_str());
    el_set(editor->line, EL_CLIENTDATA, editor.get());
    el_set(editor->line, EL_PROMPT, promptOf);
    el_set(editor->line, EL_EDITOR, "emacs");
    el_set(editor->line, EL_HIST, history, editor->history);
    el_set(editor->line, EL_GETCFN, readCharacter);
    el_source(editor->line, nullptr);  // the user's ~/.editrc, as every libedit program reads it

    struct sigaction interrupt {};
    interrupt.sa_handler = noteInterrupt;
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = 0;  // no SA_RESTART: the read returns, interrupted
    ::sigaction(SIGINT, &interrupt, nullptr);

    SessionInput input;
    input.readLine = [editor](std::string_view prompt) {
        editor->prompt = prompt;
        editor->interrupted = false;
        interruptArrived = 0;
        int count = 0;
        errno = 0;
        const wchar_t* got = nullptr;
        {
            const LocaleInUse reading(editor->displayLocale);
            got = el_wgets(editor->line, &count);
        }
        LineRead read;
        // Ctrl-C, wherever libedit was when it came, drops the line; libedit may have ended a
        // history search on it as at the end of input, so the flag, not what el_wgets gave,
        // tells it from Ctrl-D.
        if (editor->interrupted || got == nullptr || count <= 0) {
            // Either way what runs next starts on a line of its own.
            consoleWrite("\n");
            consoleFlush();
            if (editor->interrupted) {
                editor->pending.clear();
                el_reset(editor->line);
                read.kind = LineRead::interrupted;
            }
            return read;
        }
        read.kind = LineRead::line;
        read.text = bytesOf(got, count);
        if (!read.text.empty() && read.text.back() == '\n') read.text.pop_back();
        return read;
    };
    input.remember = [editor](std::string_view statement) {
        ::history(editor->history, &editor->event, H_ENTER, std::string(statement).c_str());
    };
    input.greet = [](std::string_view text) {
        consoleWrite(text);
        consoleFlush();
    };
    input.close = [editor] { editor->saveHistory(); };
    // Dim, beneath the statement, where a person reads what it printed.
    if (::isatty(STDOUT_FILENO) != 0) {
        input.explain = [](std::string_view text) {
            consoleWrite("\x1b[2m");
            consoleWrite(text);
            consoleWrite("\x1b[0m\n");
            consoleFlush();
        };
    }
    return input;
}

}  // namespace vorn
