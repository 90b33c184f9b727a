// The game program's command line: the option table, the parsed arguments
// and their readers, the help text and the version line.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"

namespace emberlane::args {

// Switches, which take no value, in table order.
inline constexpr std::array<std::string_view, 29> kSwitches = {
    "headless",   "placeholder", "help",   "no-border-scroll", "smoke",    "no-audio", "no-art",
    "autostart",  "talk",        "reload", "no-scripts",       "loot",     "feedback", "xp",
    "rts",        "quests",      "cast",   "charwin",          "shot",     "cutscene", "effects",
    "stress",     "no-intro",    "realtime", "no-tuning",      "tutorial", "no-cloak", "fullscreen",
    "console",
};

// Valued options, each written with one value, in table order. The game log's
// scan of the command line reads this list too, to know which options consume
// the following argument.
inline constexpr std::array<std::string_view, 41> kValued = {
    "frames",         "steps",           "tick",          "width",          "height",
    "title",          "map",             "object-mesh",   "object-texture", "figure-mesh",
    "figure-skin",    "figure-skeleton", "figure-animation", "figure-texture", "terrain-texture",
    "texture-root",   "run-dir",         "dir",           "out",            "metadata",
    "spec",           "install",         "hero",          "walk",           "figure",
    "max-frames",     "corpus",          "talk-npc",      "load",           "save-dir",
    "save-sources",   "save-at",         "hud-shots",     "scenario",       "input",
    "config",         "tuning",          "serve",         "warm",           "log-dir",
    "freegame",
};

bool is_switch(std::string_view name);
bool is_valued(std::string_view name);

// An argument of at least two bytes that begins with "--" is an option: its
// name is the text after "--" up to the first "=", and the text after that
// "=" (possibly empty) its inline value. None for any other argument.
struct OptionWord {
  std::string_view name;
  std::optional<std::string_view> inline_value;
};
std::optional<OptionWord> option_word(std::string_view argument);

// The parsed command line. Built once by the program entry; nothing changes
// it afterwards.
struct Args {
  std::vector<std::string> positional;       // non-option arguments after the first
  std::optional<std::string> command;        // the first non-option argument
  std::map<std::string, std::string> values; // valued options by name (no "--")
  std::set<std::string> flags;               // switches given (no "--")

  bool flag(std::string_view name) const;
  std::optional<std::string> value(std::string_view name) const;
  // None when the option was not given; an error when its text is no
  // unsigned decimal number of the width.
  rw_core::Result<std::optional<std::uint32_t>> u32_of(std::string_view name) const;
  rw_core::Result<std::optional<std::uint64_t>> u64_of(std::string_view name) const;
};

// The arguments without the program path, in order; the first failure as a
// schema error with one line.
rw_core::Result<Args> parse(const std::vector<std::string>& arguments);

// Every switch as "--name", then every valued option as "--name <value>",
// then "--version".
std::vector<std::string> known_options();

// "emberlane VERSION (BUILD)\n"
std::string version_line();
// The whole help text, first line "emberlane VERSION".
std::string help_text();

}  // namespace emberlane::args
