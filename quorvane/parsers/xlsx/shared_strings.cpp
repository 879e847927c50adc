/*
 * Serves shared strings by index, parsing the table only as far as a lookup needs. Text outside
 * phonetic runs is gathered raw, decoded when its element closes and appended to one buffer, and
 * the close of an entry records where that entry ends. Entries already read are cut from the
 * buffer without further parsing.
 */
#include "quorvane/parsers/xlsx/shared_strings.h"

#include <cstdint>

#include "quorvane/errors.h"
#include "quorvane/parsers/text_collector.h"
#include "quorvane/parsers/xlsx/value_text.h"

namespace quorvane::parsers::xlsx {

using ooxml::Ns;
using ooxml::XmlAttributes;
using ooxml::XmlName;

class SharedStrings::Handler : public ooxml::XmlHandler {
 public:
  void start_element(const XmlName& name, const XmlAttributes&) override {
    if (name.ns != Ns::kSpreadsheet) return;
    if (name.local == "si") {
      in_entry_ = true;
    } else if (in_entry_ && name.local == "rPh") {
      ++phonetic_depth_;
    } else if (in_entry_ && phonetic_depth_ == 0 && name.local == "t") {
      in_text_ = true;
      raw_.clear();
    }
  }

  void end_element(const XmlName& name) override {
    if (name.ns != Ns::kSpreadsheet) return;
    if (name.local == "t" && in_text_) {
      in_text_ = false;
      // Decoding waits until the element closes, so an escape split between two characters() calls
      // is whole again by then.
      append_bounded(buffer_, decode_escaped_text(raw_));
    } else if (name.local == "rPh" && phonetic_depth_ > 0) {
      --phonetic_depth_;
    } else if (name.local == "si" && in_entry_) {
      in_entry_ = false;
      // An entry without text still records an end, which keeps the later indexes in line with the
      // table.
      ends_.push_back(buffer_.size());
    }
  }

  // The entries read so far are held together, so they share the
  // document's text limit, checked while an entry grows: a table of a few
  // enormous strings is refused before it is held whole.
  void characters(std::string_view text) override {
    if (!in_text_) return;
    check_text_bytes(uint64_t{buffer_.size()} + raw_.size() + text.size());
    raw_.append(text);
  }

  size_t count() const { return ends_.size(); }

  std::string entry(size_t index) const {
    // An entry starts where the one before it ends: with ends 3, 3 and 8, entry 1 is empty and
    // entry 2 is the five bytes from offset 3.
    const size_t begin = index == 0 ? 0 : ends_[index - 1];
    return buffer_.substr(begin, ends_[index] - begin);
  }

 private:
  std::string buffer_;
  std::vector<size_t> ends_;
  bool in_entry_ = false;
  bool in_text_ = false;
  int phonetic_depth_ = 0;
  std::string raw_;
};

SharedStrings::SharedStrings(const ooxml::ZipArchive& archive, const std::string& part)
    : handler_(std::make_unique<Handler>()) {
  if (!part.empty()) {
    parser_ = std::make_unique<ooxml::XmlPartParser>(archive, part, *handler_);
  }
}

SharedStrings::~SharedStrings() = default;

std::string SharedStrings::get(size_t index) {
  while (index >= handler_->count() && parser_ != nullptr) {
    // Dropping the parser once it has no more to give ends the loop, and the entries already held
    // stay available.
    if (!parser_->advance()) parser_.reset();
  }
  if (index >= handler_->count()) {
    throw ValueError("共享字符串编号超出范围：" + std::to_string(index));
  }
  return handler_->entry(index);
}

}  // namespace quorvane::parsers::xlsx
