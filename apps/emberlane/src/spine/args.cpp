#include "spine/args.hpp"

#include <algorithm>
#include <limits>

#include "rw/core/text.hpp"
#include "spine/version.hpp"

namespace emberlane::args {
namespace {

using rw_core::Error;
using rw_core::ErrorKind;

Error schema(std::string line) { return Error(ErrorKind::Schema, std::move(line)); }

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// A decimal number with at most one leading "+", no sign otherwise, no
// blanks, no larger than `max`.
std::optional<std::uint64_t> read_unsigned(std::string_view text, std::uint64_t max) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (v > (max - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  return v;
}

rw_core::Result<std::optional<std::uint64_t>> integer_of(const Args& a, std::string_view name, std::uint64_t max) {
  auto text = a.value(name);
  if (!text) return std::optional<std::uint64_t>();
  auto v = read_unsigned(*text, max);
  if (!v) return schema(rw_core::cat("--", name, " expects an integer, got '", *text, "'"));
  return std::optional<std::uint64_t>(*v);
}

// The block of the help text after its first line.
constexpr std::string_view kHelpBody = R"HELP(
A bounded windowed front over the same sim and render path as the offscreen captures.

USAGE:
  emberlane [OPTIONS]
  emberlane play --map FILE.map [PLAY OPTIONS]   (also: emberlane --map FILE.map)
  emberlane sheet <render|assemble|template> [OPTIONS]

GAME OPTIONS (the game itself: `emberlane` or `emberlane run`):
  --install DIR           the install (a folder with pak/); default: beside the exe, the
                          settings file's Game.Install, the registry, Steam, GOG/retail folders
  --fullscreen            open borderless-fullscreen whatever the settings' window row says
  --no-cloak              no cloaked map change at a portal (CAMPAIGN-01-20)
  --console               show the log lines in a console window (a release exe has none;
                          started from a terminal it prints there without this)
  --log-dir DIR           write the game log and crash files into DIR (default: the
                          per-user Emberlane\logs folder; EMBERLANE_LOG_DIR does the same)
  --freegame STEM         start the free game on that map at once (the editor's try-on-
                          a-skirmish-map launch): no menu, no pre-game step, the
                          ready-made hero

PLAY OPTIONS (live view: WASD/arrows scroll, wheel or PgUp/PgDn zoom, Q/E or middle drag
  rotate, Space centres on the hero, left click sends the hero running, Esc quits):
  --install DIR           the install (pak/, data/); default: found beside the exe,
                          in the settings file, in the registry or in a Steam library
  --hero X,Y              spawn the hero at a cell (default: owner-1 unit-0 figure, else map centre)
  --figure N              control figure N instead
  --walk X,Y              order the hero to run there at start
  --no-border-scroll      switch edge scrolling off
  --max-frames N          close after N frames
  --headless --steps N    one offscreen frame (play.png in the run dir) after N ticks

RUN OPTIONS:
  --headless              run the bounded path with no window
  --frames N              frames to render (default 60)
  --steps N               game ticks to step before rendering (default 0)
  --map PATH              a .map to build the world from
  --object-mesh PATH      a .msb/.msh drawn at each entity's cell
  --object-texture PATH   a texture applied to every object material
  --figure-mesh PATH      a figure's .msb
  --figure-skin PATH      the figure's .bsi
  --figure-skeleton PATH  the figure's .bor
  --figure-animation PATH the figure's .bob
  --figure-texture PATH   a texture applied to every figure material
  --terrain-texture PATH  a texture for the terrain
  --texture-root PATH     the tree a material's texture name resolves under
  --placeholder           draw a placeholder cube for entities with no mesh
  --tick N                the tick the figures animate at (default: the world's tick)
  --width N --height N    the capture resolution (default 640x480)
  --title TEXT            the window title
  --run-dir DIR           a run directory relative to the working directory
  --out FILE              the image path under the run directory (default frame.png)
  --metadata FILE         the sidecar path under the run directory
  --scenario NAME|FILE    play a scenario in the window (apps/emberlane/scenarios)
  --input inject|os       how the script's clicks and keys reach the window
  --realtime              run the scenario on the wall clock (default: the fixed clock,
                          one sim tick per frame and waits counted in ticks)

SHEET OPTIONS:
  --spec FILE             the review sheet spec (emberlane.review.sheet.v1)
  --dir DIR               the sheet directory (render: output; assemble: input)
  --run-dir DIR           the run root for a sheet with no --dir

  --help, --version
)HELP";

}  // namespace

bool is_switch(std::string_view name) { return listed(kSwitches, name); }
bool is_valued(std::string_view name) { return listed(kValued, name); }

std::optional<OptionWord> option_word(std::string_view argument) {
  if (argument.size() < 2 || argument.substr(0, 2) != "--") return std::nullopt;
  OptionWord word{argument.substr(2), std::nullopt};
  if (auto eq = word.name.find('='); eq != std::string_view::npos) {
    word.inline_value = word.name.substr(eq + 1);
    word.name = word.name.substr(0, eq);
  }
  return word;
}

bool Args::flag(std::string_view name) const { return flags.find(std::string(name)) != flags.end(); }

std::optional<std::string> Args::value(std::string_view name) const {
  auto it = values.find(std::string(name));
  if (it == values.end()) return std::nullopt;
  return it->second;
}

rw_core::Result<std::optional<std::uint32_t>> Args::u32_of(std::string_view name) const {
  RW_TRY_ASSIGN(auto v, integer_of(*this, name, std::numeric_limits<std::uint32_t>::max()));
  if (!v) return std::optional<std::uint32_t>();
  return std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v));
}

rw_core::Result<std::optional<std::uint64_t>> Args::u64_of(std::string_view name) const {
  return integer_of(*this, name, std::numeric_limits<std::uint64_t>::max());
}

rw_core::Result<Args> parse(const std::vector<std::string>& arguments) {
  Args out;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    const auto word = option_word(arg);
    if (!word) {
      if (!out.command) {
        out.command = arg;
      } else {
        out.positional.push_back(arg);
      }
      continue;
    }
    const std::string name(word->name);
    const auto inline_value = word->inline_value;
    if (name == "version") {
      out.flags.insert(name);
    } else if (is_switch(name)) {
      if (inline_value) return schema(rw_core::cat("--", name, " is a flag and takes no value"));
      out.flags.insert(name);
    } else if (is_valued(name)) {
      std::string value;
      if (inline_value) {
        value = std::string(*inline_value);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return schema(rw_core::cat("--", name, " needs a value (--", name, " <value>)"));
      }
      out.values[name] = std::move(value);
    } else {
      std::string known;
      for (const auto& k : known_options()) {
        if (!known.empty()) known += ", ";
        known += k;
      }
      return schema(rw_core::cat("unknown option --", name, "; known options: ", known));
    }
  }
  return out;
}

std::vector<std::string> known_options() {
  std::vector<std::string> out;
  out.reserve(kSwitches.size() + kValued.size() + 1);
  for (auto name : kSwitches) out.push_back(rw_core::cat("--", name));
  for (auto name : kValued) out.push_back(rw_core::cat("--", name, " <value>"));
  out.emplace_back("--version");
  return out;
}

std::string version_line() { return rw_core::cat("emberlane ", build::version(), " (", build::build_id(), ")\n"); }

std::string help_text() { return rw_core::cat("emberlane ", build::version(), "\n", kHelpBody); }

}  // namespace emberlane::args
