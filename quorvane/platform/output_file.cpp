#include "quorvane/platform/output_file.h"

#include <cerrno>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/platform/os_error.h"
#include "quorvane/platform/platform.h"

namespace quorvane::platform {

std::string unique_file_name(std::string_view prefix) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 random(std::random_device{}());
  std::string name(prefix);
  for (int i = 0; i < 8; ++i) name += kDigits[random() % (sizeof kDigits - 1)];
  return name + ".tmp";
}

namespace {

// Rethrows the failure being handled; one of this project's kinds whose text
// names `temporary` is thrown again, of the same kind, naming `path`: the
// user knows the output, not the hidden file it was written to.
[[noreturn]] void rethrow_naming(const fs::path& temporary, const fs::path& path) {
  const std::string from = path_to_utf8(temporary);
  const std::string to = path_to_utf8(path);
  const auto renamed = [&](const Error& error) {
    std::string text = error.what();
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  try {
    throw;
  } catch (const FileNotFoundError& error) {
    throw FileNotFoundError(renamed(error));
  } catch (const NotADirectoryError& error) {
    throw NotADirectoryError(renamed(error));
  } catch (const IsADirectoryError& error) {
    throw IsADirectoryError(renamed(error));
  } catch (const PermissionError& error) {
    throw PermissionError(renamed(error));
  } catch (const SpecialFileError& error) {
    throw SpecialFileError(renamed(error));
  } catch (const TimeoutError& error) {
    throw TimeoutError(renamed(error));
  } catch (const OSError& error) {
    throw OSError(renamed(error));
  } catch (const WorkbookError& error) {
    throw WorkbookError(renamed(error));
  }
}

}  // namespace

void replace_together(const std::vector<PendingOutput>& outputs) {
  std::vector<fs::path> temporaries;
  temporaries.reserve(outputs.size());
  const auto remove_all = [&temporaries]() noexcept {
    for (const fs::path& temporary : temporaries) remove_file_quietly(temporary);
  };
  for (const PendingOutput& output : outputs) {
    // A leading dot keeps the unfinished file out of sight in most file
    // managers; the final name in the prefix tells what it was for.
    try {
      temporaries.push_back(create_unique_file(output.path.parent_path(),
                                               "." + path_to_utf8(output.path.filename()) + "."));
    } catch (...) {
      remove_all();
      throw;
    }
    try {
      output.write(temporaries.back());
      sync_file(temporaries.back());
    } catch (...) {
      remove_all();
      rethrow_naming(temporaries.back(), output.path);
    }
  }
  // A final name taken by a folder would stop the renames part way: it is
  // found before any file is replaced.
  for (const PendingOutput& output : outputs) {
    std::error_code error;
    if (fs::is_directory(output.path, error)) {
      remove_all();
      throw_errno(EISDIR, output.path);
    }
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    try {
      replace_file(temporaries[i], outputs[i].path);
    } catch (...) {
      for (size_t rest = i; rest < temporaries.size(); ++rest) {
        remove_file_quietly(temporaries[rest]);
      }
      throw;
    }
  }
}

void replace_atomically(const fs::path& path, const std::function<void(const fs::path&)>& write) {
  replace_together({PendingOutput{path, write}});
}

void write_file_atomically(const fs::path& path, std::string_view bytes) {
  replace_atomically(path,
                     [bytes](const fs::path& temporary) { write_whole_file(temporary, bytes); });
}

}  // namespace quorvane::platform
