#include "rw/render/camera/record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "rw/core/json_write.hpp"

namespace rw_render::camera {
namespace {

Camera good() { return Camera{{1, 2, 3}, {0, 0, 0}, {0, 1, 0}, 45.0f, 0.05f, 10000.0f}; }

TEST(CameraRecord, ValidateRulesInOrder) {
  struct Case {
    const char* what;
    Camera cam;
    const char* message;  // empty: passes
  };
  const auto with = [](auto f) {
    Camera c = good();
    f(c);
    return c;
  };
  const Case cases[] = {
      {"good", good(), ""},
      {"nan up", with([](Camera& c) { c.up.y = NAN; }), "camera has a non-finite field"},
      {"inf far", with([](Camera& c) { c.far = INFINITY; c.fov_y_degrees = 0; }), "camera has a non-finite field"},
      {"coincide", with([](Camera& c) { c.eye = {1, 2, 3}; c.target = {1, 2, 3.00005f}; }),
       "camera eye and target coincide; the view direction is undefined"},
      {"apart", with([](Camera& c) { c.eye = {1, 2, 3}; c.target = {1, 2, 3.001f}; }), ""},
      {"fov 180", with([](Camera& c) { c.fov_y_degrees = 180; }), "camera fov 180\u00b0 is not in (0, 180)"},
      {"fov 179.9", with([](Camera& c) { c.fov_y_degrees = 179.9f; }), ""},
      {"fov 0", with([](Camera& c) { c.fov_y_degrees = 0; c.near = 0; }), "camera fov 0\u00b0 is not in (0, 180)"},
      {"near 0", with([](Camera& c) { c.near = 0; }), "camera clip range [0, 10000] is not near > 0 and far > near"},
      {"near = far", with([](Camera& c) { c.near = 5; c.far = 5; }),
       "camera clip range [5, 5] is not near > 0 and far > near"},
      {"small near", with([](Camera& c) { c.near = 0.0000001f; c.far = 0.00000001f; }),
       "camera clip range [0.0000001, 0.00000001] is not near > 0 and far > near"},
  };
  for (const auto& c : cases) {
    auto r = c.cam.validate();
    if (*c.message == 0) {
      EXPECT_TRUE(r) << c.what;
      continue;
    }
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind(), rw_core::ErrorKind::Schema);
    ASSERT_EQ(r.error().context().size(), 1u);
    EXPECT_EQ(r.error().context()[0], c.message) << c.what;
  }
}

TEST(CameraRecord, ViewProjectionFallsBack) {
  Camera cam{{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 90.0f, 1.0f, 100.0f};
  // A point on the axis at the near and far planes maps to depth 0 and 1.
  const auto depth = [](const math::Mat4& m, const math::Vec3& p) {
    const float z = m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14];
    const float w = m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15];
    return z / w;
  };
  EXPECT_NEAR(depth(cam.view_projection(1.5f), {0, 0, -9}), 0.0f, 1e-5f);
  EXPECT_NEAR(depth(cam.view_projection(1.5f), {0, 0, 90}), 1.0f, 1e-5f);
  EXPECT_NEAR(cam.view_projection(2.0f).m[0], 0.5f, 1e-5f);
  for (float bad : {0.0f, INFINITY, NAN, -3.0f}) {
    EXPECT_NEAR(cam.view_projection(bad).m[0], 1.0f, 1e-5f) << bad;
  }
  cam.near = 10;
  cam.far = 5;
  EXPECT_NEAR(depth(cam.view_projection(1.0f), {0, 0, -9.9f}), 0.0f, 1e-5f);
  EXPECT_NEAR(depth(cam.view_projection(1.0f), {0, 0, 990}), 1.0f, 1e-4f);
}

TEST(CameraRecord, WrittenInFieldOrder) {
  const CameraSpec spec{"T", {1, 2, 3}, {0, 0, 0}, {0, 1, 0}, 35.0f, 0.5f, 30000.0f};
  rw_core::json::PrettyWriter w;
  write_camera_spec(w, spec);
  EXPECT_EQ(w.text(),
            "{\n  \"name\": \"T\",\n  \"eye\": [\n    1.0,\n    2.0,\n    3.0\n  ],\n"
            "  \"target\": [\n    0.0,\n    0.0,\n    0.0\n  ],\n  \"up\": [\n    0.0,\n    1.0,\n    0.0\n  ],\n"
            "  \"fov_y_degrees\": 35.0,\n  \"near\": 0.5,\n  \"far\": 30000.0\n}");

  rw_core::json::PrettyWriter doc;
  doc.begin_object();
  write_camera_spec_member(doc, "camera", std::nullopt);
  doc.end_object();
  EXPECT_EQ(doc.text(), "{\n  \"camera\": null\n}");

  const nlohmann::json tree = camera_spec_json(spec);
  EXPECT_EQ(tree.at("name"), "T");
  EXPECT_EQ(tree.at("eye").size(), 3u);
  EXPECT_EQ(tree.at("far").get<float>(), 30000.0f);
  EXPECT_EQ(tree.size(), 7u);
  EXPECT_EQ(default_camera_name(), "capture");
}

TEST(CameraRecord, ReadsObjectsArraysAndDefaults) {
  auto only = read_camera_spec(R"({"target": [0, 0, 0], "eye": [0, 10, -10], "extra": 1})");
  ASSERT_TRUE(only) << only.error().display();
  EXPECT_EQ(*only, (CameraSpec{"capture", {0, 10, -10}, {0, 0, 0}, {0, 1, 0}, 45.0f, 0.05f, 10000.0f}));
  auto arr = read_camera_spec(R"(["a", [1, 2, 3], [0, 0, 0], [0, 0, 1], 30])");
  ASSERT_TRUE(arr);
  EXPECT_EQ(*arr, (CameraSpec{"a", {1, 2, 3}, {0, 0, 0}, {0, 0, 1}, 30.0f, 0.05f, 10000.0f}));
  // What the writer writes reads back.
  const CameraSpec spec{"T", {1, 2, 3}, {0, 0, 0}, {0, 1, 0}, 35.0f, 0.5f, 30000.0f};
  rw_core::json::PrettyWriter w;
  write_camera_spec(w, spec);
  auto back = read_camera_spec(w.text());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, spec);

  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"target": [0, 0, 0]})", "missing field `eye` at line 1 column 21"},
      {"{\"name\": \"a\",\n\"name\": \"b\", \"eye\": [0, 0, 0], \"target\": [1, 0, 0]}",
       "duplicate field `name` at line 2 column 51"},
      {R"(["a"])", "invalid length 1, expected struct CameraSpec with 7 elements at line 1 column 5"},
      {R"(7)", "invalid type: integer `7`, expected struct CameraSpec at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto r = read_camera_spec(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().context()[0], c.message);
  }
}

}  // namespace
}  // namespace rw_render::camera
