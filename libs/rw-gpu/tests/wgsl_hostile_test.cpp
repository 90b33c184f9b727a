// The front end on malformed and oversized texts: recursion is refused at the
// call, and texts nested or chained far beyond any shader compile or fail
// with a clear depth error on a thread with a small stack, never crash.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "rw/gpu/wgsl/wgsl.hpp"

namespace {

using namespace rw_gpu::wgsl;

// Runs `f` on a thread with a 512 KiB stack (far below the usual 8 MiB).
void on_small_stack(const std::function<void()>& f) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 512 * 1024), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&f)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(WgslHostile, RecursionIsRefusedAtTheCall) {
  struct Case {
    const char* text;
    const char* where;
  };
  const Case cases[] = {
      {"fn f() -> i32 { return f(); }", "wgsl 1:24: "},
      {"fn g(x: i32) -> i32 { if (x > 0) { return g(x - 1) + 1; } return 0; }", "wgsl 1:43: "},
      {"fn h() {\n  h();\n}", "wgsl 2:3: "},
      {"fn a() { b(); }\nfn b() { a(); }", "wgsl 1:1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = reflect(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), rw_core::ErrorKind::Parse);
    std::string msg = r.error().display();
    EXPECT_NE(msg.find(c.where), std::string::npos) << msg;
    EXPECT_NE(msg.find("recursion is not allowed"), std::string::npos) << msg;
  }
  // The same through compile(): refused before the GLSL compiler sees it.
  auto s = compile("fn f() -> i32 { return f(); }\n@compute @workgroup_size(1) fn main() { _ = f(); }", "main");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind(), rw_core::ErrorKind::Parse) << s.error().display();
}

// A chain of 5,000 functions, each calling the next, compiles to SPIR-V on a
// 512 KiB stack.
TEST(WgslHostile, LongCallChainCompilesOnASmallStack) {
  constexpr int kChain = 5000;
  std::string text;
  for (int i = 0; i < kChain - 1; ++i)
    text += "fn f" + std::to_string(i) + "(x: i32) -> i32 { return f" + std::to_string(i + 1) + "(x) + 1; }\n";
  text += "fn f" + std::to_string(kChain - 1) + "(x: i32) -> i32 { return x; }\n";
  text += "@group(0) @binding(0) var<storage, read_write> out: i32;\n"
          "@compute @workgroup_size(1) fn main() { out = f0(1); }\n";
  on_small_stack([&] {
    auto s = compile(text, "main");
    ASSERT_TRUE(s.ok()) << s.error().display();
    EXPECT_GT((*s)->spirv.size(), 5u);
  });
}

// Nested or chained texts, from a few levels to far beyond any shader: each
// compiles or is refused with an error that names the depth, on a 512 KiB
// stack. Generated per depth `n`.
TEST(WgslHostile, DeepTextsCompileOrFailWithADepthErrorOnASmallStack) {
  auto in_main = [](const std::string& body) {
    return "@group(0) @binding(0) var<storage, read_write> out: f32;\n"
           "@compute @workgroup_size(1) fn main() {\n" + body + "\n}\n";
  };
  auto chain = [](int n, const std::string& decl) {
    // decl uses $ for the level and # for the next one
    std::string out;
    for (int i = 0; i < n; ++i) {
      std::string d = decl;
      for (auto [mark, value] : {std::pair{'$', i}, std::pair{'#', i + 1}})
        for (std::size_t p = d.find(mark); p != std::string::npos; p = d.find(mark)) d.replace(p, 1, std::to_string(value));
      out += d;
    }
    return out;
  };
  using Gen = std::function<std::string(int)>;
  const std::pair<const char*, Gen> generators[] = {
      {"const chain", [&](int n) { return chain(n, "const c$ = c# + 1.0;\n") + "const c" + std::to_string(n) + " = 0.0;\n" + in_main("  out = c0;"); }},
      {"struct chain", [&](int n) { return chain(n, "struct S$ { m: S# }\n") + "struct S" + std::to_string(n) + " { m: f32 }\n" + in_main("  var s: S0;\n  out = s" + repeat(".m", n + 1) + ";"); }},
      {"alias chain", [&](int n) { return chain(n, "alias A$ = A#;\n") + "alias A" + std::to_string(n) + " = f32;\n" + in_main("  let x: A0 = 1.0;\n  out = x;"); }},
      {"parentheses", [&](int n) { return in_main("  out = " + repeat("(", n) + "1.0" + repeat(")", n) + ";"); }},
      {"sum", [&](int n) { return in_main("  out = 1.0" + repeat(" + out", n) + ";"); }},
      {"logic", [&](int n) { return in_main("  out = select(0.0, 1.0, out > 0.0" + repeat(" && out > 0.0", n) + ");"); }},
      {"bit operators", [&](int n) { return in_main("  out = f32(1u" + repeat(" | u32(out)", n) + ");"); }},
      {"negations", [&](int n) { return in_main("  out = " + repeat("- ", n) + "out;"); }},
      {"member chain", [&](int n) { return in_main("  var v = vec4<f32>();\n  out = v" + repeat(".wzyx", n) + "[0];"); }},
      {"nested calls", [&](int n) { return in_main("  out = " + repeat("abs(", n) + "out" + repeat(")", n) + ";"); }},
      {"nested blocks", [&](int n) { return in_main(repeat("{", n) + "out = 1.0;" + repeat("}", n)); }},
      {"nested ifs", [&](int n) { return in_main(repeat("if (out > 0.0) {", n) + "out = 1.0;" + repeat("}", n)); }},
      {"nested loops", [&](int n) { return in_main(repeat("loop { if (out > 0.0) { break; }", n) + repeat("}", n)); }},
      {"else-if chain", [&](int n) { return in_main("  if (out == 0.0) {}" + repeat(" else if (out == 1.0) { out = 2.0; }", n)); }},
      {"nested types", [&](int n) { return "var<private> v: " + repeat("array<", n) + "f32" + repeat(", 1>", n) + ";\n" + in_main("  out = v" + repeat("[0]", n) + ";"); }},
  };
  const int depths[] = {4, 32, 46, 90, 190, 5000, 50000};
  for (const auto& [name, gen] : generators) {
    for (int n : depths) {
      if (n > 5000 && std::string(name).find("chain") != std::string::npos) continue;
      SCOPED_TRACE(std::string(name) + " " + std::to_string(n));
      std::string text = gen(n);
      on_small_stack([&] {
        auto s = compile(text, "main");
        if (n <= 4) {
          EXPECT_TRUE(s.ok()) << s.error().display();  // as shaders are written
        }
        if (s.ok()) return;
        EXPECT_EQ(s.error().kind(), rw_core::ErrorKind::Parse);
        EXPECT_NE(s.error().display().find("too deep"), std::string::npos) << s.error().display().substr(0, 300);
      });
    }
  }
}

}  // namespace
