// A temporary folder for tests that need real files, removed with its content.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include "rw/core/testkit/temp_dir.hpp"

using TempDir = rw_core::testkit::TempDir;
