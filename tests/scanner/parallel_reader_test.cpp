#include "quorvane/scanner/parallel_reader.h"

#include <gtest/gtest.h>

#include "quorvane/parsers/parse_document.h"
#include "tests/support/temp_dir.h"

namespace quorvane {
namespace {

TEST(ParallelReader, GivesTheSequentialResultsInOrder) {
  testing::TempDir dir;
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < 300; ++i) {
    // Mixed outcomes: readable, undecodable, unsupported, missing.
    const std::string name = "f" + std::to_string(i) + (i % 3 == 0 ? ".txt" : ".dat");
    if (i % 7 == 0) {
      paths.push_back(dir.path() / ("missing" + std::to_string(i) + ".txt"));
    } else {
      paths.push_back(dir.write(
          name, i % 5 == 0 ? std::string("\x80\x81\x82", 3) : "text " + std::to_string(i)));
    }
  }
  for (size_t threads : {size_t{0}, size_t{1}, size_t{3}}) {
    ParallelReader reader(paths, threads);
    for (size_t i = 0; i < paths.size(); ++i) {
      EXPECT_EQ(reader.take(i), parse_document(paths[i])) << threads << " " << i;
    }
  }
}

TEST(ParallelReader, StopsCleanlyWhenNotDrained) {
  testing::TempDir dir;
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < 500; ++i) paths.push_back(dir.write(std::to_string(i) + ".txt", "x"));
  ParallelReader reader(paths, 2);
  EXPECT_EQ(reader.take(0).status, DIRECT);
}

}  // namespace
}  // namespace quorvane
