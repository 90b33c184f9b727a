// Where UI art is read from: relative "/"-separated paths as the retail
// install spells them (texture/ui_btn_options_default.tga); each source
// decides how letter case is matched. Sources are read-only and may be read
// from several threads at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rw_ui {

using Bytes = std::vector<std::uint8_t>;

class AssetSource {
 public:
  virtual ~AssetSource() = default;

  // The whole file, or nothing.
  virtual std::optional<Bytes> read(std::string_view path) const = 0;
  // Whether a mod layer supplies the file.
  virtual bool overridden(std::string_view path) const;
  // Every copy the source's layers hold, most specific first; by default the
  // one copy `read` finds, if any.
  virtual std::vector<Bytes> copies(std::string_view path) const;
};

// A plain folder, matched case-insensitively where the exact spelling is absent.
class DirSource : public AssetSource {
 public:
  explicit DirSource(std::filesystem::path root) : root_(std::move(root)) {}

  std::optional<Bytes> read(std::string_view path) const override;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

namespace detail {
// The first of `folders` that holds `path` (read as a DirSource would), when
// the path's file name starts with `prefix`.
std::optional<Bytes> read_overlay_folders(const std::vector<std::filesystem::path>& folders, std::string_view prefix,
                                          std::string_view path);
}  // namespace detail

// A base source, and extra folders that supply the files whose name starts
// with a prefix when the base lacks them (a font table missing in the
// install's language is taken from another language's folder).
template <class Base>
class OverlaySource : public AssetSource {
 public:
  OverlaySource(Base base, std::vector<std::filesystem::path> folders, std::string prefix)
      : base_(std::move(base)), folders_(std::move(folders)), prefix_(std::move(prefix)) {}

  std::optional<Bytes> read(std::string_view path) const override {
    if (auto bytes = base_.read(path)) return bytes;
    return detail::read_overlay_folders(folders_, prefix_, path);
  }
  bool overridden(std::string_view path) const override { return base_.overridden(path); }
  std::vector<Bytes> copies(std::string_view path) const override {
    std::vector<Bytes> found = base_.copies(path);
    if (!found.empty()) return found;
    return AssetSource::copies(path);
  }

  const Base& base() const { return base_; }

 private:
  Base base_;
  std::vector<std::filesystem::path> folders_;
  std::string prefix_;
};

}  // namespace rw_ui
