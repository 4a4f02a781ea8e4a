// Writes the benchmark workloads: deterministic (fixed seed), sizes given on the command line.
//
//   generate hello DIR               hello.vorn and the same program for each peer
//   generate print DIR [LINES]       print.vorn, its peers, and print.out (the output itself)
//   generate front FILE [BYTES]      statements that print nothing, of every kind of word, print
//                                    and exit among them
//   generate front-plain FILE [BYTES]  the same without print, exit or other words of p or e
//   generate SHAPE FILE SIZE         words | literal | empties | escapes | unterminated
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A small generator whose sequence is the same on every platform.
class Random {
public:
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

private:
    std::uint64_t state_ = 0x9e3779b97f4a7c15ULL;
};

void write(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
        std::cerr << "generate: cannot write " << path << "\n";
        std::exit(1);
    }
}

void hello(const std::string& dir) {
    write(dir + "/hello.vorn", "print \"hello\";\n");
    write(dir + "/hello.sh", "echo hello\n");
    write(dir + "/hello.lua", "print(\"hello\")\n");
    write(dir + "/hello.awk", "BEGIN { print \"hello\" }\n");
    write(dir + "/hello.pl", "print \"hello\\n\";\n");
    write(dir + "/hello.py", "print(\"hello\")\n");
}

// One value a line, cycling an integer, a decimal, a string with a blank and a boolean.
void print(const std::string& dir, std::size_t lines) {
    Random random;
    std::string vorn, sh, lua, awk = "BEGIN {\n", pl, output;
    for (std::size_t i = 0; i < lines; ++i) {
        std::string value;
        std::string shown;
        switch (i % 4) {
            case 0:
                value = std::to_string(random.below(1000000));
                shown = value;
                break;
            case 1:
                value = std::to_string(random.below(1000)) + "." + std::to_string(1 + random.below(9));
                shown = value;
                break;
            case 2:
                shown = "hello world";
                value = "\"" + shown + "\"";
                break;
            default:
                shown = random.below(2) == 0 ? "true" : "false";
                value = shown;
                break;
        }
        vorn += "print " + value + ";\n";
        sh += "echo " + (i % 4 == 2 ? value : shown) + "\n";
        // LuaJIT takes at most 65536 constants a function: the lines go in functions of 10,000.
        if (i % 10000 == 0) lua += i == 0 ? "function run()\n" : "end run()\nfunction run()\n";
        lua += "print(" + value + ")\n";
        awk += "print " + (i % 4 == 3 ? "\"" + shown + "\"" : value) + "\n";
        pl += "print " + (i % 4 == 3 ? "\"" + shown + "\"" : value) + ", \"\\n\";\n";
        output += shown + "\n";
    }
    awk += "}\n";
    if (lines != 0) lua += "end run()\n";
    write(dir + "/print.vorn", vorn);
    write(dir + "/print.sh", sh);
    write(dir + "/print.lua", lua);
    write(dir + "/print.awk", awk);
    write(dir + "/print.pl", pl);
    write(dir + "/print.out", output);
}

// Statements of one to twelve words that print nothing, with empty statements between. As in
// code, about one statement in six holds a print or an exit (`print ;`, `exit ;`: a statement's
// end cancels them), and other words begin with p or e; `plain` leaves out both, for the
// splitter's shortcut over blocks in which no word can be print or exit.
void front(const std::string& path, std::size_t bytes, bool plain) {
    std::vector<std::string_view> words = {
        "fun", "return", "int", "{", "}", "(", ")", "+", "-", "*", "/", "main", "value_1",
        "x", "counter", "42", "-7", "007", "2147483648", "3.25", "-0.5", ".5", "1e5", "2.5e-3",
        "0x1f", "inf", "nan", "1e999", "5abc", "true", "false", "\"hello world\"",
        "\"a, b; c\"", "\"\"", ",", "say\"hi there\"now", "a\\;b"};
    if (!plain) words.insert(words.end(), {"point", "each", "else", "error", "pair", "push", "printer", "exits"});
    Random random;
    std::string text;
    text.reserve(bytes + 128);
    while (text.size() < bytes) {
        if (random.below(10) == 0) {
            text += ";";
            continue;
        }
        if (!plain && random.below(6) == 0) {
            text += random.below(2) == 0 ? "print " : "exit ";
        } else {
            for (std::size_t n = 1 + random.below(12); n > 0; --n) {
                text += words[random.below(words.size())];
                text += ' ';
            }
        }
        text += random.below(4) == 0 ? ";\n" : "; ";
    }
    write(path, text);
}

void shape(std::string_view kind, const std::string& path, std::size_t size) {
    std::string text;
    if (kind == "words") {
        // One statement of SIZE words.
        const std::vector<std::string_view> words = {"x", "42", "3.5", "fun", "\"s t\"", "true", "("};
        Random random;
        for (std::size_t i = 0; i < size; ++i) {
            text += words[random.below(words.size())];
            text += ' ';
        }
        text += ";\n";
    } else if (kind == "literal") {
        text = "print \"" + std::string(size, 'a') + "\";\n";
    } else if (kind == "empties") {
        text = std::string(size, ';');
    } else if (kind == "escapes") {
        const std::string_view shielded = "; \"\\,(){}ab";
        Random random;
        text = "print ";
        for (std::size_t i = 0; i < size / 2; ++i) {
            text += '\\';
            text += shielded[random.below(shielded.size())];
        }
        text += ";\n";
    } else if (kind == "unterminated") {
        text = "print \"" + std::string(size, 'u');
    } else {
        std::cerr << "generate: unknown workload " << kind << "\n";
        std::exit(2);
    }
    write(path, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: generate hello|print|front|front-plain|words|literal|empties|escapes|unterminated PATH [SIZE]\n";
        return 2;
    }
    const std::string_view kind = argv[1];
    const std::string path = argv[2];
    const std::size_t size = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 0;
    if (kind == "hello") {
        hello(path);
    } else if (kind == "print") {
        print(path, size != 0 ? size : 1000000);
    } else if (kind == "front" || kind == "front-plain") {
        front(path, size != 0 ? size : 100000000, kind == "front-plain");
    } else {
        shape(kind, path, size);
    }
    return 0;
}
