// quorvane_dump: scans one folder headlessly and prints the result as JSON.
//
//   quorvane_dump FOLDER [--now ISO-8601] [--out DIR | --output-beside] [--company TEXT]
//                 [--no-cache]
//
// --out writes the report and both workbooks into DIR; --output-beside names
// and creates a fresh output folder beside the scanned folder, as the window
// does. The scan uses the scan cache, as the window does; --no-cache reads
// every file. The JSON tells how many files were read and how many readings
// came from the cache; lines of the scan's log go to stderr.
// Used by benchmarks and acceptance tests; it is not part of the desktop
// application. Progress lines go to stderr. Exit status: 0 on success, 2 for
// a missing or non-folder root (the message on stderr), 1 for any other
// failure.

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "quorvane/calendar/iso_time.h"
#include "quorvane/errors.h"
#include "quorvane/exporters/export_scan_result.h"
#include "quorvane/exporters/output_folder.h"
#include "quorvane/platform/platform.h"
#include "quorvane/scanner/scan_folder.h"
#include "tools/json_writer.h"

namespace {

// Writes the scan's progress lines to stderr, every line, but in a few
// writes: the first line of a phase is written at once, the next ones are
// gathered for up to kFlushInterval, and the end of the scan writes what is
// left. One write per file would cost a rescan more than its reading.
class ProgressLines {
 public:
  ~ProgressLines() { flush(); }

  void add(const std::string& phase, int64_t current, int64_t total) {
    const bool new_phase = phase != phase_;
    phase_ = phase;
    pending_ += phase;
    pending_ += ' ';
    pending_ += std::to_string(current);
    pending_ += '/';
    pending_ += std::to_string(total);
    pending_ += '\n';
    if (new_phase || std::chrono::steady_clock::now() - last_flush_ >= kFlushInterval) flush();
  }

  void flush() {
    if (!pending_.empty()) std::cerr.write(pending_.data(), std::streamsize(pending_.size()));
    pending_.clear();
    last_flush_ = std::chrono::steady_clock::now();
  }

 private:
  static constexpr std::chrono::milliseconds kFlushInterval{50};
  std::string phase_;
  std::string pending_;
  std::chrono::steady_clock::time_point last_flush_ = std::chrono::steady_clock::now();
};

int usage() {
  std::cerr << "用法：quorvane_dump 文件夹 [--now ISO-8601] [--out 输出文件夹 | --output-beside] "
               "[--company 名称] [--no-cache]\n";
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvane;
  std::string folder;
  std::string now;
  std::string out;
  std::optional<std::string> company;
  bool beside = false;
  bool use_cache = true;
  bool have_folder = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    if (arg == "--now") {
      if (!value(now)) return usage();
    } else if (arg == "--out") {
      if (!value(out)) return usage();
    } else if (arg == "--output-beside") {
      beside = true;
    } else if (arg == "--no-cache") {
      use_cache = false;
    } else if (arg == "--company") {
      std::string text;
      if (!value(text)) return usage();
      company = text;
    } else if (!have_folder) {
      folder = arg;
      have_folder = true;
    } else {
      return usage();
    }
  }
  if (!have_folder || (beside && !out.empty())) return usage();

  scanner::ScanOptions options;
  options.now = now;
  options.use_cache = use_cache;
  auto progress = std::make_shared<ProgressLines>();
  options.progress_callback = [progress](const std::string& phase, int64_t current, int64_t total) {
    progress->add(phase, current, total);
  };
  scanner::ScanResult result;
  try {
    result = scanner::scan_folder(platform::utf8_to_path(folder), options);
    progress->flush();
  } catch (const FileNotFoundError& error) {
    progress->flush();
    std::cerr << error.what() << "\n";
    return 2;
  } catch (const NotADirectoryError& error) {
    progress->flush();
    std::cerr << error.what() << "\n";
    return 2;
  } catch (const std::exception& error) {
    progress->flush();
    std::cerr << "体检过程中遇到问题：\n" << error.what() << "\n";
    return 1;
  }

  for (const std::string& line : result.log) std::cerr << line << "\n";

  std::optional<exporters::ExportPaths> outputs;
  if (!out.empty() || beside) {
    try {
      // With --now the whole run, the report's date and the output folder's
      // time stamp included, is pinned to that time, so its outputs can be
      // compared across runs.
      report::ReportClock clock;
      std::optional<int64_t> epoch_seconds;
      if (!now.empty()) {
        const auto instant = calendar::parse_iso_datetime(now);
        clock = [instant] { return std::chrono::system_clock::time_point(instant); };
        epoch_seconds =
            std::chrono::floor<std::chrono::seconds>(instant).time_since_epoch().count();
      }
      // An empty company name counts as none, as in the window.
      const std::optional<std::string> typed =
          company && !company->empty() ? company : std::nullopt;
      const std::filesystem::path folder =
          beside ? exporters::build_output_folder(result.root, typed, epoch_seconds)
                 : platform::utf8_to_path(out);
      outputs = exporters::export_scan_result(result, folder, typed, clock);
    } catch (const std::exception& error) {
      std::cerr << "体检过程中遇到问题：\n" << error.what() << "\n";
      return 1;
    }
  }

  JsonWriter json(std::cout);
  json.begin_object();
  json.key("root").string(platform::path_to_utf8(result.root));
  json.key("skipped_system_files").number(result.skipped_system_files);
  json.key("files_read").number(result.files_read);
  json.key("files_from_cache").number(result.files_from_cache);
  json.key("access_errors").begin_array();
  for (const std::string& error : result.access_errors) json.string(error);
  json.end_array();
  json.key("records").begin_array();
  for (const models::FileRecord& record : result.records) {
    json.begin_object();
    for (const auto& [name, field] : record.to_dict()) {
      json.key(name);
      if (const auto* s = std::get_if<std::string>(&field)) {
        json.string(*s);
      } else {
        json.number(std::get<int64_t>(field));
      }
    }
    json.end_object();
  }
  json.end_array();
  json.key("knowledge_base_plans").begin_array();
  for (const models::KnowledgeBasePlan& plan : result.knowledge_base_plans) {
    json.begin_object();
    json.key("name").string(plan.name);
    json.key("description").string(plan.description);
    json.key("document_count").number(plan.document_count);
    json.key("current_situation").string(plan.current_situation);
    json.key("main_issue").string(plan.main_issue);
    json.end_object();
  }
  json.end_array();
  if (outputs) {
    json.key("outputs").begin_object();
    json.key("report").string(platform::path_to_utf8(outputs->report));
    json.key("rectification").string(platform::path_to_utf8(outputs->rectification));
    json.key("inventory").string(platform::path_to_utf8(outputs->inventory));
    json.end_object();
  }
  json.end_object();
  json.finish();
  std::cout << "\n";
  return 0;
}
