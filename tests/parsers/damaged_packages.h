// The readers' tests of packages that must fail to read: each package is
// written to a file and read through parse_document.

#ifndef QUORVANE_TESTS_PARSERS_DAMAGED_PACKAGES_H_
#define QUORVANE_TESTS_PARSERS_DAMAGED_PACKAGES_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "quorvane/models/vocabulary.h"
#include "quorvane/parsers/parse_document.h"
#include "tests/parsers/package_builder.h"
#include "tests/support/temp_dir.h"

namespace quorvane::testing {

// A package that reads as SPECIAL with `issue`.
struct DamagedPackage {
  const char* name;
  std::vector<ZipMember> members;
  std::string issue;
};

// Writes each package into `dir` as <name><extension> and checks that it
// reads as SPECIAL with its issue, no text and no content.
inline void expect_damaged(const TempDir& dir, const std::string& extension,
                           std::span<const DamagedPackage> packages) {
  for (const DamagedPackage& package : packages) {
    const std::filesystem::path path = dir.path() / (std::string(package.name) + extension);
    write_zip(path, package.members);
    const parsers::ParseResult result = parsers::parse_document(path);
    EXPECT_EQ(result.status, models::SPECIAL) << package.name;
    EXPECT_EQ(result.issue, package.issue) << package.name;
    EXPECT_EQ(result.text, "") << package.name;
    EXPECT_EQ(result.content_length, 0) << package.name;
  }
}

}  // namespace quorvane::testing

#endif  // QUORVANE_TESTS_PARSERS_DAMAGED_PACKAGES_H_
