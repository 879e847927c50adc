/*
 * Finds the number-format kind of a cell style by parsing the styles part on demand. A lookup
 * advances the parser until the handler has recorded enough cellXfs entries or parsing stops, and
 * the kinds found stay for later lookups. The handler classifies each custom format as it arrives
 * and resolves each xf at once, so a custom format counts only for xf entries that come after it.
 */
#include "quorvane/parsers/xlsx/cell_styles.h"

#include <charconv>
#include <exception>
#include <map>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvane::parsers::xlsx {

using ooxml::Ns;
using ooxml::XmlAttributes;
using ooxml::XmlName;

namespace {

// The whole text must be a number: "14" gives 14, while "14x" or an absent attribute gives
// nothing.
std::optional<int64_t> parse_id(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

}  // namespace

class CellStyles::Handler : public ooxml::XmlHandler {
 public:
  void start_element(const XmlName& name, const XmlAttributes& attributes) override {
    // Elements of every namespace are counted here, before the namespace check, because
    // end_element lowers the depth for every element too.
    ++depth_;
    if (name.ns != Ns::kSpreadsheet) return;
    // numFmts and cellXfs are children of the root; xf also appears under
    // cellStyleXfs, which does not count.
    if (depth_ == 2) {
      in_cell_xfs_ = name.local == "cellXfs";
    } else if (depth_ == 3 && name.local == "numFmt") {
      const std::optional<int64_t> id = parse_id(attributes.get(Ns::kNone, "numFmtId"));
      if (id) {
        custom_[*id] = classify_format_code(attributes.get(Ns::kNone, "formatCode").value_or(""));
      }
    } else if (depth_ == 3 && in_cell_xfs_ && name.local == "xf") {
      const int64_t id = parse_id(attributes.get(Ns::kNone, "numFmtId")).value_or(0);
      const auto custom = custom_.find(id);
      // Each counted xf pushes one kind, even when its id is unusable, since the position in
      // kinds_ is the style index. A custom format takes precedence over a built-in one with the
      // same id.
      kinds_.push_back(custom != custom_.end() ? custom->second : builtin_format_kind(id));
    }
  }

  void end_element(const XmlName&) override {
    if (depth_ == 2) in_cell_xfs_ = false;
    --depth_;
  }

  void characters(std::string_view) override {}

  size_t count() const { return kinds_.size(); }
  NumberFormatKind at(size_t index) const { return kinds_[index]; }

 private:
  int depth_ = 0;
  bool in_cell_xfs_ = false;
  std::map<int64_t, NumberFormatKind> custom_;
  std::vector<NumberFormatKind> kinds_;
};

CellStyles::CellStyles(const ooxml::ZipArchive& archive, const std::string& part)
    : handler_(std::make_unique<Handler>()) {
  if (!part.empty()) {
    parser_ = std::make_unique<ooxml::XmlPartParser>(archive, part, *handler_);
  }
}

CellStyles::~CellStyles() = default;

NumberFormatKind CellStyles::kind(size_t index) {
  while (index >= handler_->count() && parser_ != nullptr) {
    try {
      if (!parser_->advance()) parser_.reset();
    } catch (const std::bad_alloc&) {
      // Running out of memory is not damage in the part, so it must not pass for the end of the
      // styles.
      throw;
    } catch (const std::exception&) {
      // A damaged styles part costs only the formats past the damage: their
      // cells are read as stored, as General would show them.
      parser_.reset();
    }
  }
  return index < handler_->count() ? handler_->at(index) : NumberFormatKind::kNumber;
}

}  // namespace quorvane::parsers::xlsx
