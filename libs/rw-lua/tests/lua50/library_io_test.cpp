#include <map>
#include <string>

#include "support/lua50_library.hpp"

using namespace rw_lua;

namespace {

class Io50 : public test_support::Lib50 {
 protected:
  // Switches file access on and serves the given files.
  void serve(std::map<std::string, std::string> files) {
    stdlib50::FileReader reader = [files = std::move(files)](std::string_view name)
        -> std::optional<std::vector<std::uint8_t>> {
      auto it = files.find(std::string(name));
      if (it == files.end()) return std::nullopt;
      return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
    };
    stdlib50::setf(*state.registry, "lua50.file_reader", Value(UserData::make(0, std::move(reader))));
    stdlib50::setf(*state.registry, "lua50.io", Value::boolean(true));
  }
};

TEST_F(Io50, WritesGoToThePrintBuffer) {
  expect_rows({
      {"io.write('a', 1, 2.5)", "a12.5"},
      {"io.write(1/3)", "0.33333333333333"},
      {"print(io.write() == io.stdout)", "true\n"},
      {"io.write('a', nil)", "aerror: bad argument to 'write' (string expected)"},
      {"io.write(true)", "error: bad argument to 'write' (string expected)"},
      {"io.stdout:write('x'):write('y')", "xy"},
      {"io.write({}, 'z')", "z"},
      {"io.write('\\255')", "\xEF\xBF\xBD"},
      {"io.stdout.write('x')", "x"},
  });
}

TEST_F(Io50, StandardStreams) {
  expect_rows({
      {"print(io.read(), io.input(), io.output(), io.stdout:read())", "nil\tnil\tnil\tnil\n"},
      {"local n = 0 for l in io.stdout:lines() do n = n + 1 end print(n)", "0\n"},
      {"print(io.stdout:lines() == io.stdout:lines(), io.stdout:flush(), io.flush())", "false\ttrue\n"},
      {"print(io.type(io.stdout), io.type({}), io.type(42), io.type())", "file\tnil\tnil\tnil\n"},
      {"io.stdout:close() print(io.type(io.stdout))", "file\n"},
      {"print(io.close(io.stdout), io.type(io.stdout)) io.write('still')", "true\tclosed file\nstill"},
      {"print(io.stderr == io.stdout, io.close({}), io.close())", "true\tnil\tnil\n"},
      {"print(io.tmpfile())", "nil\tio.tmpfile is not available in this host\n"},
  });
  std::vector<std::string> keys;
  for (const auto& [k, v] : overlay()->raw_get_str("io").table_ptr()->pairs()) keys.emplace_back(k.str_ptr()->view());
  EXPECT_EQ(keys, (std::vector<std::string>{"write", "read", "flush", "stdout", "stderr", "type", "close", "open",
                                            "lines", "tmpfile", "input", "output"}));
}

TEST_F(Io50, FileAccessIsOffUnlessTheHostSwitchesItOn) {
  serve({{"a.txt", "a"}});
  for (const Value& off : {Value(), Value::boolean(false)}) {
    stdlib50::setf(*state.registry, "lua50.io", off);
    expect_rows({
        {"io.open('a.txt')", "error: io.open: file access is disabled by the host"},
        {"io.open('x', 'w')", "error: io.open: file access is disabled by the host"},
        {"io.lines('a.txt')", "error: io.lines: file access is disabled by the host"},
    });
  }
  stdlib50::setf(*state.registry, "lua50.io", Value::number(0));
  EXPECT_EQ(run("print(io.open('a.txt'):read())"), "a\n");
  // On without a reader: nothing can be opened.
  stdlib50::setf(*state.registry, "lua50.file_reader", Value::str("not a reader"));
  expect_rows({
      {"print(io.open('a.txt'))", "nil\tcannot open a.txt\n"},
      {"io.lines('a.txt')", "error: io.lines: cannot open a.txt"},
  });
}

TEST_F(Io50, OpeningFiles) {
  serve({{"a.txt", "x"}});
  expect_rows({
      {"print(io.open('a.txt', 'w'))", "nil\tcannot open a.txt (this host is read-only)\n"},
      {"print(io.open('b.txt'))", "nil\tcannot open b.txt\n"},
      {"io.lines('b.txt')", "error: io.lines: cannot open b.txt"},
      {"print(io.open('a.txt', 'rb'):read('*a'), io.open('a.txt', 'rt'):read(), io.open('a.txt', nil):read())",
       "x\tx\tx\n"},
      {"print(io.type(io.open('a.txt')))", "file\n"},
      {"print(io.open('../a.txt'))", "nil\tcannot open ../a.txt (file names must be relative, without '..' parts or backslashes)\n"},
      {"io.lines('/a.txt')", "error: io.lines: cannot open /a.txt (file names must be relative, without '..' parts or backslashes)"},
  });
}

TEST_F(Io50, ReadingByFormat) {
  serve({{"crlf", "a\r\nb"}, {"empty", ""}, {"text", "one\ntwo\n\nthree"}, {"digits", "0123456789"}});
  expect_rows({
      {"local f = io.open('crlf') print(f:read() == 'a\\r', f:read(), f:read())", "true\tb\tnil\n"},
      {"local f = io.open('crlf') f:read('*a') print(f:read('*a') == '', f:read(0) == '', f:read(5))", "true\ttrue\tnil\n"},
      {"local f = io.open('crlf') print(f:read('*n') == '', f:read('*L') == 'a\\r', f.read('l'))", "true\ttrue\tb\n"},
      {"local f = io.open('empty') print(f:read(), f:read('*a') == '')", "nil\ttrue\n"},
      {"local s = '' for l in io.lines('text') do s = s .. '[' .. l .. ']' end print(s)", "[one][two][][three]\n"},
      {"local f = io.open('digits') print(f:read(3), f:read('2.9'), f:read('1e1'), f:read(1))", "012\t34\t56789\tnil\n"},
      {"local f = io.open('digits') print(f:read(-1) == '', f:read('nan') == '', f:read('x') == '', f:read('0x2') == '')",
       "true\ttrue\ttrue\ttrue\n"},
      {"local f = io.open('digits') print(f:read('inf'), f:read('+1'))", "0123456789\tnil\n"},
      {"local f = io.open('text') local it = f:lines() print(it(), f:read(), it())", "one\ttwo\t\n"},
  });
}

TEST_F(Io50, ClosingFiles) {
  serve({{"a", "l1\nl2\n"}});
  expect_rows({
      {"local f = io.open('a') local it = f:lines() print(f:close(), io.type(f)) f:read()",
       "true\tclosed file\nerror: attempt to use a closed file"},
      {"local f = io.open('a') local it = f:lines() f:close() it()", "error: attempt to use a closed file"},
      {"local f = io.open('a') print(pcall(f.write, f, 'x')) f:close() f:write('x')",
       "false\tattempt to write a read-only file\nerror: attempt to write a read-only file"},
      {"local f = io.open('a') print(io.close(f), io.type(f), f:flush()) f:read()",
       "true\tclosed file\ttrue\nerror: attempt to use a closed file"},
      {"local f = io.open('a') local it = f.lines() f.close() it()", "error: attempt to use a closed file"},
  });
}

TEST(Lib50Io, UnavailableAndAccessSwitch) {
  State state;
  const Value f = stdlib50::unavailable("execute");
  auto r = f.fn_ptr()->call(state, std::vector<Value>{Value::str("ls")});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "os.execute is not available: this host gives scripts no access to the machine");
  EXPECT_FALSE(stdlib50::io_enabled(*state.registry));
  stdlib50::setf(*state.registry, "lua50.io", Value::str(""));
  EXPECT_TRUE(stdlib50::io_enabled(*state.registry));
}

}  // namespace
