// The checking pass over a whole text, and the walks over its call graph.
#include "wgsl/program.hpp"

#include <set>
#include <utility>

namespace rw_gpu::wgsl::detail {

namespace {

// A depth-first walk over the globals each global uses, from `root`, in an
// explicit stack so that a long call chain needs no deeper native stack.
// `state` says per global: 0 not seen, 1 on the current path, 2 done; walks
// that share it skip what an earlier one finished. Each finished global is
// appended to `order` (if given) after everything it uses. Meeting a global
// that is still on the path is a recursive call.
void walk(const std::vector<Global>& globals, int root, std::vector<char>& state, std::vector<int>* order) {
  if (state[static_cast<std::size_t>(root)] != 0) return;
  std::vector<std::pair<int, std::set<int>::const_iterator>> path;
  auto enter = [&](int gi) {
    state[static_cast<std::size_t>(gi)] = 1;
    path.emplace_back(gi, globals[static_cast<std::size_t>(gi)].deps.begin());
  };
  enter(root);
  while (!path.empty()) {
    auto& [gi, next] = path.back();
    const Global& g = globals[static_cast<std::size_t>(gi)];
    if (next != g.deps.end()) {
      int dep = *next++;
      const Global& d = globals[static_cast<std::size_t>(dep)];
      if (state[static_cast<std::size_t>(dep)] == 1)
        fail(d.d ? d.d->loc : Loc{}, "recursion is not allowed ('" + d.name + "')");
      if (state[static_cast<std::size_t>(dep)] == 0) enter(dep);
      continue;
    }
    state[static_cast<std::size_t>(gi)] = 2;
    if (order) order->push_back(gi);
    path.pop_back();
  }
}

}  // namespace

std::vector<int> reach_from(const std::vector<Global>& globals, int root) {
  std::vector<char> state(globals.size(), 0);
  std::vector<int> order;
  walk(globals, root, state, &order);
  return order;
}

Program::Program(std::string_view text) : module_(parse(text)) {
  for (const auto& [loc, name] : module_.enables) {
    if (name == "f16") unsupported(loc, "'enable f16' needs the shader-f16 feature, which the device layer does not offer");
    if (name == "clip_distances" || name == "dual_source_blending" || name == "subgroups")
      unsupported(loc, "extension '" + name + "' is not supported");
    fail(loc, "unknown extension '" + name + "'");
  }
  collect();
  for (const Global& g : globals_) {
    if (g.kind != Global::Override) continue;
    if (const Attr* a = find_attr(g.d->attrs, "id")) {
      if (a->args.size() != 1) fail(a->loc, "@id takes one value");
      std::uint32_t id = const_u32(*a->args[0], "@id");
      if (!override_ids_.insert(id).second) fail(a->loc, "override id " + std::to_string(id) + " is used twice");
    }
  }
  for (std::size_t i = 0; i < globals_.size(); ++i) resolve(static_cast<int>(i));
  std::size_t count = globals_.size();
  for (std::size_t i = 0; i < count; ++i)
    if (globals_[i].kind == Global::Fn) check_fn_body(static_cast<int>(i));
  // No function may reach itself through its calls (one walk for all).
  std::vector<char> state(globals_.size(), 0);
  for (std::size_t i = 0; i < count; ++i)
    if (globals_[i].kind == Global::Fn) walk(globals_, static_cast<int>(i), state, nullptr);
  analyse_uniformity();
  for (std::size_t i = 0; i < count; ++i) {
    Global& g = globals_[i];
    if (g.kind == Global::Struct) {
      StructLayout s;
      s.name = g.name;
      s.size = g.type->struct_size;
      s.align = g.type->struct_align;
      for (const Member& m : g.type->members) s.members.push_back({m.name, m.type->key, m.offset, m.size, m.align});
      reflection.structs.push_back(std::move(s));
    } else if (g.kind == Global::Override) {
      Override o;
      o.name = g.name;
      o.id = g.override_id;
      o.type = g.type->key;
      if (g.value) o.default_value = g.type->k == K::F32 ? g.value->s[0].f : static_cast<double>(g.value->s[0].i);
      o.computed = g.computed;
      reflection.overrides.push_back(o);
    }
  }
  for (std::size_t i = 0; i < count; ++i)
    if (globals_[i].kind == Global::Fn && globals_[i].entry) reflect_entry(globals_[i]);
}

}  // namespace rw_gpu::wgsl::detail
