// WGSL's uniformity analysis. Each function becomes a graph
// whose nodes stand for the uniformity of control flow and values; an edge
// X -> Y says "X is non-uniform if Y is". Operations that need uniform control
// flow (barriers, derivatives, sampling with implicit derivatives) and values
// that must be uniform are requirements; a requirement that reaches the
// MayBeNonUniform node is refused. What reaches the function's own start or
// parameters becomes the function's tags, which its callers apply at each call.
#include "wgsl/program.hpp"

namespace rw_gpu::wgsl::detail {

namespace {

// Whether diagnostics of the derivative_uniformity rule are errors under
// these filters (the last matching one decides).
bool derivative_errors(const std::vector<Diagnostic>& filters, bool inherited) {
  bool on = inherited;
  for (const Diagnostic& d : filters) {
    static const char* const kSeverities[] = {"error", "warning", "info", "off"};
    if (std::find_if(std::begin(kSeverities), std::end(kSeverities), [&](const char* s) { return d.severity == s; }) ==
        std::end(kSeverities))
      fail(d.loc, "unknown diagnostic severity '" + d.severity + "'");
    if (d.rule == "derivative_uniformity") on = d.severity == "error";
  }
  return on;
}

// The filters of `@diagnostic` attributes.
std::vector<Diagnostic> diagnostic_attrs(const std::vector<Attr>& attrs) {
  std::vector<Diagnostic> out;
  std::set<std::string> rules;
  for (const Attr& a : attrs) {
    if (a.name != "diagnostic") continue;
    if (a.args.size() != 2) fail(a.loc, "@diagnostic takes a severity and a rule");
    Diagnostic d;
    d.loc = a.loc;
    d.severity = attr_word(a, 0);
    const Expr& r = *a.args[1];
    if (r.kind == Expr::Member && r.args[0]->kind == Expr::Ident) {
      d.rule = r.args[0]->name + "." + r.name;
    } else {
      d.rule = attr_word(a, 1);
    }
    if (!rules.insert(d.rule).second) fail(a.loc, "two filters for '" + d.rule + "'");
    out.push_back(std::move(d));
  }
  return out;
}

struct UniformityTags {
  bool done = false;
  bool call_site_required = false;     // callers must call it in uniform control flow
  std::string because;                 // the operation that needs it
  std::vector<bool> param_required;    // arguments that must be uniform
  bool result_non_uniform = false;
  std::vector<bool> result_depends;    // the result is as uniform as these arguments
  // Pointer parameters: what the pointee holds when the function returns.
  struct Out {
    bool non_uniform = false;
    std::vector<bool> depends;
  };
  std::vector<Out> out;
};

class UniformityAnalysis {
 public:
  UniformityAnalysis(const std::vector<Global>& globals, const std::map<std::string, int>& by_name,
                     std::vector<UniformityTags>& tags, bool derivatives)
      : globals_(globals), by_name_(by_name), tags_(tags), derivatives_(derivatives) {}

  void function(int gi);

 private:
  static constexpr int kMay = 0, kStart = 1;
  enum Flow : int { Next = 1, Break = 2, Continue = 4, Return = 8 };
  struct Local {
    enum Kind : std::uint8_t { Value, Var, Ptr, Entry } kind = Value;
    int node = -1;                 // Value: its node; Ptr: the pointer's own node (or -1)
    int var = -1;                  // Ptr: the local variable it points into (-1: a module-scope one)
    bool global_non_uniform = false;  // Ptr into a module-scope variable
    const Type* type = nullptr;
    std::vector<int> members;      // Entry: per member of an entry point's struct input
  };
  struct Place {
    int var = -1;
    bool global_non_uniform = false;
    int index = -1;
  };
  struct Target {
    bool loop = false;
    std::vector<std::pair<std::vector<int>, int>> breaks, continues;  // (variables, control flow)
  };
  struct Requirement {
    int node;
    Loc loc;
    std::string message;  // when it fails here
    std::string op;       // the operation behind it
  };

  int node() {
    edges_.emplace_back();
    return static_cast<int>(edges_.size()) - 1;
  }
  void edge(int from, int to) {
    if (from >= 0 && to >= 0 && from != to) edges_[static_cast<std::size_t>(from)].push_back(to);
  }
  int join(int a, int b) {
    if (a < 0 || a == b) return b;
    if (b < 0) return a;
    int n = node();
    edge(n, a);
    edge(n, b);
    return n;
  }
  std::vector<char> reach(int from) const {
    std::vector<char> seen(edges_.size(), 0);
    std::vector<int> stack{from};
    seen[static_cast<std::size_t>(from)] = 1;
    while (!stack.empty()) {
      int n = stack.back();
      stack.pop_back();
      for (int m : edges_[static_cast<std::size_t>(n)])
        if (!seen[static_cast<std::size_t>(m)]) {
          seen[static_cast<std::size_t>(m)] = 1;
          stack.push_back(m);
        }
    }
    return seen;
  }

  const Local* find(const std::string& name) const {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
      auto f = it->find(name);
      if (f != it->end()) return &locals_[static_cast<std::size_t>(f->second)];
    }
    return nullptr;
  }
  int declare(const std::string& name, Local l) {
    locals_.push_back(std::move(l));
    int i = static_cast<int>(locals_.size()) - 1;
    scopes_.back()[name] = i;
    if (locals_.back().kind == Local::Var) {
      if (vars_.size() <= static_cast<std::size_t>(i)) vars_.resize(static_cast<std::size_t>(i) + 1, -1);
    }
    return i;
  }
  const Global* global(const std::string& name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : &globals_[static_cast<std::size_t>(it->second)];
  }
  static bool global_uniform(const Global& g) {
    if (g.kind != Global::Var) return true;
    if (g.as == AS::Uniform || (g.as == AS::Storage && g.access == StorageAccess::Read)) return true;
    return g.as == AS::Handle && !(g.type->k == K::StorageTexture && g.type->access != StorageAccess::Read);
  }
  // The variable's current value as read here.
  int contents(const Place& p) {
    int v = p.var >= 0 ? vars_[static_cast<std::size_t>(p.var)] : p.global_non_uniform ? kMay : cf_;
    return join(join(cf_, v), p.index);
  }
  std::vector<int> snapshot() const { return vars_; }
  // One value per variable from several flows that meet.
  std::vector<int> merge(const std::vector<std::vector<int>>& flows) {
    std::vector<int> out = flows[0];
    for (std::size_t v = 0; v < out.size(); ++v) {
      bool same = true;
      for (const auto& f : flows) same = same && v < f.size() && f[v] == out[v];
      if (same) continue;
      int n = node();
      for (const auto& f : flows)
        if (v < f.size()) edge(n, f[v]);
      out[v] = n;
    }
    return out;
  }

  bool is_place(const Expr& e) const;
  Place place(const Expr& e);
  int expr(const Expr& e);
  int call(const Expr& e);
  int stmts(const std::vector<StmtPtr>& list, bool scope = true);
  int stmt(const Stmt& s);
  int loop(const Expr* cond, const std::vector<StmtPtr>& body, const std::vector<StmtPtr>& continuing, const Stmt* update);
  void require(int n, Loc loc, const std::string& op, bool derivative) {
    if (derivative && !derivatives_) return;
    requirements_.push_back({n, loc, "'" + op + "' must only be called from uniform control flow", op});
  }

  const std::vector<Global>& globals_;
  const std::map<std::string, int>& by_name_;
  std::vector<UniformityTags>& tags_;
  bool derivatives_;
  std::vector<std::vector<int>> edges_;
  std::vector<Local> locals_;
  std::vector<std::map<std::string, int>> scopes_;
  std::vector<int> vars_;  // current value of each local variable, by local index
  std::vector<Target> targets_;
  std::vector<Requirement> requirements_;
  std::vector<std::vector<int>> returns_;  // variables at each return
  int cf_ = kStart;
  bool live_ = true;
  int result_ = -1;
};

}  // namespace

bool UniformityAnalysis::is_place(const Expr& e) const {
  switch (e.kind) {
    case Expr::Ident: {
      if (const Local* l = find(e.name)) return l->kind == Local::Var || l->kind == Local::Ptr;
      const Global* g = global(e.name);
      return g && g->kind == Global::Var;
    }
    case Expr::Unary: return e.name == "*" || (e.name == "&" && is_place(*e.args[0]));
    case Expr::Index: case Expr::Member: return is_place(*e.args[0]);
    default: return false;
  }
}

UniformityAnalysis::Place UniformityAnalysis::place(const Expr& e) {
  switch (e.kind) {
    case Expr::Ident: {
      Place p;
      if (const Local* l = find(e.name)) {
        if (l->kind == Local::Var) {
          p.var = static_cast<int>(l - locals_.data());
        } else if (l->kind == Local::Ptr) {
          p.var = l->var;
          p.global_non_uniform = l->global_non_uniform;
          p.index = l->node;
        } else {
          p.index = l->node;
        }
        return p;
      }
      if (const Global* g = global(e.name)) p.global_non_uniform = !global_uniform(*g);
      return p;
    }
    case Expr::Unary: return place(*e.args[0]);
    case Expr::Index: {
      Place p = place(*e.args[0]);
      p.index = join(p.index, expr(*e.args[1]));
      return p;
    }
    case Expr::Member: return place(*e.args[0]);
    default: {
      Place p;
      p.index = expr(e);
      return p;
    }
  }
}

int UniformityAnalysis::expr(const Expr& e) {
  if (stack_low()) fail(e.loc, "expression nesting too deep");
  switch (e.kind) {
    case Expr::IntLit: case Expr::FloatLit: case Expr::BoolLit: return cf_;
    case Expr::Ident: {
      if (const Local* l = find(e.name)) {
        if (l->kind == Local::Value) return l->node;
        if (l->kind == Local::Entry) {
          int v = cf_;
          for (int m : l->members) v = join(v, m);
          return v;
        }
        Place p = place(e);
        return contents(p);
      }
      const Global* g = global(e.name);
      if (g && g->kind == Global::Var) return global_uniform(*g) ? cf_ : kMay;
      return cf_;
    }
    case Expr::Unary: {
      if (e.name == "&") {
        Place p = place(*e.args[0]);
        return join(cf_, p.index);
      }
      if (e.name == "*") return contents(place(e));
      return expr(*e.args[0]);
    }
    case Expr::Binary: {
      int a = expr(*e.args[0]);
      if (e.name == "&&" || e.name == "||") {
        int saved = cf_;
        cf_ = join(cf_, a);
        int b = expr(*e.args[1]);
        cf_ = saved;
        return join(a, b);
      }
      return join(a, expr(*e.args[1]));
    }
    case Expr::Member: {
      const Expr& base = *e.args[0];
      if (base.kind == Expr::Ident) {
        const Local* l = find(base.name);
        if (l && l->kind == Local::Entry) {
          for (std::size_t i = 0; i < l->type->members.size(); ++i)
            if (l->type->members[i].name == e.name) return l->members[i];
        }
      }
      if (is_place(base)) return contents(place(e));
      return expr(base);
    }
    case Expr::Index:
      if (is_place(*e.args[0])) return contents(place(e));
      return join(expr(*e.args[0]), expr(*e.args[1]));
    case Expr::Call: return call(e);
  }
  return cf_;
}

int UniformityAnalysis::call(const Expr& e) {
  const std::string& n = e.name;
  const Global* g = find(n) ? nullptr : global(n);
  if (g && g->kind == Global::Fn) {
    int gi = static_cast<int>(g - globals_.data());
    const UniformityTags& t = tags_[static_cast<std::size_t>(gi)];
    std::vector<int> values;
    std::vector<Place> places(e.args.size());
    for (std::size_t i = 0; i < e.args.size(); ++i) {
      if (g->params[i]->k == K::Ptr) {
        places[i] = place(*e.args[i]);
        values.push_back(contents(places[i]));
      } else {
        values.push_back(expr(*e.args[i]));
      }
    }
    if (t.call_site_required)
      requirements_.push_back(
          {cf_, e.loc, "'" + n + "' must only be called from uniform control flow (it uses '" + t.because + "')", t.because});
    for (std::size_t i = 0; i < values.size(); ++i)
      if (t.param_required[i])
        requirements_.push_back({values[i], e.args[i]->loc,
                                 "the argument for parameter '" + g->d->members[i].name + "' of '" + n +
                                     "' must be a uniform value (it decides '" + t.because + "')",
                                 t.because});
    int r = node();
    edge(r, cf_);
    if (t.result_non_uniform) edge(r, kMay);
    for (std::size_t i = 0; i < values.size(); ++i)
      if (t.result_depends[i]) edge(r, values[i]);
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (g->params[i]->k != K::Ptr || places[i].var < 0) continue;
      int& v = vars_[static_cast<std::size_t>(places[i].var)];
      int w = node();
      edge(w, v);
      edge(w, cf_);
      edge(w, places[i].index);
      if (t.out[i].non_uniform) edge(w, kMay);
      for (std::size_t j = 0; j < values.size(); ++j)
        if (t.out[i].depends[j]) edge(w, values[j]);
      v = w;
    }
    return r;
  }
  // Built-in functions and constructors.
  bool pointer_first = n.rfind("atomic", 0) == 0 || n == "arrayLength" || n == "workgroupUniformLoad";
  int v = cf_;
  for (std::size_t i = 0; i < e.args.size(); ++i) {
    if (i == 0 && pointer_first) {
      Place p = place(*e.args[0]);
      if (n == "workgroupUniformLoad")
        requirements_.push_back({join(cf_, p.index), e.args[0]->loc,
                                 "the pointer of 'workgroupUniformLoad' must be a uniform value", n});
      continue;
    }
    v = join(v, expr(*e.args[i]));
  }
  if (n == "workgroupBarrier" || n == "storageBarrier" || n == "textureBarrier" || n == "workgroupUniformLoad")
    require(cf_, e.loc, n, false);
  bool derivative = n.rfind("dpdx", 0) == 0 || n.rfind("dpdy", 0) == 0 || n.rfind("fwidth", 0) == 0 ||
                    n == "textureSample" || n == "textureSampleBias" || n == "textureSampleCompare";
  if (derivative) require(cf_, e.loc, n, true);
  if (n.rfind("atomic", 0) == 0) return kMay;
  if (n == "arrayLength" || n == "workgroupUniformLoad") return cf_;
  if (n == "textureLoad" && !e.args.empty() && e.args[0]->kind == Expr::Ident) {
    const Global* t = find(e.args[0]->name) ? nullptr : global(e.args[0]->name);
    if (t && !global_uniform(*t)) return kMay;
  }
  return v;
}

int UniformityAnalysis::stmts(const std::vector<StmtPtr>& list, bool scope) {
  if (scope) scopes_.emplace_back();
  int flow = Next;
  for (const StmtPtr& s : list) {
    int b = stmt(*s);
    // Statements after one that never goes on are still analysed, but add
    // nothing to the list's behaviour.
    if (flow & Next) flow = (flow & ~Next) | b;
  }
  if (scope) scopes_.pop_back();
  return flow;
}

int UniformityAnalysis::loop(const Expr* cond, const std::vector<StmtPtr>& body, const std::vector<StmtPtr>& continuing,
                             const Stmt* update) {
  int cf_in = cf_;
  int head = node();
  edge(head, cf_in);
  cf_ = head;
  std::size_t outer = vars_.size();
  std::vector<int> heads(outer, -1);
  for (std::size_t v = 0; v < outer; ++v) {
    if (vars_[v] < 0) continue;
    heads[v] = node();
    edge(heads[v], vars_[v]);
    vars_[v] = heads[v];
  }
  targets_.push_back({true, {}, {}});
  int flow = 0;
  scopes_.emplace_back();
  if (cond) {
    int c = join(cf_, expr(*cond));
    targets_.back().breaks.emplace_back(snapshot(), c);
    cf_ = c;
    flow |= Break;
  }
  int b = stmts(body, false);
  flow |= b;
  // The continuing part runs after the body and after every `continue`.
  std::vector<std::vector<int>> into;
  int cf_cont = -1;
  if (live_) {
    into.push_back(snapshot());
    cf_cont = cf_;
  }
  for (auto& [vars, cf] : targets_.back().continues) {
    into.push_back(vars);
    cf_cont = join(cf_cont, cf);
  }
  if (!into.empty()) {
    vars_ = merge(into);
    cf_ = cf_cont;
    live_ = true;
  }
  if (update) flow |= stmt(*update);
  flow |= stmts(continuing, false);
  scopes_.pop_back();
  if (live_) {
    for (std::size_t v = 0; v < outer; ++v) edge(heads[v], vars_[v]);
    edge(head, cf_);
  }
  Target t = std::move(targets_.back());
  targets_.pop_back();
  // After the loop: the flows that broke out of it.
  int result = flow & Return;
  if (!t.breaks.empty()) {
    std::vector<std::vector<int>> out;
    for (auto& [vars, cf] : t.breaks) out.push_back(vars);
    vars_ = merge(out);
    vars_.resize(outer);
    live_ = true;
    result |= Next;
  } else {
    vars_.resize(outer);
    live_ = false;
  }
  cf_ = result == Next ? cf_in : head;
  return result;
}

int UniformityAnalysis::stmt(const Stmt& s) {
  if (stack_low()) fail(s.loc, "statement nesting too deep");
  bool saved_derivatives = derivatives_;
  if (!s.attrs.empty()) {
    check_attrs(s.attrs, {"diagnostic"});
    derivatives_ = derivative_errors(diagnostic_attrs(s.attrs), derivatives_);
  }
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{derivatives_, saved_derivatives};
  switch (s.kind) {
    case Stmt::Block: return stmts(s.body);
    case Stmt::Var: {
      int v = s.a ? expr(*s.a) : cf_;
      Local l;
      l.kind = Local::Var;
      int i = declare(s.name, l);
      vars_[static_cast<std::size_t>(i)] = join(cf_, v);
      return Next;
    }
    case Stmt::Let: case Stmt::Const: {
      Local l;
      const Local* alias = s.a->kind == Expr::Ident ? find(s.a->name) : nullptr;
      bool pointer = s.a->kind == Expr::Unary ? s.a->name == "&" : alias && alias->kind == Local::Ptr;
      if (s.kind == Stmt::Let && is_place(*s.a) && pointer) {
        Place p = place(*s.a);
        l.kind = Local::Ptr;
        l.var = p.var;
        l.global_non_uniform = p.global_non_uniform;
        l.node = p.index;
      } else {
        l.node = s.kind == Stmt::Const ? cf_ : expr(*s.a);
      }
      declare(s.name, l);
      return Next;
    }
    case Stmt::Assign: case Stmt::Increment: case Stmt::Decrement: {
      Place p = place(*s.a);
      int v = cf_;
      if (s.kind == Stmt::Assign) v = expr(*s.b);
      bool whole = s.kind == Stmt::Assign && s.name == "=" && s.a->kind == Expr::Ident;
      if (p.var >= 0) {
        int& cur = vars_[static_cast<std::size_t>(p.var)];
        int nv = join(join(cf_, v), p.index);
        cur = whole ? nv : join(cur, nv);
      }
      return Next;
    }
    case Stmt::Phony: case Stmt::CallStmt: expr(*s.a); return Next;
    case Stmt::If: {
      int c = join(cf_, expr(*s.a));
      int cf0 = cf_;
      std::vector<int> vars0 = snapshot();
      bool live0 = live_;
      cf_ = c;
      int b1 = stmts(s.body);
      std::vector<int> vars1 = snapshot();
      int cf1 = cf_;
      bool live1 = live_;
      vars_ = vars0;
      vars_.resize(vars1.size(), -1);
      live_ = live0;
      cf_ = c;
      int b2 = s.else_body.empty() ? static_cast<int>(Next) : stmts(s.else_body);
      int cf2 = cf_;
      bool live2 = live_;
      std::vector<std::vector<int>> flows;
      if (live1) flows.push_back(vars1);
      if (live2) flows.push_back(snapshot());
      if (!flows.empty()) vars_ = merge(flows);
      live_ = live1 || live2;
      int flow = b1 | b2;
      cf_ = flow == Next ? cf0 : join(cf1, cf2);
      return flow;
    }
    case Stmt::Switch: {
      int c = join(cf_, expr(*s.a));
      int cf0 = cf_;
      std::vector<int> vars0 = snapshot();
      bool live0 = live_;
      targets_.push_back({false, {}, {}});
      std::vector<std::vector<int>> flows;
      int flow = 0, cf_end = -1;
      for (const SwitchCase& k : s.cases) {
        vars_ = vars0;
        live_ = live0;
        cf_ = c;
        flow |= stmts(k.body);
        if (live_) flows.push_back(snapshot());
        cf_end = join(cf_end, cf_);
      }
      Target t = std::move(targets_.back());
      targets_.pop_back();
      for (auto& [vars, cf] : t.breaks) {
        flows.push_back(vars);
        cf_end = join(cf_end, cf);
      }
      if (flow & Break) flow = (flow & ~Break) | Next;
      live_ = !flows.empty();
      vars_ = live_ ? merge(flows) : vars0;
      vars_.resize(vars0.size());
      cf_ = flow == Next ? cf0 : cf_end;
      return flow;
    }
    case Stmt::Loop: return loop(nullptr, s.body, s.continuing, nullptr);
    case Stmt::While: return loop(s.a.get(), s.body, {}, nullptr);
    case Stmt::For: {
      scopes_.emplace_back();
      if (s.init) stmt(*s.init);
      int flow = loop(s.a.get(), s.body, {}, s.update.get());
      scopes_.pop_back();
      return flow;
    }
    case Stmt::Break: case Stmt::Continue: {
      bool brk = s.kind == Stmt::Break;
      for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
        if (!brk && !it->loop) continue;
        (brk ? it->breaks : it->continues).emplace_back(snapshot(), cf_);
        break;
      }
      live_ = false;
      return brk ? Break : Continue;
    }
    case Stmt::BreakIf: {
      int c = join(cf_, expr(*s.a));
      targets_.back().breaks.emplace_back(snapshot(), c);
      cf_ = c;
      return Break | Next;
    }
    case Stmt::Return: {
      int v = s.a ? expr(*s.a) : cf_;
      edge(result_, v);
      edge(result_, cf_);
      returns_.push_back(snapshot());
      live_ = false;
      return Return;
    }
    default: return Next;
  }
}

void UniformityAnalysis::function(int gi) {
  const Global& g = globals_[static_cast<std::size_t>(gi)];
  const Decl& d = *g.d;
  UniformityTags& t = tags_[static_cast<std::size_t>(gi)];
  derivatives_ = derivative_errors(diagnostic_attrs(d.attrs), derivatives_);
  std::size_t np = g.params.size();
  edges_.assign(2 + np + 1, {});
  auto param_node = [](std::size_t i) { return static_cast<int>(2 + i); };
  result_ = static_cast<int>(2 + np);
  scopes_.emplace_back();
  std::vector<int> contents_of(np, -1);
  for (std::size_t i = 0; i < np; ++i) {
    const Type* pt = g.params[i];
    const Param& p = d.members[i];
    Local l;
    l.type = pt;
    if (g.entry) {
      // Entry point inputs: only the workgroup's id and count are uniform.
      auto uniform_builtin = [](const std::string& b) { return b == "workgroup_id" || b == "num_workgroups"; };
      if (pt->k == K::Struct) {
        l.kind = Local::Entry;
        for (const Member& m : pt->members) {
          int n = node();
          if (!uniform_builtin(m.builtin)) edge(n, kMay);
          l.members.push_back(n);
        }
      } else {
        const Attr* b = find_attr(p.attrs, "builtin");
        if (!b || !uniform_builtin(attr_word(*b, 0))) edge(param_node(i), kMay);
        l.node = param_node(i);
      }
      declare(p.name, l);
    } else if (pt->k == K::Ptr) {
      // A pointer parameter: a variable holding what the caller's pointee
      // holds, and a pointer into it.
      Local v;
      v.kind = Local::Var;
      int vi = declare(" contents " + p.name, v);
      vars_[static_cast<std::size_t>(vi)] = param_node(i);
      contents_of[i] = vi;
      l.kind = Local::Ptr;
      l.var = vi;
      declare(p.name, l);
    } else {
      l.node = param_node(i);
      declare(p.name, l);
    }
  }
  stmts(d.body, false);
  if (live_) returns_.push_back(snapshot());
  // Tags.
  t.param_required.assign(np, false);
  t.result_depends.assign(np, false);
  t.out.assign(np, {});
  for (const Requirement& r : requirements_) {
    std::vector<char> seen = reach(r.node);
    if (seen[kMay]) fail(r.loc, r.message);
    bool tagged = seen[kStart] != 0;
    if (seen[kStart]) t.call_site_required = true;
    for (std::size_t i = 0; i < np; ++i)
      if (seen[static_cast<std::size_t>(param_node(i))]) tagged = t.param_required[i] = true;
    if (tagged && t.because.empty()) t.because = r.op;
  }
  std::vector<char> res = reach(result_);
  t.result_non_uniform = res[kMay];
  for (std::size_t i = 0; i < np; ++i) t.result_depends[i] = res[static_cast<std::size_t>(param_node(i))];
  for (std::size_t i = 0; i < np; ++i) {
    if (contents_of[i] < 0) continue;
    int out = node();
    for (const auto& vars : returns_) edge(out, vars[static_cast<std::size_t>(contents_of[i])]);
    std::vector<char> seen = reach(out);
    t.out[i].non_uniform = seen[kMay];
    t.out[i].depends.assign(np, false);
    for (std::size_t j = 0; j < np; ++j) t.out[i].depends[j] = seen[static_cast<std::size_t>(param_node(j))];
  }
  t.done = true;
}

void Program::analyse_uniformity() {
  std::vector<UniformityTags> tags(globals_.size());
  bool derivatives = derivative_errors(module_.diagnostics, true);
  // Callees before callers: a post-order walk over the call graph.
  std::vector<char> state(globals_.size(), 0);
  for (std::size_t root = 0; root < globals_.size(); ++root) {
    if (globals_[root].kind != Global::Fn || state[root]) continue;
    std::vector<std::pair<int, std::set<int>::const_iterator>> stack;
    state[root] = 1;
    stack.emplace_back(static_cast<int>(root), globals_[root].deps.begin());
    while (!stack.empty()) {
      auto& [gi, it] = stack.back();
      const Global& g = globals_[static_cast<std::size_t>(gi)];
      if (it != g.deps.end()) {
        int dep = *it++;
        if (!state[static_cast<std::size_t>(dep)] && globals_[static_cast<std::size_t>(dep)].kind == Global::Fn) {
          state[static_cast<std::size_t>(dep)] = 1;
          stack.emplace_back(dep, globals_[static_cast<std::size_t>(dep)].deps.begin());
        }
        continue;
      }
      UniformityAnalysis(globals_, by_name_, tags, derivatives).function(gi);
      stack.pop_back();
    }
  }
}

}  // namespace rw_gpu::wgsl::detail
