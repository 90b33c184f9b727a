// The Lua runtime: errors, number text, values, states, calls, the lexer,
// the classic parser and the classic interpreter, precompiled 4.0 chunks,
// the pattern matcher, the classic library and the 5.5 dialect.
#pragma once

#include "rw/lua/classic/ast.hpp"
#include "rw/lua/classic/closure.hpp"
#include "rw/lua/classic/exec.hpp"
#include "rw/lua/classic/interp.hpp"
#include "rw/lua/classic/lex.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/classic/load.hpp"
#include "rw/lua/classic/ops.hpp"
#include "rw/lua/classic/parse.hpp"
#include "rw/lua/core/call.hpp"
#include "rw/lua/core/num.hpp"
#include "rw/lua/core/pattern.hpp"
#include "rw/lua/error.hpp"
#include "rw/lua/lua55/ast.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/lua55/library.hpp"
#include "rw/lua/lua55/parse.hpp"
#include "rw/lua/run.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"
