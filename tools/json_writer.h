// A minimal JSON writer for the headless driver's output.

#ifndef TOOLS_JSON_WRITER_H_
#define TOOLS_JSON_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// Writes compact JSON to a stream, a few tens of kilobytes at a time, so a
// scan of hundreds of thousands of records is never held whole as text.
// Strings must be valid UTF-8; control characters are escaped as \uXXXX,
// everything else is written as is. finish() writes what is left.
class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& sink) : sink_(sink) {}

  JsonWriter& begin_object() { return open('{'); }
  JsonWriter& end_object() { return close('}'); }
  JsonWriter& begin_array() { return open('['); }
  JsonWriter& end_array() { return close(']'); }
  JsonWriter& key(std::string_view name) {
    separate();
    write_string(name);
    out_.push_back(':');
    after_key_ = true;
    return *this;
  }
  JsonWriter& string(std::string_view value) {
    separate();
    write_string(value);
    return *this;
  }
  JsonWriter& number(int64_t value) {
    separate();
    out_ += std::to_string(value);
    return *this;
  }
  void finish() {
    sink_ << out_;
    out_.clear();
  }

 private:
  JsonWriter& open(char c) {
    separate();
    out_.push_back(c);
    first_.push_back(true);
    return *this;
  }
  JsonWriter& close(char c) {
    out_.push_back(c);
    first_.pop_back();
    if (out_.size() >= kFlushBytes) finish();
    return *this;
  }
  void separate() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (!first_.empty()) {
      if (!first_.back()) out_.push_back(',');
      first_.back() = false;
    }
  }
  void write_string(std::string_view s) {
    out_.push_back('"');
    for (char c : s) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out_.push_back('\\');
        out_.push_back(c);
      } else if (u < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        out_ += "\\u00";
        out_.push_back(kHex[u >> 4]);
        out_.push_back(kHex[u & 15]);
      } else {
        out_.push_back(c);
      }
    }
    out_.push_back('"');
  }

  static constexpr size_t kFlushBytes = 64 * 1024;

  std::ostream& sink_;
  std::string out_;
  std::vector<bool> first_;
  bool after_key_ = false;
};

}  // namespace quorvane

#endif  // TOOLS_JSON_WRITER_H_
