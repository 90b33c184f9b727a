// Statements and function bodies: their checks and GLSL text.
#include "wgsl/program.hpp"

#include <functional>

namespace rw_gpu::wgsl::detail {

namespace {

std::string ind(int n) { return std::string(static_cast<std::size_t>(n) * 2, ' '); }

}  // namespace

bool Program::falls_through(const std::vector<StmtPtr>& list) const {
  for (const StmtPtr& s : list) {
    switch (s->kind) {
      case Stmt::Return: case Stmt::Discard: return false;
      case Stmt::Block:
        if (!falls_through(s->body)) return false;
        break;
      case Stmt::If:
        if (!s->else_body.empty() && !falls_through(s->body) && !falls_through(s->else_body)) return false;
        break;
      case Stmt::Loop: {
        // A loop without a break never ends normally.
        std::function<bool(const std::vector<StmtPtr>&)> has_break = [&](const std::vector<StmtPtr>& l) {
          for (const StmtPtr& x : l) {
            if (x->kind == Stmt::Break || x->kind == Stmt::BreakIf) return true;
            if (x->kind == Stmt::Block || x->kind == Stmt::If)
              if (has_break(x->body) || has_break(x->else_body)) return true;
          }
          return false;
        };
        if (!has_break(s->body) && !has_break(s->continuing)) return false;
        break;
      }
      case Stmt::Switch: {
        bool all = true;
        for (const SwitchCase& c : s->cases) all = all && !falls_through(c.body);
        if (all) return false;
        break;
      }
      default: break;
    }
  }
  return true;
}

namespace {

ExprPtr clone(const Expr& e) {
  auto c = std::make_unique<Expr>();
  c->kind = e.kind;
  c->loc = e.loc;
  c->name = e.name;
  c->has_targs = e.has_targs;
  for (const ExprPtr& a : e.targs) c->targs.push_back(clone(*a));
  for (const ExprPtr& a : e.args) c->args.push_back(clone(*a));
  return c;
}

}  // namespace

// A copy of a reference expression whose non-constant indices read
// temporaries holding their values now (declared by `temps`).
ExprPtr Program::fix_indices(const Expr& e, std::vector<std::string>& temps) {
  if (e.kind != Expr::Unary && e.kind != Expr::Member && e.kind != Expr::Index) return clone(e);
  auto c = std::make_unique<Expr>();
  c->kind = e.kind;
  c->loc = e.loc;
  c->name = e.name;
  c->args.push_back(fix_indices(*e.args[0], temps));
  if (e.kind != Expr::Index) return c;
  Ex i = load(expr(*e.args[1]));
  if (i.cv) {
    c->args.push_back(clone(*e.args[1]));
    return c;
  }
  i = concrete(i);
  std::string hidden = " index" + std::to_string(temp_);
  std::string name = "rw_index" + std::to_string(temp_++);
  temps.push_back(gtype(i.t) + " " + name + " = " + i.s);
  Local l;
  l.t = i.t;
  l.glsl = name;
  declare(hidden, l, e.loc);
  auto id = std::make_unique<Expr>();
  id->kind = Expr::Ident;
  id->loc = e.args[1]->loc;
  id->name = hidden;
  c->args.push_back(std::move(id));
  return c;
}

std::string Program::declare_local(const Stmt& s) {
  const Type* declared = s.type ? resolve_type(*s.type) : nullptr;
  Local l;
  if (s.kind == Stmt::Const) {
    Ex init = expr(*s.a);
    if (!init.cv) fail(s.a->loc, "the initializer of a const must be a constant expression");
    if (declared) init = convert(init, declared, s.a->loc);
    l.t = init.t;
    l.cv = init.cv;
    std::string text;
    if (init.t->k == K::Array) {
      l.glsl = safe_name(s.name) + "_c" + std::to_string(temp_++);
      text = "const " + gdecl(concretize(types_, init.t), l.glsl) + " = " + value_text(*init.cv);
    }
    declare(s.name, l, s.loc);
    return text;
  }
  if (s.kind == Stmt::Let) {
    Ex init = load(expr(*s.a));
    if (init.t->k == K::Ptr) {
      if (declared && declared != init.t) fail(s.a->loc, "expected " + declared->key + ", found " + init.t->key);
      // A pointer names its reference; uses take the reference's text, with
      // its indices evaluated once, here.
      std::vector<std::string> temps;
      ExprPtr fixed = fix_indices(*s.a, temps);
      Local p;
      p.t = init.t;
      p.glsl = load(expr(*fixed)).s;
      p.block = init.block;
      declare(s.name, p, s.loc);
      std::string text;
      for (const std::string& t : temps) text += (text.empty() ? "" : "; ") + t;
      return text;
    }
    init = declared ? convert(init, declared, s.a->loc) : concrete(init);
    if (init.t->k == K::Texture || init.t->k == K::Sampler || init.t->k == K::SamplerCmp) {
      // GLSL has no local handles: the name stands for the resource itself.
      Local h;
      h.t = init.t;
      h.glsl = init.s;
      declare(s.name, h, s.loc);
      return "";
    }
    if (!constructible(init.t)) fail(s.loc, "a let cannot hold " + init.t->key);
    l.t = init.t;
    declare(s.name, l, s.loc);
    return gdecl(init.t, find_local(s.name)->glsl) + " = " + init.s;
  }
  // var
  if (!s.var_targs.empty()) {
    if (s.var_targs.size() != 1 || word(*s.var_targs[0]) != "function")
      fail(s.loc, "function-scope variables are in the function address space");
  }
  Ex init;
  if (s.a) {
    init = load(expr(*s.a));
    init = declared ? convert(init, declared, s.a->loc) : concrete(init);
  }
  const Type* t = declared ? declared : init.t;
  if (!t) fail(s.loc, "a var needs a type or an initializer");
  if (!constructible(t)) fail(s.loc, "a function variable cannot hold " + t->key);
  l.t = t;
  l.is_var = true;
  l.as = AS::Function;
  declare(s.name, l, s.loc);
  return gdecl(t, find_local(s.name)->glsl) + " = " + (s.a ? init.s : zero_text(t));
}

std::string Program::assign(const Stmt& s) {
  Ex lhs = expr(*s.a);
  if (lhs.t->k == K::Ptr && !lhs.ref) fail(s.a->loc, "cannot assign to a pointer; dereference it");
  if (!lhs.ref) fail(s.a->loc, "the left side is not a reference");
  if (lhs.access == StorageAccess::Read) fail(s.a->loc, "the left side is read-only");
  if (!constructible(lhs.t)) fail(s.a->loc, "cannot assign a value of type " + lhs.t->key);
  if (lhs.block && s.kind == Stmt::Assign && s.name == "=") {
    // GLSL cannot assign a buffer block as a whole: member by member.
    Ex rhs = convert(expr(*s.b), lhs.t, s.b->loc);
    std::string tmp = "rw_s" + std::to_string(temp_++);
    std::string text = "{ " + gtype(lhs.t) + " " + tmp + " = " + rhs.s + ";";
    for (const Member& m : lhs.t->members) text += " " + lhs.s + "." + m.glsl + " = " + tmp + "." + m.glsl + ";";
    return text + " }";
  }
  if (s.kind == Stmt::Increment || s.kind == Stmt::Decrement) {
    if (lhs.t != types_.i32 && lhs.t != types_.u32) fail(s.a->loc, "'++' and '--' need an i32 or u32 reference");
    return lhs.s + (s.kind == Stmt::Increment ? "++" : "--");
  }
  Ex rhs = expr(*s.b);
  if (s.name != "=") {
    std::string op = s.name.substr(0, s.name.size() - 1);
    Ex cur = lhs;
    cur.access = StorageAccess::ReadWrite;
    rhs = binop(op, cur, rhs, s.loc);
  }
  rhs = convert(rhs, lhs.t, s.b->loc);
  return lhs.s + " = " + rhs.s;
}

std::string Program::simple(const Stmt& s) {
  switch (s.kind) {
    case Stmt::Var: case Stmt::Let: case Stmt::Const: return declare_local(s);
    case Stmt::Assign: case Stmt::Increment: case Stmt::Decrement: return assign(s);
    case Stmt::Phony: {
      Ex v = load(expr(*s.a));
      return v.cv ? "" : "(" + v.s + ")";
    }
    case Stmt::CallStmt: {
      bool user = lookup_global(s.a->name) >= 0 && !find_local(s.a->name);
      Ex v = expr(*s.a);
      bool atomic_update = s.a->name.rfind("atomic", 0) == 0 && s.a->name != "atomicLoad";
      if (!user && !atomic_update && v.t != types_.void_) fail(s.loc, "the result of '" + s.a->name + "' must be used");
      if (user) {
        const Global& g = globals_[static_cast<std::size_t>(lookup_global(s.a->name))];
        if (g.kind == Global::Fn && find_attr(g.d->attrs, "must_use")) fail(s.loc, "the result of '" + s.a->name + "' must be used");
        if (g.kind != Global::Fn) fail(s.loc, "the value of a constructor must be used");
      }
      std::string text = v.s;
      for (std::size_t p = text.find("), "); p != std::string::npos && text.rfind("memoryBarrier", 0) == 0; p = std::string::npos)
        text.replace(p, 3, "); ");
      return text;
    }
    default: fail(s.loc, "expected a simple statement");
  }
}

void Program::stmts(const std::vector<StmtPtr>& list, std::string& out, int indent) {
  for (const StmtPtr& s : list) stmt(*s, out, indent);
}

void Program::stmt(const Stmt& s, std::string& out, int n) {
  if (++depth_ > kMaxDepth * 2 || stack_low()) fail(s.loc, "statement nesting too deep");
  struct Guard {
    int& d;
    ~Guard() { --d; }
  } guard{depth_};
  auto cond = [&](const Expr& e) {
    Ex c = load(expr(e));
    if (c.t != types_.bool_) fail(e.loc, "condition must be bool, found " + c.t->key);
    return c.s;
  };
  auto body = [&](const std::vector<StmtPtr>& b) {
    push();
    out += "{\n";
    stmts(b, out, n + 1);
    out += ind(n) + "}";
    pop();
  };
  switch (s.kind) {
    case Stmt::Block:
      out += ind(n);
      body(s.body);
      out += "\n";
      return;
    case Stmt::If: {
      out += ind(n) + "if (" + cond(*s.a) + ") ";
      body(s.body);
      if (!s.else_body.empty()) {
        out += " else ";
        if (s.else_body.size() == 1 && s.else_body[0]->kind == Stmt::If) {
          out += "{\n";
          stmt(*s.else_body[0], out, n + 1);
          out += ind(n) + "}";
        } else {
          body(s.else_body);
        }
      }
      out += "\n";
      return;
    }
    case Stmt::For: {
      push();
      std::string init = s.init ? simple(*s.init) : "";
      std::string c = s.a ? cond(*s.a) : "";
      ++loops_;
      std::string update = s.update ? simple(*s.update) : "";
      if (s.update && (s.update->kind == Stmt::Var || s.update->kind == Stmt::Let || s.update->kind == Stmt::Const))
        fail(s.update->loc, "the update of a for loop cannot declare");
      if (init.rfind("{", 0) == 0 || update.rfind("{", 0) == 0 || init.find(';') != std::string::npos)
        unsupported(s.loc, "this for loop header needs statements GLSL cannot place there");
      out += ind(n) + "for (" + init + "; " + c + "; " + update + ") ";
      continue_markers_.emplace_back();
      body(s.body);
      continue_markers_.pop_back();
      --loops_;
      pop();
      out += "\n";
      return;
    }
    case Stmt::While: {
      out += ind(n) + "while (" + cond(*s.a) + ") ";
      ++loops_;
      continue_markers_.emplace_back();
      body(s.body);
      continue_markers_.pop_back();
      --loops_;
      out += "\n";
      return;
    }
    case Stmt::Loop: {
      ++loops_;
      int saved_switches = switches_, saved_continuing = continuing_;
      switches_ = 0;
      continuing_ = 0;  // a loop inside a continuing block may break and continue itself
      if (s.continuing.empty()) {
        out += ind(n) + "while (true) ";
        continue_markers_.emplace_back();
        body(s.body);
        continue_markers_.pop_back();
        out += "\n";
      } else {
        // The continuing block sees the body's declarations, so it is written
        // at the end of the body and in front of every `continue` of this loop.
        std::string marker = "\x01" + std::to_string(temp_++) + "\x01";
        push();
        std::string text;
        continue_markers_.push_back(marker);
        continue_flags_.emplace_back();
        stmts(s.body, text, n + 1);
        continue_markers_.pop_back();
        if (!continue_flags_.back().empty()) text = ind(n + 1) + "bool " + continue_flags_.back() + " = false;\n" + text;
        continue_flags_.pop_back();
        std::string cont;
        ++continuing_;
        continue_markers_.emplace_back();
        for (const StmtPtr& c : s.continuing) {
          if (c->kind == Stmt::BreakIf) {
            cont += ind(n + 1) + "if (" + cond(*c->a) + ") break;\n";
          } else {
            stmt(*c, cont, n + 1);
          }
        }
        continue_markers_.pop_back();
        --continuing_;
        pop();
        for (std::size_t p = text.find(marker); p != std::string::npos; p = text.find(marker, p)) {
          std::string jump = "{\n" + cont + ind(n + 1) + "continue;\n" + ind(n + 1) + "}";
          text.replace(p, marker.size(), jump);
          p += jump.size();
        }
        out += ind(n) + "while (true) {\n" + text + cont + ind(n) + "}\n";
      }
      switches_ = saved_switches;
      continuing_ = saved_continuing;
      --loops_;
      return;
    }
    case Stmt::Switch: {
      Ex sel = load(expr(*s.a));
      std::vector<std::vector<Ex>> labels;
      std::vector<Ex*> all{&sel};
      for (const SwitchCase& c : s.cases) {
        labels.emplace_back();
        for (const ExprPtr& e : c.selectors) {
          if (!e) continue;
          Ex v = expr(*e);
          if (!v.cv) fail(e->loc, "case selectors must be constant");
          labels.back().push_back(v);
        }
      }
      for (auto& l : labels)
        for (Ex& v : l) all.push_back(&v);
      const Type* st = unify(all, s.loc);
      if (st->k == K::AInt) {
        for (Ex* v : all) *v = convert(*v, types_.i32, v->loc);
        st = types_.i32;
      }
      if (st->k != K::I32 && st->k != K::U32) fail(s.a->loc, "switch selector must be i32 or u32");
      int defaults = 0;
      std::set<std::int64_t> seen;
      out += ind(n) + "switch (" + sel.s + ") {\n";
      ++switches_;
      for (std::size_t i = 0; i < s.cases.size(); ++i) {
        const SwitchCase& c = s.cases[i];
        std::size_t li = 0;
        for (const ExprPtr& e : c.selectors) {
          if (!e) {
            ++defaults;
            out += ind(n + 1) + "default:\n";
            continue;
          }
          Ex& v = labels[i][li++];
          if (!seen.insert(v.cv->s[0].i).second) fail(e->loc, "duplicate case selector");
          out += ind(n + 1) + "case " + v.s + ":\n";
        }
        out += ind(n + 2);
        body(c.body);
        out += '\n';
        out += ind(n + 2) + "break;\n";
      }
      --switches_;
      if (defaults != 1) fail(s.loc, "a switch needs exactly one default clause");
      out += ind(n) + "}\n";
      if (!continue_markers_.empty() && !continue_markers_.back().empty() && !continue_flags_.back().empty())
        out += ind(n) + "if (" + continue_flags_.back() + ") " + (switches_ ? std::string("break;") : continue_markers_.back()) + "\n";
      return;
    }
    case Stmt::Break:
      if (!loops_ && !switches_) fail(s.loc, "'break' outside a loop or switch");
      if (continuing_) fail(s.loc, "'break' in a continuing block; use 'break if'");
      out += ind(n) + "break;\n";
      return;
    case Stmt::Continue:
      if (!loops_) fail(s.loc, "'continue' outside a loop");
      if (continuing_) fail(s.loc, "'continue' in a continuing block");
      if (!continue_markers_.empty() && !continue_markers_.back().empty()) {
        if (switches_) {
          // Leave the switch; the code after it goes on to the continuing block.
          std::string& flag = continue_flags_.back();
          if (flag.empty()) flag = "rw_cont" + std::to_string(temp_++);
          out += ind(n) + flag + " = true;\n" + ind(n) + "break;\n";
          return;
        }
        out += ind(n) + continue_markers_.back() + "\n";
        return;
      }
      out += ind(n) + "continue;\n";
      return;
    case Stmt::Return: {
      if (continuing_) fail(s.loc, "'return' in a continuing block");
      if (!s.a) {
        if (ret_ != types_.void_) fail(s.loc, "missing return value");
        out += ind(n) + "return;\n";
        return;
      }
      if (ret_ == types_.void_) fail(s.loc, "the function returns no value");
      out += ind(n) + "return " + convert(expr(*s.a), ret_, s.a->loc).s + ";\n";
      return;
    }
    case Stmt::Discard: {
      auto& f = globals_[static_cast<std::size_t>(cur_)].flags;
      if (!f.discard) f.discard = s.loc;
      out += ind(n) + "discard;\n";
      return;
    }
    case Stmt::ConstAssert: {
      Ex c = expr(*s.a);
      if (c.t != types_.bool_ || !c.cv) fail(s.a->loc, "const_assert needs a constant bool");
      if (!c.cv->s[0].i) fail(s.loc, "const assertion failed");
      return;
    }
    case Stmt::BreakIf: fail(s.loc, "'break if' may only end a continuing block");
    default: {
      std::string t = simple(s);
      if (!t.empty()) out += ind(n) + t + ";\n";
      return;
    }
  }
}

}  // namespace rw_gpu::wgsl::detail
