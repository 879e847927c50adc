// The messages between the scanner and its reader processes.
//
// Every message is one frame: the magic "QVRD", the protocol version, the
// kind and the payload length (little-endian, 4 + 4 + 4 + 8 bytes), then the
// payload. A request carries the path of one file and says how the reader
// gets at the file: its bytes follow the request (exactly that many, right
// after the frame, unframed), or the file itself was passed alongside, open
// (see platform::ChildProcess::pass_file), or neither, and the reader opens
// the path itself. A reply carries the FileReading of that file (its reading
// without the text, and the summary). Nothing in a message is trusted: a
// frame of the wrong magic, version or kind, a payload longer than
// kMaxPayload (kMaxReplyPayload for a reply), or a payload that does not decode exactly is an
// error.

#ifndef QUORVANE_SCANNER_READER_PROTOCOL_H_
#define QUORVANE_SCANNER_READER_PROTOCOL_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "quorvane/scanner/file_reading.h"

namespace quorvane::scanner {

inline constexpr uint32_t kReaderProtocolVersion = 4;
inline constexpr size_t kFrameHeaderSize = 20;
// The longest request payload, and the most content bytes a request may
// say follow it.
inline constexpr uint64_t kMaxPayload = uint64_t{1} << 30;
// The longest reply payload. A reply holds a few short texts (the status,
// the failure text, at most three layout warnings, the unit of scale) and
// fixed-size counts, well under 4 KiB; a reply that claims more is broken
// and is refused before anything is allocated for it.
inline constexpr uint64_t kMaxReplyPayload = uint64_t{64} << 10;

enum class FrameKind : uint32_t { kRequest = 1, kReply = 2 };

// How the reader of a request gets at the file's bytes.
enum class RequestContent : uint64_t {
  kPath = 0,        // it opens the path
  kBytes = 1,       // content_size bytes follow the request
  kPassedFile = 2,  // it takes the open file passed as passed_file
};

// What a request asks: the file, and how its bytes come. The field of the
// other kind of content is 0.
struct ReadRequest {
  std::filesystem::path path;
  RequestContent content = RequestContent::kPath;
  uint64_t content_size = 0;
  // What platform::receive_passed_file takes the file with.
  uint64_t passed_file = 0;

  bool operator==(const ReadRequest&) const = default;
};

// The frame of `request`; the content, when there is some, is written after
// it.
std::string encode_request(const ReadRequest& request);

// The frame of a reply carrying `reading`.
std::string encode_reply(const FileReading& reading);

// The payload length of a frame whose header is `header` (kFrameHeaderSize
// bytes) and whose kind must be `kind`. Throws ValueError otherwise.
uint64_t decode_header(std::string_view header, FrameKind kind);

// The request of a request payload. Throws ValueError when malformed,
// including content longer than kMaxPayload, an unknown kind of content,
// and a field set that its kind does not use.
ReadRequest decode_request(std::string_view payload);

// The reading of a reply payload. Throws ValueError when malformed.
FileReading decode_reply(std::string_view payload);

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_READER_PROTOCOL_H_
