#include "rw/mod/loadorder.hpp"

#include <algorithm>
#include <unordered_map>

#include "rw/core/text.hpp"
#include "rw/mod/modfiles.hpp"
#include "util.hpp"

namespace rw_mod {

using nlohmann::json;
using rw_core::cat;
namespace fs = std::filesystem;

namespace {
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;
}  // namespace

TextResult<std::optional<LoadList>> LoadList::load(const fs::path& folder) {
  const fs::path path = folder / "mods.json";
  auto bytes = detail::read_limited_file(path, kLoadListMaxBytes, false);
  if (!bytes) return fail(bytes.error());
  if (!*bytes) return std::optional<LoadList>();
  auto list = parse(std::string_view(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size()));
  if (!list) return fail(cat(path.string(), ": ", list.error()));
  return std::optional<LoadList>(std::move(*list));
}

TextResult<LoadList> LoadList::parse(std::string_view bytes) {
  auto root = detail::parse_json(bytes);
  if (!root) return fail("not valid JSON: " + root.error());
  if (!root->is_object()) return fail("the load list must be a single JSON object");
  auto mods = root->find("mods");
  if (mods == root->end() || !mods->is_array()) return fail("the load list has no \"mods\" array");
  if (mods->size() > kLoadListMaxEntries) {
    return fail(cat(mods->size(), " entries; the maximum is ", kLoadListMaxEntries));
  }
  LoadList list;
  std::size_t i = 0;
  for (const json& e : *mods) {
    if (!e.is_object()) return fail(cat("entry ", i, " must be an object"));
    LoadEntry entry;
    auto idv = e.find("id");
    if (idv != e.end() && idv->is_string()) entry.id = detail::trim(idv->get_ref<const std::string&>());
    if (!is_plain_id(entry.id)) return fail(cat("entry ", i, " has no plain \"id\""));
    auto pathv = e.find("path");
    if (pathv != e.end() && pathv->is_string()) entry.path = detail::trim(pathv->get_ref<const std::string&>());
    if (entry.path.empty()) return fail(cat("entry ", i, " (\"", entry.id, "\") has no \"path\""));
    auto en = e.find("enabled");
    if (en != e.end() && !en->is_null()) {
      if (!en->is_boolean()) {
        return fail(cat("entry ", i, " (\"", entry.id, "\"): \"enabled\" must be a boolean, got ", detail::compact(*en)));
      }
      entry.enabled = en->get<bool>();
    }
    list.entries.push_back(std::move(entry));
    ++i;
  }
  return list;
}

std::string LoadError::describe() const {
  return std::visit(
      Overloaded{
          [](const ListedTwice& e) {
            return cat("mod \"", e.id, "\" is listed twice (entries ", e.first, " and ", e.second, ")");
          },
          [](const BadEntry& e) {
            if (e.declared) return cat("entry ", e.index, " names \"", e.id, "\" but its folder declares \"", *e.declared, "\"");
            return cat("entry ", e.index, " (\"", e.id, "\"): ", e.problem);
          },
          [](const NotEnabled& e) {
            return cat("mod \"", e.id, "\" depends on \"", e.dependency, "\", which is not enabled");
          },
          [](const LoadsAfter& e) {
            return cat("mod \"", e.id, e.is_dependency ? "\" depends on \"" : "\" must load after \"", e.other,
                       "\", which loads after it");
          },
          [](const TooOld& e) {
            return cat("mod \"", e.id, "\" needs \"", e.dependency, "\" ", e.needed.to_string(), " or newer; ",
                       e.found.to_string(), " is enabled");
          },
          [](const Cycle& e) {
            std::string out = "the dependencies form a cycle: ";
            for (std::size_t i = 0; i < e.ids.size(); ++i) out += cat(i ? " -> " : "", e.ids[i]);
            return out;
          },
      },
      value);
}

LoadPlan::Outcome LoadPlan::build(const fs::path& mount_root) {
  auto list = LoadList::load(mount_root);
  if (!list) return list.error();
  const fs::path list_path = mount_root / "mods.json";
  if (!*list) {
    LoadPlan plan;
    plan.rule = kLoadListRule;
    plan.notes.push_back(cat(list_path.string(), " is absent; no mods are enabled (the plain game)"));
    return plan;
  }
  auto planned = from_list(**list, mount_root);
  if (auto* errors = std::get_if<std::vector<LoadError>>(&planned)) return std::move(*errors);
  LoadPlan plan = std::move(std::get<LoadPlan>(planned));
  plan.list_path = list_path;
  return plan;
}

namespace {

// The first dependency cycle among the planned mods, found depth-first with
// an explicit stack; its members in plan order, the first repeated at the end.
std::optional<std::vector<std::string>> dependency_cycle(const std::vector<PlannedMod>& mods,
                                                         const std::unordered_map<std::string, std::size_t>& at) {
  enum class State : std::uint8_t { Unvisited, InProgress, Finished };
  std::vector<State> state(mods.size(), State::Unvisited);
  std::vector<std::vector<std::size_t>> edges(mods.size());
  for (std::size_t m = 0; m < mods.size(); ++m) {
    for (const Dependency& d : mods[m].depends) {
      if (auto it = at.find(d.id); it != at.end()) edges[m].push_back(it->second);
    }
  }
  for (std::size_t start = 0; start < mods.size(); ++start) {
    if (state[start] != State::Unvisited) continue;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{start, 0}};
    state[start] = State::InProgress;
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      if (next == edges[node].size()) {
        state[node] = State::Finished;
        stack.pop_back();
        continue;
      }
      const std::size_t target = edges[node][next++];
      if (state[target] == State::Unvisited) {
        state[target] = State::InProgress;
        stack.emplace_back(target, 0);
      } else if (state[target] == State::InProgress) {
        std::vector<std::size_t> members;
        auto it = std::find_if(stack.begin(), stack.end(), [&](const auto& f) { return f.first == target; });
        for (; it != stack.end(); ++it) members.push_back(it->first);
        std::sort(members.begin(), members.end());
        std::vector<std::string> ids;
        for (std::size_t m : members) ids.push_back(mods[m].id);
        ids.push_back(ids.front());
        return ids;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::variant<LoadPlan, std::vector<LoadError>> LoadPlan::from_list(const LoadList& list, const fs::path& base) {
  LoadPlan plan;
  plan.rule = kLoadListRule;
  std::vector<LoadError> errors;
  std::unordered_map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    const LoadEntry& e = list.entries[i];
    if (!e.enabled) {
      plan.notes.push_back(cat("entry ", i, " (\"", e.id, "\") is disabled and does not load"));
      continue;
    }
    if (auto [it, fresh] = seen.emplace(e.id, i); !fresh) {
      errors.push_back({LoadError::ListedTwice{e.id, it->second, i}});
      continue;
    }
    const fs::path p(e.path);
    const fs::path directory = p.is_absolute() ? p : base / p;
    auto files = ModFiles::open(directory);
    if (!files) {
      errors.push_back({LoadError::BadEntry{i, e.id, files.error(), std::nullopt}});
      continue;
    }
    auto manifest = files->manifest();
    if (!manifest) {
      errors.push_back({LoadError::BadEntry{i, e.id, manifest.error(), std::nullopt}});
      continue;
    }
    PlannedMod mod;
    mod.order = plan.mods.size();
    mod.id = e.id;
    mod.directory = directory;
    if (!*manifest) {
      plan.notes.push_back(cat("mod \"", e.id, "\" has no rwmod.json (", (directory / "rwmod.json").string(),
                               "); it loads as version 0 with no dependencies"));
      mod.name = e.id;
      plan.mods.push_back(std::move(mod));
      continue;
    }
    ModManifest& m = **manifest;
    if (m.kind == ModKind::Campaign || m.kind == ModKind::Overhaul) {
      plan.notes.push_back(cat("entry ", i, " (\"", e.id, "\") is ", m.kind == ModKind::Campaign ? "a campaign" : "an overhaul",
                               ": played from the menu, only while it runs; it is not loaded as a mod"));
      continue;
    }
    if (m.id != e.id) {
      errors.push_back({LoadError::BadEntry{i, e.id, cat((directory / "rwmod.json").string(), " declares \"", m.id, "\""), m.id}});
      continue;
    }
    mod.name = std::move(m.name);
    mod.version = m.version;
    mod.has_manifest = true;
    mod.depends = std::move(m.depends);
    mod.load_after = std::move(m.load_after);
    mod.claims = std::move(m.claims);
    plan.mods.push_back(std::move(mod));
  }

  std::unordered_map<std::string, std::size_t> at;
  for (const PlannedMod& m : plan.mods) at.emplace(m.id, m.order);
  for (const PlannedMod& m : plan.mods) {
    for (const Dependency& d : m.depends) {
      auto it = at.find(d.id);
      if (it == at.end()) {
        errors.push_back({LoadError::NotEnabled{m.id, d.id}});
      } else if (it->second >= m.order) {
        errors.push_back({LoadError::LoadsAfter{m.id, d.id, true}});
      } else if (d.min_version && plan.mods[it->second].version < *d.min_version) {
        errors.push_back({LoadError::TooOld{m.id, d.id, *d.min_version, plan.mods[it->second].version}});
      }
    }
    for (const std::string& a : m.load_after) {
      auto it = at.find(a);
      if (it != at.end() && it->second >= m.order) errors.push_back({LoadError::LoadsAfter{m.id, a, false}});
    }
  }
  if (auto cycle = dependency_cycle(plan.mods, at)) errors.push_back({LoadError::Cycle{std::move(*cycle)}});

  if (!errors.empty()) {
    std::vector<std::pair<std::string, std::size_t>> keyed;
    for (std::size_t i = 0; i < errors.size(); ++i) keyed.emplace_back(errors[i].describe(), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LoadError> sorted;
    for (const auto& [text, i] : keyed) sorted.push_back(std::move(errors[i]));
    return sorted;
  }
  return plan;
}

}  // namespace rw_mod
