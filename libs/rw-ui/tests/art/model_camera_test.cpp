#include "rw/ui/art/model_camera.hpp"

#include <gtest/gtest.h>

#include <cmath>

using rw_ui::ModelCamera;
using rw_ui::ModelCameras;
namespace modelcam = rw_ui::modelcam;

namespace {

// A record of `name` looking from (0, 0, z) at the origin, closed by `end`.
std::string record(std::string_view name, int z, std::string_view end = "}") {
  return std::string("{\nname = \"") + std::string(name) + "\"\nfrom = 0, 0, " + std::to_string(z) +
         "\nto = 0, 0, 0\n" + std::string(end) + "\n";
}

}  // namespace

TEST(ModelCameras, ConvertsIntoEngineAxes) {
  const ModelCameras table = ModelCameras::parse(record("hero", 10));
  const ModelCamera* cam = table.find("hero");
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->eye[0], 0.0f);
  EXPECT_EQ(cam->eye[1], 24.1f);
  EXPECT_EQ(cam->eye[2], 0.0f);
  EXPECT_TRUE(std::signbit(cam->eye[2]));
  EXPECT_EQ(cam->target, (std::array<float, 3>{0.0f, 0.0f, -0.0f}));
  EXPECT_TRUE(std::signbit(cam->target[2]));

  // Axes: (x, y, z) in the file becomes (x, z, -y).
  const ModelCameras moved = ModelCameras::parse("name = m\nfrom = 2, 3, 4\nto = 1, 1, 1\n[next]\n");
  const ModelCamera* m = moved.find("m");
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->eye[0], 2.0f + 1.41f);
  EXPECT_FLOAT_EQ(m->eye[1], 4.0f + 3.0f * 1.41f);
  EXPECT_FLOAT_EQ(m->eye[2], -(3.0f + 2.0f * 1.41f));
  EXPECT_EQ(m->target, (std::array<float, 3>{1.0f, 1.0f, -1.0f}));
}

TEST(ModelCameras, RecordRules) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"closed by a brace", record("a", 1), {"a"}},
      {"closed by a section", record("a", 1, "[x]"), {"a"}},
      {"brace with trailing spaces", record("a", 1, "}  \r"), {"a"}},
      {"brace with a semicolon", record("a", 1, "};"), {}},
      {"never closed", "name = a\nfrom = 1,2,3\nto = 0,0,0", {}},
      {"two numbers clear an earlier from", "name = a\nfrom = 1,2,3\nto = 0,0,0\nfrom = 1,2\n}", {}},
      {"a bad number clears it", "name = a\nfrom = 1,2,3\nto = 0,0,0\nto = 1,x,3\n}", {}},
      {"four numbers use three", "name = a\nfrom = 1, 2, 3, junk\nto = 0,0,0\n}", {"a"}},
      {"signs, fractions, exponents", "name = a\nfrom = +1.5, -.25, 1e2\nto = 1., 2E-1, -0\n}", {"a"}},
      {"no name", "from = 1,2,3\nto = 0,0,0\n}", {}},
      {"an empty name", "name = \"\"\nfrom = 1,2,3\nto = 0,0,0\n}", {}},
      {"no to", "name = a\nfrom = 1,2,3\n}", {}},
      {"commented name", "// name = a\nfrom = 1,2,3\nto = 0,0,0\n}", {}},
      {"hashed name", "# name = a\nfrom = 1,2,3\nto = 0,0,0\n}", {}},
      {"comment after the name", "name = a\n//from = 9,9,9\nfrom = 1,2,3\nto = 0,0,0\n}", {"a"}},
      {"a lone slash is not a comment", "name = a\n/\nfrom = 1,2,3\nto = 0,0,0\n}", {"a"}},
      {"keys are case-sensitive", "Name = a\nfrom = 1,2,3\nto = 0,0,0\n}", {}},
      {"the end empties the record", "name = a\nfrom = 1,2,3\n}\nto = 0,0,0\n}", {}},
      {"infinities are not numbers", "name = a\nfrom = inf,2,3\nto = 0,0,0\n}", {}},
      {"two records", record("a", 1) + record("b", 2, "[y]"), {"a", "b"}},
  };
  for (const Case& c : cases) {
    const ModelCameras table = ModelCameras::parse(c.text);
    EXPECT_EQ(table.size(), c.names.size()) << c.what;
    for (const std::string& name : c.names) EXPECT_NE(table.find(name), nullptr) << c.what << ": " << name;
  }
}

TEST(ModelCameras, LaterRecordReplacesEarlier) {
  const ModelCameras table = ModelCameras::parse(record("a", 1) + "[x]\nname = \"\"a\"\"\nfrom = 0,0,2\nto = 0,0,0\n[y]");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_FLOAT_EQ(table.find("a")->eye[1], 2.0f + 2.0f * 1.41f);
  EXPECT_EQ(table.find("A"), nullptr);  // names compare exactly
}

TEST(ModelCameras, Field) {
  EXPECT_EQ(modelcam::field("  name =  \"x\" ", "name"), std::optional<std::string_view>("\"x\""));
  EXPECT_EQ(modelcam::field("name=a=b", "name"), std::optional<std::string_view>("a=b"));
  EXPECT_EQ(modelcam::field("name", "name"), std::nullopt);
  EXPECT_EQ(modelcam::field("names = a", "name"), std::nullopt);
  EXPECT_EQ(modelcam::field("name =", "name"), std::optional<std::string_view>(""));
}

TEST(ModelCameras, ProcessTable) {
  EXPECT_EQ(modelcam::rows(), 0u);
  EXPECT_EQ(modelcam::lookup("a"), std::nullopt);

  modelcam::install(ModelCameras::parse(record("b", 10) + record("c", 3)));
  modelcam::install(ModelCameras::parse(record("x", 1)));  // a second install changes nothing
  EXPECT_EQ(modelcam::rows(), 2u);
  EXPECT_EQ(modelcam::lookup("x"), std::nullopt);

  const auto b = modelcam::lookup("a+b");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->eye[1], 24.1f);
  EXPECT_FLOAT_EQ(modelcam::lookup("c+b")->eye[1], 3.0f + 3.0f * 1.41f);  // the first part listed wins
  EXPECT_EQ(modelcam::lookup("a+d"), std::nullopt);
  EXPECT_EQ(modelcam::lookup("b+"), modelcam::lookup("b"));
}
