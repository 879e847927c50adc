#include "quorvane/platform/output_file.h"

#include <random>

#include "quorvane/platform/platform.h"

namespace quorvane::platform {

std::string unique_file_name(std::string_view prefix) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 random(std::random_device{}());
  std::string name(prefix);
  for (int i = 0; i < 8; ++i) name += kDigits[random() % (sizeof kDigits - 1)];
  return name + ".tmp";
}

void replace_atomically(const fs::path& path, const std::function<void(const fs::path&)>& write) {
  // A leading dot keeps the unfinished file out of sight in most file
  // managers; the final name in the prefix tells what it was for.
  const fs::path temporary =
      create_unique_file(path.parent_path(), "." + path_to_utf8(path.filename()) + ".");
  try {
    write(temporary);
    sync_file(temporary);
    replace_file(temporary, path);
  } catch (...) {
    remove_file_quietly(temporary);
    throw;
  }
}

void write_file_atomically(const fs::path& path, std::string_view bytes) {
  replace_atomically(path,
                     [bytes](const fs::path& temporary) { write_whole_file(temporary, bytes); });
}

}  // namespace quorvane::platform
