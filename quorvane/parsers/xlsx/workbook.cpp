#include "quorvane/parsers/xlsx/workbook.h"

#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/parsers/ooxml/relationships.h"
#include "quorvane/parsers/ooxml/xml_reader.h"
#include "quorvane/parsers/ooxml/zip_archive.h"
#include "quorvane/parsers/xlsx/cell_styles.h"
#include "quorvane/parsers/xlsx/shared_strings.h"
#include "quorvane/parsers/xlsx/worksheet.h"

namespace quorvane::parsers::xlsx {

namespace {

using ooxml::Ns;
using ooxml::XmlAttributes;
using ooxml::XmlName;

// A <sheet> entry of the workbook part.
struct SheetEntry {
  std::string title;
  std::optional<std::string> relationship_id;
};

class WorkbookHandler : public ooxml::XmlHandler {
 public:
  void start_element(const XmlName& name, const XmlAttributes& attributes) override {
    ++depth_;
    if (depth_ == 1) {
      if (!name.is(Ns::kSpreadsheet, "workbook")) throw ValueError("主文档部件不是Excel工作簿");
      return;
    }
    if (name.ns != Ns::kSpreadsheet) return;
    if (depth_ == 2 && name.local == "workbookPr") {
      const std::string_view flag = attributes.get(Ns::kNone, "date1904").value_or("");
      date1904 = flag == "1" || flag == "true";
    } else if (depth_ == 2) {
      in_sheets_ = name.local == "sheets";
    } else if (depth_ == 3 && in_sheets_ && name.local == "sheet") {
      SheetEntry entry;
      entry.title = std::string(attributes.get(Ns::kNone, "name").value_or(""));
      if (const auto id = attributes.get(Ns::kRelationships, "id")) {
        entry.relationship_id = std::string(*id);
      }
      sheets.push_back(std::move(entry));
    }
  }
  void end_element(const XmlName&) override {
    if (depth_ == 2) in_sheets_ = false;
    --depth_;
  }
  void characters(std::string_view) override {}

  std::vector<SheetEntry> sheets;
  bool date1904 = false;

 private:
  int depth_ = 0;
  bool in_sheets_ = false;
};

}  // namespace

struct Workbook::Package {
  explicit Package(const ByteSource& source) : archive(source) {}

  ooxml::ZipArchive archive;
  std::string shared_strings_part;
  std::string styles_part;
  // Created on first use and kept for later sheets.
  std::unique_ptr<SharedStrings> strings;
  std::unique_ptr<CellStyles> styles;
};

Workbook::Workbook(const std::filesystem::path& path) : Workbook(ByteSource::open(path)) {}

Workbook::Workbook(const ByteSource& source) : package_(std::make_unique<Package>(source)) {
  const ooxml::ZipArchive& archive = package_->archive;
  const std::string workbook_part = ooxml::main_part_name(archive);
  WorkbookHandler handler;
  ooxml::parse_xml_part(archive, workbook_part, handler, ooxml::kMaxMetadataPartBytes);
  date1904_ = handler.date1904;

  const std::vector<ooxml::Relationship> relationships =
      ooxml::read_relationships(archive, workbook_part, true);
  const ooxml::RelationshipIndex relationship_ids = ooxml::index_by_id(relationships);
  std::set<std::string> sheet_parts;
  for (const SheetEntry& entry : handler.sheets) {
    // An entry that names no relationship, or one the workbook part does not
    // have (Excel saves macro sheets so), has no part to read: it is no
    // worksheet, like a chart sheet.
    if (!entry.relationship_id) continue;
    const auto found = relationship_ids.find(*entry.relationship_id);
    if (found == relationship_ids.end()) continue;
    const ooxml::Relationship& relationship = *found->second;
    if (ooxml::relationship_kind(relationship.type) != "worksheet") continue;
    if (!archive.find(relationship.target)) {
      throw KeyError("压缩包中没有成员 " + relationship.target);
    }
    // A part named by many sheets would be read once per name: a small
    // package could keep the reader busy for hours.
    if (!sheet_parts.insert(relationship.target).second) {
      throw ValueError("多个工作表指向同一部件 " + relationship.target);
    }
    sheets_.push_back(SheetInfo{entry.title, relationship.target});
  }
  // The shared strings and styles are read on first use. Shared strings
  // the workbook names and the package lacks make a damaged file from the
  // start: cells would lose their text. Missing styles lose only number
  // formats, and the values are read as stored, as with no styles at all.
  const auto related_part = [&](const char* kind, bool required) -> std::string {
    const ooxml::Relationship* relationship = ooxml::find_relationship_of_kind(relationships, kind);
    if (relationship == nullptr) return {};
    if (!archive.find(relationship->target)) {
      if (!required) return {};
      throw KeyError("压缩包中没有成员 " + relationship->target);
    }
    return relationship->target;
  };
  package_->shared_strings_part = related_part("sharedStrings", true);
  package_->styles_part = related_part("styles", false);
}

Workbook::~Workbook() = default;

void Workbook::read_rows(size_t index, const std::function<void(const Row&)>& on_row) {
  if (package_ == nullptr) throw ValueError("工作簿已关闭");
  if (index >= sheets_.size()) throw ValueError("没有这个工作表");
  Package& package = *package_;
  if (package.strings == nullptr) {
    package.strings = std::make_unique<SharedStrings>(package.archive, package.shared_strings_part);
  }
  if (package.styles == nullptr) {
    package.styles = std::make_unique<CellStyles>(package.archive, package.styles_part);
  }
  read_worksheet(package.archive, sheets_[index].part, *package.strings, *package.styles, date1904_,
                 on_row);
}

void Workbook::close() {
  if (package_ != nullptr) {
    // The readers over the archive go before the archive itself.
    package_->strings.reset();
    package_->styles.reset();
    package_.reset();
  }
}

}  // namespace quorvane::parsers::xlsx
