#include <gtest/gtest.h>
#include "rw/save/savefile.hpp"
#include "rw/save/testkit/fixture.hpp"
TEST(Smoke, Opens) {
  auto s = rw_save::SaveFile::parse(rw_save::testkit::game_save());
  ASSERT_TRUE(s.ok()) << s.error().display();
}
