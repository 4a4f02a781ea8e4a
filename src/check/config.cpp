// Reading and finding the checker's configuration files.
#include "check/config.h"

#include <fnmatch.h>

#include <fstream>
#include <sstream>

namespace vorn::check {

namespace {

// Turns the text of a .vorn-check file into Settings and finds which such file governs a folder.
// settingsFor looks in the folder, then climbs parent by parent until it meets a regular file,
// which it reads whole and hands to parseSettings together with `known_`, the judge of code names.
// The outcome, whether settings, a problem or no file, stays in `byFolder_`, so a later edit to a
// file already read goes unseen by the same finder. disabledAt then combines the general codes
// with those whose pattern matches one program.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::variant<Settings, std::string> parseSettings(std::string_view text, std::optional<Code> (*known)(std::string_view)) {
    Settings settings;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = trimmed(text.substr(0, end));
        // Without a final newline `end` is the size of the text, and removing one more than that
        // is undefined, so the step is capped.
        text.remove_prefix(std::min(end + 1, text.size()));
        ++number;
        if (line.empty() || line.starts_with('#')) continue;
        const std::string at = std::to_string(number) + ": ";
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return at + "a line is KEY=VALUE";
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "disable" || (key.starts_with("disable[") && key.ends_with(']'))) {
            std::vector<Code>* codes = &settings.disabled;
            if (key != "disable") {
                // `disable[` takes 8 characters and `]` one more: `disable[a*]` is 11 long, so 2
                // characters are taken from position 8, giving `a*`.
                const std::string_view pattern = trimmed(key.substr(8, key.size() - 9));
                if (pattern.empty()) return at + "disable[] needs a pattern of programs";
                codes = &settings.disabledFor.emplace_back(Settings::ForPrograms{std::string(pattern), {}}).disabled;
            }
            // With `<=`, an empty value or a trailing comma still puts an empty name to `known`,
            // rather than being passed over.
            for (std::size_t from = 0; from <= value.size();) {
                const std::size_t comma = std::min(value.find(',', from), value.size());
                const std::string_view name = trimmed(value.substr(from, comma - from));
                const std::optional<Code> code = known(name);
                if (!code) return at + "unknown code '" + std::string(name) + "'";
                codes->push_back(*code);
                from = comma + 1;
            }
        } else if (key == "hints" || key == "explain") {
            if (value != "yes" && value != "no") return at + std::string(key) + " is yes or no";
            (key == "hints" ? settings.hints : settings.explain) = value == "yes";
        } else {
            return at + "unknown setting '" + std::string(key) + "'";
        }
    }
    return settings;
}

std::vector<Code> Settings::disabledAt(const std::filesystem::path& path) const {
    std::vector<Code> codes = disabled;
    const std::string relative = path.generic_string();
    const std::string name = path.filename().string();
    for (const ForPrograms& some : disabledFor) {
        // A pattern with a / is of the whole path, where * stops at a /; one without, of the name.
        const bool ofPath = some.pattern.find('/') != std::string::npos;
        if (::fnmatch(some.pattern.c_str(), (ofPath ? relative : name).c_str(), ofPath ? FNM_PATHNAME : 0) == 0) {
            codes.insert(codes.end(), some.disabled.begin(), some.disabled.end());
        }
    }
    return codes;
}

std::optional<SettingsFinder::Found> SettingsFinder::settingsFor(const std::filesystem::path& folder) {
    const auto cached = byFolder_.find(folder);
    if (cached != byFolder_.end()) return cached->second;
    std::optional<Found> found;
    const std::filesystem::path file = folder / ".vorn-check";
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // The path is set before reading, so that a problem can be reported with its file; a bad
        // file also ends the search, and no parent is tried.
        found = Found{file, {}, {}};
        if (!in && !in.eof()) {
            found->problem = "cannot be read";
        } else {
            std::variant<Settings, std::string> parsed = parseSettings(text.str(), known_);
            if (std::string* problem = std::get_if<std::string>(&parsed)) {
                found->problem = std::move(*problem);
            } else {
                found->settings = std::move(std::get<Settings>(parsed));
            }
        }
    } else if (folder.has_parent_path() && folder.parent_path() != folder) {
        // The climb follows the path as written: `a/b` leads to `a` and stops there, and the root
        // stops because it is its own parent. Each folder passed is cached by its own call.
        found = settingsFor(folder.parent_path());
    }
    byFolder_[folder] = found;
    return found;
}

}  // namespace vorn::check
