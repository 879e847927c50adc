// ScannedFile: what a scan learns of one file before it makes the file's
// record, gathered in two stages: fetching (the file's status and bytes,
// which wait on the storage) and processing (parsing and summarising, which
// wait on the processor).

#ifndef QUORVANE_SCANNER_SCANNED_FILE_H_
#define QUORVANE_SCANNER_SCANNED_FILE_H_

#include <cstdint>
#include <exception>
#include <optional>

#include "quorvane/analyzers/content_hashes.h"
#include "quorvane/parsers/byte_source.h"
#include "quorvane/platform/platform.h"
#include "quorvane/scanner/file_reading.h"

namespace quorvane::scanner {

struct ScannedFile {
  // The file's status, or why it could not be read (OSError kinds).
  std::optional<platform::FileStatus> status;
  std::exception_ptr status_error;
  // For a file whose kind is read: its bytes, or why they could not be had.
  // The bytes are dropped once the file is processed.
  std::optional<parsers::ByteSource> content;
  std::exception_ptr read_error;
  // SHA-256 of the file's bytes, when they were all read.
  std::optional<analyzers::Digest> digest;
  // The bytes held in memory for this file, counted against the budget of
  // bytes read ahead of processing.
  uint64_t held_bytes = 0;
  // The reading, for a file whose kind is read, once it is processed.
  std::optional<FileReading> reading;
  // True when the reading (and the digest) came from the scan cache: the
  // file was not opened.
  bool from_cache = false;
  // True when fetching the file was given up on: the storage did not
  // answer in time. Nothing else is then known of the file.
  bool timed_out = false;
};

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_SCANNED_FILE_H_
