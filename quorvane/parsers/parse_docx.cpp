// The Word reader: the text of a .docx file's body paragraphs, then of its
// body tables' cells, streamed from the main document part.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/models/vocabulary.h"
#include "quorvane/parsers/ooxml/relationships.h"
#include "quorvane/parsers/ooxml/xml_reader.h"
#include "quorvane/parsers/ooxml/zip_archive.h"
#include "quorvane/parsers/readers.h"
#include "quorvane/parsers/text_collector.h"
#include "quorvane/text/unicode.h"

namespace quorvane::parsers {

namespace {

using ooxml::Ns;
using ooxml::XmlAttributes;
using ooxml::XmlName;

// What an open element is to the reader. Everything under an element the
// reader does not know is kOther too, so text boxes, drawings and other
// embedded content never reach the text.
enum class Kind : uint8_t {
  kDocument,
  kBody,
  kContainer,  // a wrapper whose content counts as if it stood in its place
  kTable,
  kRow,
  kCell,
  kParagraph,
  kRun,
  kText,
  kOther,
};

// Wrappers around blocks, rows, cells or runs: content controls, custom XML,
// hyperlinks, fields and tracked changes.
constexpr std::string_view kContainers[] = {
    "sdt", "sdtContent", "customXml", "smartTag", "hyperlink", "fldSimple",
    "ins", "del",        "moveTo",    "moveFrom", "bdo",       "dir",
};

bool is_container(std::string_view local) {
  for (const std::string_view container : kContainers) {
    if (local == container) return true;
  }
  return false;
}

class DocumentHandler : public ooxml::XmlHandler {
 public:
  void start_element(const XmlName& name, const XmlAttributes&) override {
    if (stack_.empty()) {
      if (!name.is(Ns::kWordprocessing, "document")) {
        throw ValueError("主文档部件不是Word文档");
      }
      stack_.push_back(Kind::kDocument);
      return;
    }
    const Kind kind = name.ns == Ns::kWordprocessing ? classify(name.local) : Kind::kOther;
    stack_.push_back(kind);
    switch (kind) {
      case Kind::kTable:
        ++table_depth_;
        break;
      case Kind::kCell:
        if (table_depth_ == 1) {
          cell_.clear();
          cell_paragraphs_ = 0;
        }
        break;
      case Kind::kParagraph:
        paragraph_.clear();
        break;
      default:
        break;
    }
  }

  void end_element(const XmlName&) override {
    const Kind kind = stack_.back();
    stack_.pop_back();
    switch (kind) {
      case Kind::kParagraph:
        if (table_depth_ == 0) {
          body_.add(std::move(paragraph_));
        } else {
          // A cell's text is its paragraphs, nested tables' included, one
          // per line.
          if (cell_paragraphs_++ > 0) cell_.push_back('\n');
          cell_ += paragraph_;
        }
        paragraph_.clear();
        break;
      case Kind::kCell:
        if (table_depth_ == 1) {
          cells_.add(std::move(cell_));
          cell_.clear();
        }
        break;
      case Kind::kTable:
        --table_depth_;
        break;
      default:
        break;
    }
  }

  void characters(std::string_view text) override {
    if (!stack_.empty() && stack_.back() == Kind::kText) {
      check_growing_text(text.size());
      paragraph_.append(text);
    }
  }

  // The paragraph texts, then the cell texts. Both are normalised already,
  // so joining them with "\n" is what normalize_text would do.
  std::string finish() {
    std::string text = body_.finish();
    std::string cells = cells_.finish();
    if (text.empty()) return cells;
    if (!cells.empty()) {
      text.push_back('\n');
      text += cells;
    }
    return text;
  }

 private:
  // Refuses the paragraph (and the cell it is in) as soon as `more` bytes
  // more would take its collector past the text limit, so that one enormous
  // text node is never held whole.
  void check_growing_text(uint64_t more = 0) const {
    const uint64_t growing = uint64_t{paragraph_.size()} + cell_.size() + more;
    (table_depth_ == 0 ? body_ : cells_).check_room(growing);
  }

  // The innermost open element that is not a container.
  Kind structural_parent() const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      if (*it != Kind::kContainer) return *it;
    }
    return Kind::kOther;
  }

  // The kind of a w: element opened inside the current one. Run content
  // that stands for a character is appended to the paragraph here.
  Kind classify(std::string_view local) {
    const Kind parent = structural_parent();
    switch (parent) {
      case Kind::kDocument:
        return local == "body" ? Kind::kBody : Kind::kOther;
      case Kind::kBody:
      case Kind::kCell:
        if (local == "p") return Kind::kParagraph;
        if (local == "tbl") return Kind::kTable;
        break;
      case Kind::kTable:
        if (local == "tr") return Kind::kRow;
        break;
      case Kind::kRow:
        if (local == "tc") return Kind::kCell;
        break;
      case Kind::kParagraph:
        if (local == "r") return Kind::kRun;
        break;
      case Kind::kRun:
        if (local == "t") return Kind::kText;
        if (local == "tab") paragraph_.push_back('\t');
        if (local == "br" || local == "cr") paragraph_.push_back('\n');
        if (local == "noBreakHyphen") paragraph_.push_back('-');
        check_growing_text();
        return Kind::kOther;
      default:
        return Kind::kOther;
    }
    return is_container(local) ? Kind::kContainer : Kind::kOther;
  }

  std::vector<Kind> stack_;
  int table_depth_ = 0;
  std::string paragraph_;
  std::string cell_;
  int64_t cell_paragraphs_ = 0;
  TextCollector body_;
  TextCollector cells_;
};

}  // namespace

ParseResult parse_docx(const std::filesystem::path& /*path*/, const ByteSource& source) {
  const ooxml::ZipArchive archive(source);
  DocumentHandler handler;
  ooxml::parse_xml_part(archive, ooxml::main_part_name(archive), handler);

  ParseResult result;
  result.status = models::DIRECT;
  result.text = handler.finish();
  result.content_length = text::count_content_characters(result.text);
  return result;
}

}  // namespace quorvane::parsers
