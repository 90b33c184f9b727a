// The checking pass over a whole text, and the walks over its call graph.
#include "wgsl/program.hpp"

#include <functional>

namespace rw_gpu::wgsl::detail {

std::vector<int> reach_from(const std::vector<Global>& globals, int root) {
  std::vector<int> order;
  std::vector<int> state(globals.size(), 0);
  std::function<void(int)> visit = [&](int gi) {
    auto i = static_cast<std::size_t>(gi);
    if (state[i] == 2) return;
    if (state[i] == 1) fail(globals[i].d ? globals[i].d->loc : Loc{}, "recursion is not allowed ('" + globals[i].name + "')");
    state[i] = 1;
    for (int dep : globals[i].deps) visit(dep);
    state[i] = 2;
    order.push_back(gi);
  };
  visit(root);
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
  for (std::size_t i = 0; i < count; ++i)
    if (globals_[i].kind == Global::Fn) (void)reach_from(globals_, static_cast<int>(i));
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
