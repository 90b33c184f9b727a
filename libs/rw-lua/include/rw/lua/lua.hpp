// The Lua runtime: errors, number text, values, states, calls, the lexer,
// the classic parser and the classic interpreter, precompiled 4.0 chunks,
// the pattern matcher, the classic library and the 5.5 dialect.
#pragma once

#include "rw/lua/ast.hpp"
#include "rw/lua/ast55.hpp"
#include "rw/lua/bcexec.hpp"
#include "rw/lua/bytecode.hpp"
#include "rw/lua/closure.hpp"
#include "rw/lua/error.hpp"
#include "rw/lua/exec.hpp"
#include "rw/lua/interp.hpp"
#include "rw/lua/interp55.hpp"
#include "rw/lua/lex.hpp"
#include "rw/lua/num.hpp"
#include "rw/lua/ops.hpp"
#include "rw/lua/parse.hpp"
#include "rw/lua/parse55.hpp"
#include "rw/lua/pattern.hpp"
#include "rw/lua/run.hpp"
#include "rw/lua/stdlib.hpp"
#include "rw/lua/stdlib55.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"
