#include "rw/render/scene/error.hpp"

#include <gtest/gtest.h>

#include "rw/game/map.hpp"

using rw_core::Error;
using rw_core::ErrorKind;
using rw_render::error::err;
using rw_render::error::path_err;
using rw_render::error::PngError;

TEST(RenderError, ErrHoldsExactlyOneLine) {
  EXPECT_EQ(err(ErrorKind::Limit, "too many"), Error(ErrorKind::Limit, "too many"));
  const Error empty = err(ErrorKind::Schema, "");
  EXPECT_EQ(empty.context(), std::vector<std::string>{""});
}

TEST(RenderError, PathErrNamesThePathThenTheCause) {
  const std::filesystem::path p = "art/rock.dds";
  const Error inner(ErrorKind::Parse, {"dds", "truncated"});
  const Error nested = path_err(ErrorKind::Io, p, inner);
  EXPECT_EQ(nested.kind(), ErrorKind::Io);  // the outer kind, not the inner one
  EXPECT_EQ(nested.context(), (std::vector<std::string>{"art/rock.dds", "rw error [parse]: dds: truncated"}));
  EXPECT_EQ(nested.display(), "rw error [io]: art/rock.dds: rw error [parse]: dds: truncated");

  EXPECT_EQ(path_err(ErrorKind::Io, p, std::error_code(2, std::system_category())).context()[1],
            "No such file or directory (os error 2)");
  EXPECT_EQ(path_err(ErrorKind::Io, p, PngError{"image too large"}).context()[1], "image too large");
  EXPECT_EQ(path_err(ErrorKind::Parse, p, rw_game::map::MapError{rw_game::map::MapError::Kind::NoTileLayer, 0}).context()[1],
            "the map has no tile layer (chunk 0x2)");
  EXPECT_EQ(path_err(ErrorKind::Schema, p, "plain words").context()[1], "plain words");

  const Error odd = path_err(ErrorKind::Io, std::filesystem::path("maps/\xFF\xFEx.map"), "gone");
  EXPECT_EQ(odd.context()[0], "maps/\xEF\xBF\xBD\xEF\xBF\xBDx.map");
}
