// Entry points: their interfaces (built-in and user-defined inputs and
// outputs), reflection, and the GLSL of a whole entry point.
#include "wgsl/program.hpp"

#include <set>
#include <tuple>

namespace rw_gpu::wgsl::detail {

namespace {

struct BuiltinIo {
  const char* name;
  Stage stage;
  bool input;
  const char* type;
  const char* glsl;
};
const BuiltinIo kBuiltinIo[] = {
    {"vertex_index", Stage::Vertex, true, "u32", "uint(gl_VertexIndex)"},
    {"instance_index", Stage::Vertex, true, "u32", "uint(gl_InstanceIndex)"},
    {"position", Stage::Vertex, false, "vec4<f32>", "gl_Position"},
    {"position", Stage::Fragment, true, "vec4<f32>", "gl_FragCoord"},
    {"front_facing", Stage::Fragment, true, "bool", "gl_FrontFacing"},
    {"frag_depth", Stage::Fragment, false, "f32", "gl_FragDepth"},
    {"sample_index", Stage::Fragment, true, "u32", "uint(gl_SampleID)"},
    {"sample_mask", Stage::Fragment, true, "u32", "uint(gl_SampleMaskIn[0])"},
    {"sample_mask", Stage::Fragment, false, "u32", "gl_SampleMask[0]"},
    {"local_invocation_id", Stage::Compute, true, "vec3<u32>", "gl_LocalInvocationID"},
    {"local_invocation_index", Stage::Compute, true, "u32", "gl_LocalInvocationIndex"},
    {"global_invocation_id", Stage::Compute, true, "vec3<u32>", "gl_GlobalInvocationID"},
    {"workgroup_id", Stage::Compute, true, "vec3<u32>", "gl_WorkGroupID"},
    {"num_workgroups", Stage::Compute, true, "vec3<u32>", "gl_NumWorkGroups"},
};

const BuiltinIo& find_builtin_io(const std::string& name, Stage stage, bool input, const Type* t, Loc loc) {
  for (const BuiltinIo& b : kBuiltinIo) {
    if (name != b.name || stage != b.stage || input != b.input) continue;
    if (t->key != b.type) fail(loc, "built-in '" + name + "' must be " + b.type);
    return b;
  }
  fail(loc, "built-in '" + name + "' is not a " + std::string(stage_name(stage)) + (input ? " input" : " output"));
}

}  // namespace

struct IoItem {
  std::string name;
  const Type* type = nullptr;
  std::string builtin;
  int location = -1;
  std::string interpolate;
  bool invariant = false;
  Loc loc;
  int member = -1;  // member of a struct parameter / result
};

std::vector<IoItem> io_of(const Type* t, const std::vector<Attr>& attrs, const std::string& name, Loc loc,
                          int location) {
  std::vector<IoItem> out;
  if (t->k == K::Struct) {
    if (!attrs.empty()) fail(attrs[0].loc, "a struct parameter or result takes no attributes");
    for (std::size_t i = 0; i < t->members.size(); ++i) {
      const Member& m = t->members[i];
      if (m.type->k == K::Struct) fail(m.loc, "entry point structs cannot nest");
      IoItem it{m.name, m.type, m.builtin, m.location, m.interpolate, m.invariant, m.loc, static_cast<int>(i)};
      out.push_back(it);
    }
    return out;
  }
  IoItem it;
  it.name = name;
  it.type = t;
  it.loc = loc;
  for (const Attr& a : attrs) {
    if (a.name == "builtin") it.builtin = attr_word(a, 0);
    if (a.name == "location") it.location = location;
    if (a.name == "interpolate") it.interpolate = attr_word(a, 0) + (a.args.size() > 1 ? "," + attr_word(a, 1) : "");
    if (a.name == "invariant") it.invariant = true;
  }
  out.push_back(it);
  return out;
}

std::string interp_q(const std::string& interp) {
  std::string q;
  if (interp.rfind("flat", 0) == 0) q = "flat ";
  if (interp.rfind("linear", 0) == 0) q = "noperspective ";
  if (interp.find(",centroid") != std::string::npos) q += "centroid ";
  if (interp.find(",sample") != std::string::npos) q += "sample ";
  return q;
}

struct EntryIo {
  std::vector<IoItem> in, out;
};

// Checks and collects an entry point's inputs and outputs.
EntryIo entry_io(const Global& g);

void Program::reflect_entry(Global& g) {
  int gi = static_cast<int>(&g - globals_.data());
  std::vector<int> order = reach_from(globals_, gi);
  EntryPoint ep;
  ep.name = g.name;
  ep.stage = g.stage;
  ep.workgroup_size = g.wg;
  for (std::size_t d = 0; d < 3; ++d) {
    if (!g.wg_expr[d]) continue;
    ep.derived_constants = true;
    try {
      for (const SpecializationValue& v : specialize(g.name, {}))
        if (v.id == g.wg_id[d]) ep.workgroup_size[d] = v.bits;
    } catch (const CompileFailure&) {
      // An override without a default decides it.
    }
  }
  std::set<std::pair<int, int>> seen;
  for (int i : order) {
    const Global& x = globals_[static_cast<std::size_t>(i)];
    if (x.kind == Global::Helper && x.name.rfind("count ", 0) == 0) ep.derived_constants = true;
    const Flags& f = x.flags;
    if (f.derivative && g.stage != Stage::Fragment) fail(*f.derivative, "derivatives and implicit-level sampling belong to fragment shaders");
    if (f.discard && g.stage != Stage::Fragment) fail(*f.discard, "'discard' belongs to fragment shaders");
    if (f.barrier && g.stage != Stage::Compute) fail(*f.barrier, "barriers belong to compute shaders");
    if (f.workgroup && g.stage != Stage::Compute) fail(*f.workgroup, "workgroup variables belong to compute shaders");
    if (x.kind == Global::Override) {
      Override o;
      o.name = x.name;
      o.id = x.override_id;
      o.type = x.type->key;
      if (x.value) o.default_value = x.type->k == K::F32 ? x.value->s[0].f : static_cast<double>(x.value->s[0].i);
      o.computed = x.computed;
      ep.derived_constants = ep.derived_constants || x.computed;
      ep.overrides.push_back(o);
    }
    if (x.kind != Global::Var || x.group < 0) continue;
    if (!seen.insert({x.group, x.binding}).second)
      fail(x.d->loc, "two resources at group " + std::to_string(x.group) + " binding " + std::to_string(x.binding));
    Binding b;
    b.group = static_cast<std::uint32_t>(x.group);
    b.binding = static_cast<std::uint32_t>(x.binding);
    b.name = x.name;
    b.type = x.type->key;
    const Type* t = x.type;
    switch (t->k) {
      case K::Sampler: b.kind = BindingKind::FilteringSampler; break;
      case K::SamplerCmp: b.kind = BindingKind::ComparisonSampler; break;
      case K::Texture:
        b.kind = BindingKind::SampledTexture;
        b.dimension = t->dim;
        b.multisampled = t->multisampled;
        b.sample_type = t->depth ? SampleType::Depth : t->elem->k == K::I32 ? SampleType::Sint
                        : t->elem->k == K::U32 ? SampleType::Uint : SampleType::Float;
        break;
      case K::StorageTexture:
        b.kind = BindingKind::StorageTexture;
        b.dimension = t->dim;
        b.format = t->format;
        b.access = t->access;
        break;
      default: {
        b.kind = x.as == AS::Uniform ? BindingKind::UniformBuffer
                 : x.access == StorageAccess::Read ? BindingKind::ReadOnlyStorageBuffer : BindingKind::StorageBuffer;
        b.access = x.access;
        const Type* tail = t->k == K::Struct ? t->members.back().type : t;
        if (tail->k == K::Array && tail->n == 0) {
          std::uint32_t stride = round_up(align_of(tail->elem), size_of(tail->elem));
          std::uint32_t start = t->k == K::Struct ? t->members.back().offset : 0;
          b.min_size = round_up(align_of(t), start + stride);
        } else {
          b.min_size = size_of(t);
        }
      }
    }
    ep.bindings.push_back(std::move(b));
  }
  std::sort(ep.bindings.begin(), ep.bindings.end(), [](const Binding& a, const Binding& b) {
    return std::tie(a.group, a.binding) < std::tie(b.group, b.binding);
  });
  EntryIo io = entry_io(g);
  for (int dir = 0; dir < 2; ++dir) {
    for (const IoItem& it : dir == 0 ? io.in : io.out) {
      if (it.location < 0) {
        if (it.builtin == "frag_depth") ep.writes_frag_depth = true;
        continue;
      }
      Location l;
      l.location = static_cast<std::uint32_t>(it.location);
      l.name = it.name;
      l.type = it.type->key;
      l.flat = it.interpolate.rfind("flat", 0) == 0;
      (dir == 0 ? ep.inputs : ep.outputs).push_back(l);
    }
  }
  reflection.entry_points.push_back(std::move(ep));
}

EntryIo entry_io(const Global& g) {
  EntryIo io;
  const Decl& d = *g.d;
  for (std::size_t i = 0; i < d.members.size(); ++i) {
    auto items = io_of(g.params[i], d.members[i].attrs, d.members[i].name, d.members[i].loc, g.locations[i]);
    io.in.insert(io.in.end(), items.begin(), items.end());
  }
  if (d.ret_type) io.out = io_of(g.type, d.ret_attrs, "result", d.ret_type->loc, g.locations.back());
  for (int dir = 0; dir < 2; ++dir) {
    bool input = dir == 0;
    std::set<int> locations;
    std::set<std::string> builtins;
    for (const IoItem& it : input ? io.in : io.out) {
      if (it.builtin.empty() == (it.location < 0)) fail(it.loc, "'" + it.name + "' needs either @builtin or @location");
      if (!it.builtin.empty()) {
        find_builtin_io(it.builtin, g.stage, input, it.type, it.loc);
        if (!builtins.insert(it.builtin).second) fail(it.loc, "built-in '" + it.builtin + "' appears twice");
        if (!it.interpolate.empty()) fail(it.loc, "built-ins take no @interpolate");
        continue;
      }
      if (g.stage == Stage::Compute) fail(it.loc, "compute entry points have no user-defined inputs");
      const Type* s = scalar_of(it.type);
      if (!s || s->k == K::Bool || !(is_scalar(it.type) || it.type->k == K::Vec))
        fail(it.loc, "user-defined inputs and outputs must be numeric scalars or vectors");
      if (!locations.insert(it.location).second) fail(it.loc, "location " + std::to_string(it.location) + " is used twice");
      bool inter_stage = (g.stage == Stage::Vertex && !input) || (g.stage == Stage::Fragment && input);
      if (!it.interpolate.empty() && !inter_stage) fail(it.loc, "@interpolate belongs to values passed between stages");
      if (inter_stage && s->k != K::F32 && it.interpolate.rfind("flat", 0) != 0)
        fail(it.loc, "integer values passed between stages need @interpolate(flat)");
      if (!it.interpolate.empty()) {
        std::string kind = it.interpolate.substr(0, it.interpolate.find(','));
        std::string sampling = it.interpolate.find(',') == std::string::npos ? "" : it.interpolate.substr(it.interpolate.find(',') + 1);
        if (kind != "flat" && kind != "linear" && kind != "perspective") fail(it.loc, "unknown interpolation '" + kind + "'");
        if (!sampling.empty() && sampling != "center" && sampling != "centroid" && sampling != "sample" &&
            !(kind == "flat" && (sampling == "first" || sampling == "either")))
          fail(it.loc, "unknown interpolation sampling '" + sampling + "'");
      }
    }
    if (!input && g.stage == Stage::Vertex && !builtins.count("position"))
      fail(d.loc, "vertex entry points must output @builtin(position)");
  }
  return io;
}

Translation Program::glsl(std::string_view entry, const Options& options) {
  int gi = lookup_global(std::string(entry));
  if (gi < 0 || !globals_[static_cast<std::size_t>(gi)].entry) {
    throw CompileFailure{Loc{}, "no entry point '" + std::string(entry) + "'", false};
  }
  const Global& g = globals_[static_cast<std::size_t>(gi)];
  Translation tr;
  for (const EntryPoint& ep : reflection.entry_points)
    if (ep.name == entry) tr.entry = ep;
  std::string out = "#version 450\n#extension GL_EXT_samplerless_texture_functions : require\n\n";
  if (g.stage == Stage::Compute) {
    out += "layout(";
    for (std::size_t d = 0; d < 3; ++d) {
      std::string axis = std::string(1, "xyz"[d]);
      out += (d ? ", local_size_" : "local_size_") + axis +
             (g.wg_expr[d] ? "_id = " + spec_slot(g.wg_id[d], g.wg_expr[d]->loc) : " = " + std::to_string(g.wg[d]));
    }
    out += ") in;\n\n";
  }
  std::vector<int> order = reach_from(globals_, gi);
  for (int i : order)
    if (globals_[static_cast<std::size_t>(i)].kind == Global::Helper) out += globals_[static_cast<std::size_t>(i)].text;
  for (int i : order)
    if (globals_[static_cast<std::size_t>(i)].kind != Global::Helper) out += globals_[static_cast<std::size_t>(i)].text;
  // The entry point's interface and main().
  EntryIo io = entry_io(g);
  auto var_name = [&](bool input, int location) {
    bool inter = (g.stage == Stage::Vertex && !input) || (g.stage == Stage::Fragment && input);
    return std::string(inter ? "rw_vary" : input ? "rw_in" : "rw_out") + std::to_string(location);
  };
  std::string decls, body;
  std::vector<std::string> args(g.params.size());
  std::size_t at = 0;
  for (std::size_t i = 0; i < g.params.size(); ++i) {
    const Type* t = g.params[i];
    std::size_t count = t->k == K::Struct ? t->members.size() : 1;
    std::vector<std::string> parts;
    for (std::size_t k = 0; k < count; ++k, ++at) {
      const IoItem& it = io.in[at];
      std::string v;
      if (!it.builtin.empty()) {
        v = find_builtin_io(it.builtin, g.stage, true, it.type, it.loc).glsl;
      } else {
        v = var_name(true, it.location);
        std::string q = g.stage == Stage::Fragment ? interp_q(it.interpolate) : "";
        if (g.stage == Stage::Fragment && scalar_of(it.type)->k != K::F32) q = "flat ";
        decls += "layout(location = " + std::to_string(it.location) + ") " + q + "in " + gtype(it.type) + " " + v + ";\n";
      }
      parts.push_back(v);
    }
    if (t->k == K::Struct) {
      std::string c = gtype(t) + "(";
      bool first = true;
      for (int slot : t->glsl_slots) {
        c += first ? "" : ", ";
        first = false;
        c += slot < 0 ? std::string("0u") : parts[static_cast<std::size_t>(slot)];
      }
      args[i] = c + ")";
    } else {
      args[i] = parts[0];
    }
  }
  // Workgroup memory starts zeroed.
  bool zeroed = false;
  std::string invocations = std::to_string(g.wg[0] * g.wg[1] * g.wg[2]) + "u";
  if (g.wg_expr[0] || g.wg_expr[1] || g.wg_expr[2]) invocations = "gl_WorkGroupSize.x * gl_WorkGroupSize.y * gl_WorkGroupSize.z";
  for (int i : order) {
    const Global& x = globals_[static_cast<std::size_t>(i)];
    if (x.kind != Global::Var || x.as != AS::Workgroup) continue;
    zeroed = true;
    if (x.type->k == K::Array) {
      std::string count = x.type->count.empty() ? std::to_string(x.type->n) + "u" : x.type->count;
      body += "  for (uint rw_i = gl_LocalInvocationIndex; rw_i < " + count + "; rw_i += " +
              invocations + ") " + x.glsl + "[rw_i] = " + zero_text(x.type->elem) + ";\n";
    } else {
      body += "  if (gl_LocalInvocationIndex == 0u) " + x.glsl + " = " + zero_text(x.type) + ";\n";
    }
  }
  if (zeroed) body += "  memoryBarrierShared();\n  barrier();\n";
  std::string call = g.glsl + "(";
  for (std::size_t i = 0; i < args.size(); ++i) call += (i ? ", " : "") + args[i];
  call += ")";
  auto store = [&](const IoItem& it, const std::string& value) {
    if (!it.builtin.empty()) {
      const BuiltinIo& b = find_builtin_io(it.builtin, g.stage, false, it.type, it.loc);
      body += "  " + std::string(b.glsl) + " = " + (it.builtin == "sample_mask" ? "int(" + value + ")" : value) + ";\n";
      if (it.builtin == "position") {
        if (it.invariant) decls += "invariant gl_Position;\n";
        if (options.flip_y) body += "  gl_Position.y = -gl_Position.y;\n";
      }
      return;
    }
    std::string v = var_name(false, it.location);
    std::string q = g.stage == Stage::Vertex ? interp_q(it.interpolate) : "";
    if (g.stage == Stage::Vertex && scalar_of(it.type)->k != K::F32) q = "flat ";
    decls += "layout(location = " + std::to_string(it.location) + ") " + q + "out " + gtype(it.type) + " " + v + ";\n";
    body += "  " + v + " = " + value + ";\n";
  };
  if (g.type == types_.void_) {
    body += "  " + call + ";\n";
  } else if (g.type->k == K::Struct) {
    body += "  " + gtype(g.type) + " rw_result = " + call + ";\n";
    for (const IoItem& it : io.out) store(it, "rw_result." + g.type->members[static_cast<std::size_t>(it.member)].glsl);
  } else {
    store(io.out[0], call);
  }
  out += "\n" + decls + "\nvoid main() {\n" + body + "}\n";
  tr.glsl = std::move(out);
  tr.spec_ids = spec_ids_;
  return tr;
}

}  // namespace rw_gpu::wgsl::detail
