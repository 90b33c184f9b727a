#include <gtest/gtest.h>

#include "rw/core/error.hpp"
#include "rw/core/result.hpp"

using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;

TEST(Error, DisplayJoinsLinesInOrderAdded) {
  Error e(ErrorKind::Parse, {"read bytes at offset 0x10", "need 4 bytes, 2 remaining"});
  EXPECT_EQ(e.display(), "rw error [parse]: read bytes at offset 0x10: need 4 bytes, 2 remaining");
  Error outer = Error(ErrorKind::Io, "a").context("b");
  EXPECT_EQ(outer.display(), "rw error [io]: a: b");
  EXPECT_EQ(Error(ErrorKind::Io).display(), "rw error [io]");
}

TEST(Error, EveryKindPrintsItsWord) {
  const std::pair<ErrorKind, const char*> cases[] = {
      {ErrorKind::Io, "io"},         {ErrorKind::Parse, "parse"},
      {ErrorKind::Schema, "schema"}, {ErrorKind::Unsupported, "unsupported"},
      {ErrorKind::Limit, "limit"},   {ErrorKind::Internal, "internal"},
  };
  for (auto [kind, word] : cases) {
    EXPECT_EQ(Error(kind).display(), std::string("rw error [") + word + "]");
  }
}

TEST(Error, OwnedAndBorrowedContextAgree) {
  std::string owned = "payload";
  std::string_view borrowed = "payload";
  Error a = Error(ErrorKind::Limit, "x").context(std::move(owned));
  Error b = Error(ErrorKind::Limit, "x").context(borrowed);
  EXPECT_EQ(a, b);
  Error empty_owned = Error(ErrorKind::Limit, "x").context(std::string());
  Error empty_borrowed = Error(ErrorKind::Limit, "x").context(std::string_view());
  EXPECT_EQ(empty_owned, empty_borrowed);
  EXPECT_EQ(empty_owned.display(), "rw error [limit]: x: ");

  Error held(ErrorKind::Io, "first");
  held.context("second");
  EXPECT_EQ(held.context().size(), 2u);
}

TEST(Error, DebugFormNamesVariantAndQuotesLines) {
  Error e = Error(ErrorKind::Unsupported, "say \"hi\"").context("tab\there");
  EXPECT_EQ(e.debug(), R"(Error { kind: Unsupported, context: ["say \"hi\"", "tab\there"] })");
  EXPECT_EQ(Error(ErrorKind::Internal).debug(), "Error { kind: Internal, context: [] }");
}

TEST(Error, WrapTakesWholePrintedForm) {
  Error inner(ErrorKind::Parse, "bad magic");
  Error outer = inner.wrap(ErrorKind::Io).context("open /x");
  EXPECT_EQ(outer.display(), "rw error [io]: rw error [parse]: bad magic: open /x");
}

namespace {
Result<int> half(int v) {
  if (v % 2) return Error(ErrorKind::Schema, "odd");
  return v / 2;
}
Result<int> quarter(int v) {
  RW_TRY_ASSIGN(int h, half(v));
  RW_TRY_ASSIGN(int q, half(h));
  return q;
}
rw_core::Status check_even(int v) {
  RW_TRY(half(v));
  return {};
}
}  // namespace

TEST(Result, PropagatesFirstFailure) {
  EXPECT_EQ(quarter(8).value(), 2);
  auto r = quarter(6);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "rw error [schema]: odd");
  EXPECT_TRUE(check_even(4).ok());
  EXPECT_FALSE(check_even(3).ok());
  EXPECT_EQ(quarter(6).value_or(-1), -1);
}

TEST(ResultDeathTest, ValueOfFailureTakesCrashPath) {
  EXPECT_DEATH((void)half(3).value(), "value taken from a failed result: rw error \\[schema\\]: odd");
}
