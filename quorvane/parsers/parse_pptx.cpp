// The presentation reader: the texts of a .pptx file's top-level shapes and
// tables, slide by slide, its slide count, and layout warnings about
// structured, crowded and mixed slides.

#include <cstdint>
#include <set>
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

// A slide with at least this many non-empty text shapes is crowded.
constexpr int64_t kCrowdedTextShapes = 5;
// A slide with at least this many pictures and text shapes is mixed.
constexpr int64_t kMixedPictures = 2;
constexpr int64_t kMixedTextShapes = 2;

// graphicData kinds, in transitional and strict spelling.
constexpr std::string_view kTableUris[] = {
    "http://schemas.openxmlformats.org/drawingml/2006/table",
    "http://purl.oclc.org/ooxml/drawingml/table",
};
constexpr std::string_view kChartUris[] = {
    "http://schemas.openxmlformats.org/drawingml/2006/chart",
    "http://purl.oclc.org/ooxml/drawingml/chart",
    "http://schemas.microsoft.com/office/drawing/2014/chartex",
};

// N is deduced from the array, so tables of different lengths can be passed. The comparison is
// exact, including letter case.
template <size_t N>
bool is_one_of(std::string_view value, const std::string_view (&table)[N]) {
  for (const std::string_view entry : table) {
    if (value == entry) return true;
  }
  return false;
}

// Slide-level element depths: <p:sld>/<p:cSld>/<p:spTree>/shape.
constexpr int kShapeDepth = 4;

// kNone holds between shapes; kOther is a shape whose content is ignored.
enum class ShapeKind : uint8_t { kNone, kText, kGraphicFrame, kGroup, kPicture, kOther };

// What one slide contributes.
struct SlideFacts {
  // Set by a table, a chart or a group; once set it stays set for the slide, so several such
  // objects still count as one structured slide.
  bool structured = false;
  int64_t text_shapes = 0;
  int64_t pictures = 0;
};

// Collects the text of one text body (<p:txBody> or <a:txBody>): its
// paragraphs joined with "\n", a line break within a paragraph as "\n".
class TextBody {
 public:
  // `depth` is the depth of the body element itself, and the tests in start() and end() are
  // relative to it.
  void begin(int depth) {
    depth_ = depth;
    text_.clear();
    paragraphs_ = 0;
  }
  // Zero can stand for "no body open" because element depths start at 1.
  bool active() const { return depth_ > 0; }
  // The bytes of text collected so far.
  size_t size() const { return text_.size(); }

  void start(const XmlName& name, int depth) {
    if (name.ns != Ns::kDrawing) return;
    // For a shape's body at depth 5, paragraphs are at 6, runs, fields and breaks at 7, and text
    // at 8. The newline goes before each paragraph but the first, so empty paragraphs still leave
    // their line.
    if (depth == depth_ + 1 && name.local == "p") {
      if (paragraphs_++ > 0) text_.push_back('\n');
    } else if (depth == depth_ + 2 && name.local == "br") {
      // Text counts only when its direct parent is an open run or field: a "t" at depth 8 needs
      // run_depth_ to be 7.
      text_.push_back('\n');
    } else if (depth == depth_ + 3 && name.local == "t" && run_depth_ == depth - 1) {
      in_text_ = true;
    }
    if (depth == depth_ + 2 && (name.local == "r" || name.local == "fld")) run_depth_ = depth;
  }

  void end(int depth) {
    if (depth == depth_ + 3) in_text_ = false;
    // Forgetting the run here keeps a "t" under a following sibling that is not a run or field
    // from being taken as text.
    if (depth == depth_ + 2) run_depth_ = 0;
  }

  void characters(std::string_view text) {
    if (in_text_) text_.append(text);
  }

  // Ends the body and returns its text.
  std::string finish() {
    // Makes active() false, so later events go back to the shape logic. The moved-from text is
    // cleared by the next begin().
    depth_ = 0;
    in_text_ = false;
    return std::move(text_);
  }

 private:
  int depth_ = 0;
  int run_depth_ = 0;
  bool in_text_ = false;
  int64_t paragraphs_ = 0;
  std::string text_;
};

class SlideHandler : public ooxml::XmlHandler {
 public:
  // The collector is shared by the slides and held by reference, so it must outlive this handler;
  // its limit therefore covers the slides' text together.
  explicit SlideHandler(TextCollector& parts) : parts_(parts) {}

  void start_element(const XmlName& name, const XmlAttributes& attributes) override {
    ++depth_;
    if (depth_ == 1) {
      if (!name.is(Ns::kPresentation, "sld")) throw ValueError("幻灯片部件不是幻灯片");
      return;
    }
    if (depth_ == 2) {
      // An spTree counts only directly under cSld, so the flag is set anew for each child of the
      // root.
      in_tree_ = false;
      in_common_ = name.is(Ns::kPresentation, "cSld");
      return;
    }
    if (depth_ == 3) {
      in_tree_ = in_common_ && name.is(Ns::kPresentation, "spTree");
      return;
    }
    if (!in_tree_) return;
    if (depth_ == kShapeDepth) {
      start_shape(name);
      return;
    }
    // An open body takes every element before the shape switch sees it. The room check is repeated
    // here because paragraphs and breaks add newlines without passing through characters().
    if (body_.active()) {
      body_.start(name, depth_);
      check_growing_text();
      return;
    }
    // Groups, pictures and other shapes fall to the default, so text nested inside a group is not
    // collected.
    switch (shape_) {
      case ShapeKind::kText:
        if (depth_ == kShapeDepth + 1 && name.is(Ns::kPresentation, "txBody")) {
          has_text_frame_ = true;
          body_depth_ = depth_;
          body_.begin(depth_);
        }
        break;
      case ShapeKind::kGraphicFrame:
        start_in_frame(name, attributes);
        break;
      default:
        break;
    }
  }

  void end_element(const XmlName&) override {
    // `depth` is the depth of the element being closed, while depth_ already holds its parent's.
    const int depth = depth_--;
    if (!in_tree_ || depth < kShapeDepth) {
      if (depth == 3) in_tree_ = false;
      return;
    }
    if (body_.active()) {
      // Elements deeper than the body belong to it; the one at body_depth_ is the body's own end
      // tag.
      if (depth > body_depth_) {
        body_.end(depth);
        return;
      }
      // The text body itself ends.
      std::string text = body_.finish();
      // A shape's text waits for finish_shape(), which also counts it; a table cell goes to the
      // collector at once, so cells arrive in document order.
      if (shape_ == ShapeKind::kText) {
        shape_text_ = std::move(text);
      } else {
        parts_.add(std::move(text));  // a table cell
      }
      return;
    }
    if (depth == kShapeDepth) finish_shape();
  }

  void characters(std::string_view text) override {
    if (body_.active()) {
      // Checked before appending, so a chunk that does not fit is never copied into the body.
      check_growing_text(text.size());
      body_.characters(text);
    }
  }

  const SlideFacts& facts() const { return facts_; }

 private:
  // Refuses the text body as soon as `more` bytes more would take the
  // slides' text past the limit, so that one enormous text node is never
  // held whole.
  void check_growing_text(uint64_t more = 0) const { parts_.check_room(body_.size() + more); }

  void start_shape(const XmlName& name) {
    // The kind, text-frame flag and text are reset first, so an element from another namespace
    // stays kOther and inherits nothing from the shape before it.
    shape_ = ShapeKind::kOther;
    has_text_frame_ = false;
    shape_text_.clear();
    if (name.ns != Ns::kPresentation) return;
    if (name.local == "sp") {
      shape_ = ShapeKind::kText;
    } else if (name.local == "graphicFrame") {
      shape_ = ShapeKind::kGraphicFrame;
    } else if (name.local == "grpSp") {
      shape_ = ShapeKind::kGroup;
    } else if (name.local == "pic") {
      shape_ = ShapeKind::kPicture;
    }
  }

  // Inside <p:graphicFrame>: <a:graphic>/<a:graphicData uri>/<a:tbl>/
  // <a:tr>/<a:tc>/<a:txBody>.
  void start_in_frame(const XmlName& name, const XmlAttributes& attributes) {
    if (name.ns != Ns::kDrawing) return;
    // With the frame at depth 4, graphicData is at 6 (relative 2) and a cell's txBody at 10
    // (relative 6). The levels between are not checked by name; the table URI and the depth
    // decide.
    const int relative = depth_ - kShapeDepth;
    if (relative == 2 && name.local == "graphicData") {
      const std::string_view uri = attributes.get(Ns::kNone, "uri").value_or("");
      in_table_data_ = is_one_of(uri, kTableUris);
      // A chart marks the slide as structured but yields no text, since in_table_data_ stays false
      // for it.
      if (in_table_data_ || is_one_of(uri, kChartUris)) facts_.structured = true;
    } else if (in_table_data_ && relative == 6 && name.local == "txBody") {
      body_depth_ = depth_;
      body_.begin(depth_);
    }
  }

  void finish_shape() {
    if (shape_ == ShapeKind::kText && has_text_frame_) {
      // The blank test must come before the move below, which gives the text away. A blank shape
      // is still handed to the collector but does not count towards crowded or mixed.
      if (!text::is_blank(shape_text_)) ++facts_.text_shapes;
      parts_.add(std::move(shape_text_));
    } else if (shape_ == ShapeKind::kGroup) {
      facts_.structured = true;
    } else if (shape_ == ShapeKind::kPicture) {
      ++facts_.pictures;
    }
    shape_ = ShapeKind::kNone;
    // Cleared with the shape, so a later frame without its own table data cannot have its bodies
    // read as cells.
    in_table_data_ = false;
    shape_text_.clear();
  }

  TextCollector& parts_;
  SlideFacts facts_;
  int depth_ = 0;
  bool in_common_ = false;
  bool in_tree_ = false;
  ShapeKind shape_ = ShapeKind::kNone;
  bool has_text_frame_ = false;
  bool in_table_data_ = false;
  std::string shape_text_;
  TextBody body_;
  int body_depth_ = kShapeDepth + 1;
};

// Gathers the slides' relationship ids in the order the presentation lists them, which becomes the
// order of the slides' text.
class PresentationHandler : public ooxml::XmlHandler {
 public:
  void start_element(const XmlName& name, const XmlAttributes& attributes) override {
    ++depth_;
    if (depth_ == 1) {
      if (!name.is(Ns::kPresentation, "presentation")) {
        throw ValueError("主文档部件不是PowerPoint演示文稿");
      }
      return;
    }
    if (depth_ == 2) {
      in_list_ = name.is(Ns::kPresentation, "sldIdLst");
    } else if (depth_ == 3 && in_list_ && name.is(Ns::kPresentation, "sldId")) {
      // The namespace matters: sldId also carries a plain "id" attribute, which is a number and
      // not a relationship.
      const auto id = attributes.get(Ns::kRelationships, "id");
      if (!id) throw KeyError("幻灯片缺少关系编号");
      slide_ids.emplace_back(*id);
    }
  }
  void end_element(const XmlName&) override {
    if (depth_ == 2) in_list_ = false;
    --depth_;
  }
  void characters(std::string_view) override {}

  std::vector<std::string> slide_ids;

 private:
  int depth_ = 0;
  bool in_list_ = false;
};

}  // namespace

// The presentation part gives the slide order and its relationships give the slide parts, so both
// are read before the first slide. One bad reference throws and ends the whole read; no partial
// text is returned.
ParseResult parse_pptx(const std::filesystem::path& /*path*/, const ByteSource& source) {
  const ooxml::ZipArchive archive(source);
  const std::string presentation_part = ooxml::main_part_name(archive);
  PresentationHandler presentation;
  ooxml::parse_xml_part(archive, presentation_part, presentation, ooxml::kMaxMetadataPartBytes);
  const std::vector<ooxml::Relationship> relationships =
      ooxml::read_relationships(archive, presentation_part, true);
  const ooxml::RelationshipIndex relationship_ids = ooxml::index_by_id(relationships);

  TextCollector parts;
  int64_t structured = 0;
  int64_t crowded = 0;
  int64_t mixed = 0;
  std::set<std::string> slide_parts;
  for (const std::string& id : presentation.slide_ids) {
    const ooxml::Relationship& relationship = ooxml::relationship_by_id(relationship_ids, id);
    if (ooxml::relationship_kind(relationship.type) != "slide") {
      throw KeyError("关系 " + id + " 不指向幻灯片");
    }
    // A part named by many slides would be read once per name: a small
    // package could keep the reader busy for hours.
    if (!slide_parts.insert(relationship.target).second) {
      throw ValueError("多张幻灯片指向同一部件 " + relationship.target);
    }
    // A fresh handler per slide starts depth and facts from zero, while `parts` carries the text
    // on from slide to slide.
    SlideHandler slide(parts);
    ooxml::parse_xml_part(archive, relationship.target, slide);
    const SlideFacts& facts = slide.facts();
    // The counts overlap: a slide with two pictures and five text shapes is both crowded and
    // mixed, and a table on it makes it structured too.
    if (facts.structured) ++structured;
    if (facts.text_shapes >= kCrowdedTextShapes) ++crowded;
    if (facts.pictures >= kMixedPictures && facts.text_shapes >= kMixedTextShapes) ++mixed;
  }

  ParseResult result;
  result.status = models::DIRECT;
  result.text = parts.finish();
  result.content_length = text::count_content_characters(result.text);
  // Counts every listed slide, including those that gave no text.
  result.document_scale = static_cast<int64_t>(presentation.slide_ids.size());
  result.scale_unit = "页";
  // Warnings are added only for non-zero counts and leave the status at DIRECT.
  if (structured > 0) {
    result.layout_warnings.push_back(std::to_string(structured) + "页包含表格、图表或组合对象");
  }
  if (crowded > 0) {
    result.layout_warnings.push_back(std::to_string(crowded) + "页包含较多独立文本框");
  }
  if (mixed > 0) {
    result.layout_warnings.push_back(std::to_string(mixed) + "页存在复杂图文混排");
  }
  return result;
}

}  // namespace quorvane::parsers
