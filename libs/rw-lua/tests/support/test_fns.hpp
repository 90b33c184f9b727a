// Function objects for tests: a native built from a lambda.
#pragma once

#include <functional>

#include "rw/lua/core/call.hpp"

namespace rw_lua::test_support {

class LambdaFn final : public LuaFn {
 public:
  using Body = std::function<LuaResult<std::vector<Value>>(State&, std::span<const Value>)>;
  explicit LambdaFn(Body body, std::vector<Value> held = {}) : body_(std::move(body)), held_(std::move(held)) {}
  LuaResult<std::vector<Value>> call(State& s, std::span<const Value> args) override { return body_(s, args); }
  std::string describe() const override { return "function `test'"; }
  // Values the function keeps, like a closure's captured values.
  std::vector<Value>& held() { return held_; }
  void each_ref(value::RefSink& sink) const override {
    for (const Value& v : held_) value::report_ref(sink, v);
  }
  void clear_refs() override { std::vector<Value>().swap(held_); }

 private:
  Body body_;
  std::vector<Value> held_;
};

inline Value fn(LambdaFn::Body body, std::vector<Value> held = {}) {
  return Value(value::make_rc<LambdaFn>(std::move(body), std::move(held)));
}

}  // namespace rw_lua::test_support
