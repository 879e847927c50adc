// The reader processes of a scan, shared by its reading threads. They are
// started as soon as the pool is made, on a thread of the pool's own, and
// prepare their document libraries while the caller goes on (walks the
// folder); a reader that fails is replaced by a fresh one.
//
// Requests of several threads to one reader follow each other through its
// pipe without waiting for the replies in between, and each thread takes
// its own reply in turn, so a reader goes from one file to the next without
// a round trip. When a reader fails, the first request it has not answered
// is the one in hand; the requests behind it go to a fresh reader.

#ifndef QUORVANE_SCANNER_READER_POOL_H_
#define QUORVANE_SCANNER_READER_POOL_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "quorvane/parsers/byte_source.h"
#include "quorvane/scanner/file_reading.h"
#include "quorvane/scanner/reader_process.h"

namespace quorvane::scanner {

class ReaderPool {
 public:
  // Starts `readers` (at least one) processes of `program`, held to
  // `budgets`, without waiting for them.
  ReaderPool(std::filesystem::path program, ReaderBudgets budgets, size_t readers);
  // Ends every reader and the pool's thread; no read may be under way.
  ~ReaderPool();
  ReaderPool(const ReaderPool&) = delete;
  ReaderPool& operator=(const ReaderPool&) = delete;

  // The reading of `path`, as read_and_summarize with parse_document gives
  // it, made in one of the readers; safe to call from several threads at
  // once. With `source` holding the file's bytes, they are handed to the
  // reader; with `source` reading through an open file, that file is passed
  // to it. Either way the reader does not open the file again. Without a
  // source, or when the file cannot be passed, the reader opens `path`.
  //
  // A file that uses up its processor time, or holds a reader past its time
  // on the clock, gives a SPECIAL result with kTimeoutIssue. A reader found
  // dead before the request is sent, or that dies while another file is in
  // hand, is replaced and the request sent again; a file that two readers
  // in a row die on, or answer with a malformed reply, gives kCrashIssue.
  // When the reader program cannot be started, this file and every later
  // one gets the missing-component failure text at once. Never throws for
  // the file's reasons.
  FileReading read(const std::filesystem::path& path, const parsers::ByteSource* source = nullptr);

  // read in two halves, so that a thread can send the next file before it
  // takes the reply to this one: send writes the request and returns at
  // once; receive waits for the reply (sending the request again where
  // read would) and gives what read gives. `source` must live until
  // receive returns. Each request sent must be received, by the thread that
  // sent it, in the order that thread sent them.
  struct Pending;
  std::shared_ptr<Pending> send(const std::filesystem::path& path,
                                const parsers::ByteSource* source = nullptr);
  FileReading receive(Pending& pending);

  const std::filesystem::path& program() const;
  const ReaderBudgets& budgets() const;

  // True once the reader program could not be started.
  bool unstartable() const;

  // The process identifiers of the readers running now.
  std::vector<int64_t> process_ids() const;

  // Readers worth starting on this machine: one per core, at most 8.
  static size_t default_readers();

 private:
  // Writes `pending`'s request to a reader, replacing one that failed;
  // sets its result instead when it cannot be sent.
  void send_now(Pending& pending);
  // Forgets the reader `pending` was sent to.
  void leave(Pending& pending);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_READER_POOL_H_
