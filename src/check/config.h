// The checker's configuration file, .vorn-check: in a program's folder or the nearest one
// above it, lines `disable=CODE[,CODE...]`, `disable[PATTERN]=CODE[,CODE...]` for the programs
// whose path from the file's folder (or, for a pattern without a /, whose name) the shell
// pattern matches, `hints=yes|no`, and `explain=yes|no` for the interactive session, and #
// comments.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "analysis/codes.h"

namespace vorn::check {

struct Settings {
    std::vector<Code> disabled;
    // Codes disabled for some programs only: those `pattern` matches.
    struct ForPrograms {
        std::string pattern;
        std::vector<Code> disabled;
    };
    std::vector<ForPrograms> disabledFor;
    std::optional<bool> hints;  // unset: as the command line says
    std::optional<bool> explain;  // whether vorn -i explains silent statements; unset: yes

    // The codes disabled for the program at `path`, from the folder of the file they are read from.
    std::vector<Code> disabledAt(const std::filesystem::path& path) const;
};

// Reads a configuration file's text; gives the settings, or "LINE: problem". `known` says
// which codes a disable= line may name.
std::variant<Settings, std::string> parseSettings(std::string_view text, std::optional<Code> (*known)(std::string_view));

// Finds the configuration of the programs in each folder, reading each file once.
class SettingsFinder {
public:
    explicit SettingsFinder(std::optional<Code> (*known)(std::string_view)) : known_(known) {}

    // The settings of the nearest .vorn-check at or above `folder`, with the file's path; none
    // when there is no such file; or the path and why it cannot be used.
    struct Found {
        std::filesystem::path file;
        Settings settings;
        std::string problem;  // empty when the settings are good
    };
    std::optional<Found> settingsFor(const std::filesystem::path& folder);

private:
    std::optional<Code> (*known_)(std::string_view);
    std::map<std::filesystem::path, std::optional<Found>> byFolder_;
};

}  // namespace vorn::check
