// Builds small ZIP archives and OOXML packages for the reader tests (and the
// reading benchmark), with libzip, so that odd cases (missing parts,
// DOCTYPEs, damaged or enormous members) can be made exactly.

#ifndef QUORVANE_TESTS_PARSERS_PACKAGE_BUILDER_H_
#define QUORVANE_TESTS_PARSERS_PACKAGE_BUILDER_H_

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "quorvane/platform/platform.h"

namespace quorvane::testing {

// One archive member: `head`, then `unit` repeated `repeat` times, then
// `tail`. Repeated content is generated while it is compressed, so a member
// can inflate to far more than the test holds in memory.
struct ZipMember {
  std::string name;
  std::string head;
  std::string unit = {};
  uint64_t repeat = 0;
  std::string tail = {};
  bool compress = true;
};

// A member made piece by piece while it is compressed, for contents too
// large to hold: each call of `next` appends the next piece to its argument
// and returns false once the member is complete. `size` is the content's
// length when it is known in advance.
struct StreamedMember {
  std::string name;
  std::function<bool(std::string&)> next;
  std::optional<uint64_t> size = std::nullopt;
  bool compress = true;
};

// `member` as pieces: its head, its unit repeated in pieces of about 64 KiB,
// then its tail.
inline StreamedMember streamed(ZipMember member) {
  const uint64_t repeat = member.unit.empty() ? 0 : member.repeat;
  StreamedMember out{member.name,
                     {},
                     member.head.size() + member.unit.size() * repeat + member.tail.size(),
                     member.compress};
  out.next = [member = std::move(member), repeat, written = uint64_t{0},
              head_done = false](std::string& piece) mutable {
    if (!head_done) {
      piece += member.head;
      head_done = true;
    }
    while (written < repeat && piece.size() < (uint64_t{64} << 10)) {
      piece += member.unit;
      ++written;
    }
    if (written < repeat) return true;
    piece += member.tail;
    return false;
  };
  return out;
}

namespace package_detail {

// The libzip source of one streamed member. Read once, front to back.
struct PieceSource {
  StreamedMember member;
  std::string buffer;
  size_t position = 0;
  bool done = false;
  bool opened = false;
  zip_error_t error;

  size_t read(char* out, size_t capacity) {
    size_t written = 0;
    while (written < capacity) {
      if (position == buffer.size()) {
        if (done) break;
        buffer.clear();
        position = 0;
        done = !member.next(buffer);
        continue;
      }
      const size_t n = std::min(capacity - written, buffer.size() - position);
      std::memcpy(out + written, buffer.data() + position, n);
      written += n;
      position += n;
    }
    return written;
  }
};

inline zip_int64_t generate(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<PieceSource*>(user);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      // The pieces cannot be made a second time.
      if (source->opened) {
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
      }
      source->opened = true;
      return 0;
    case ZIP_SOURCE_READ:
      return static_cast<zip_int64_t>(source->read(static_cast<char*>(data), length));
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->mtime = 0;
      stat->valid |= ZIP_STAT_MTIME;
      if (source->member.size) {
        stat->size = *source->member.size;
        stat->valid |= ZIP_STAT_SIZE;
      }
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&source->error);
      delete source;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace package_detail

// Writes a ZIP archive holding `members` in order (replacing any file).
inline void write_streamed_zip(const std::filesystem::path& path,
                               std::vector<StreamedMember> members) {
  std::filesystem::remove(path);
  int error_code = 0;
  // libzip takes UTF-8 names on every system.
  zip_t* archive =
      zip_open(platform::path_to_utf8(path).c_str(), ZIP_CREATE | ZIP_EXCL, &error_code);
  if (archive == nullptr) throw std::runtime_error("cannot create test archive");
  for (StreamedMember& member : members) {
    const bool compress = member.compress;
    const std::string name = member.name;
    auto* piece_source =
        new package_detail::PieceSource{std::move(member), {}, 0, false, false, {}};
    zip_error_init(&piece_source->error);
    zip_source_t* source = zip_source_function(archive, package_detail::generate, piece_source);
    if (source == nullptr) {
      delete piece_source;
      throw std::runtime_error("cannot create member source");
    }
    const zip_int64_t index =
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(source);
      throw std::runtime_error("cannot add member " + name);
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("cannot write test archive");
  }
}

// Writes a ZIP archive holding `members` in order (replacing any file).
inline void write_zip(const std::filesystem::path& path, const std::vector<ZipMember>& members) {
  std::vector<StreamedMember> pieces;
  pieces.reserve(members.size());
  for (const ZipMember& member : members) pieces.push_back(streamed(member));
  write_streamed_zip(path, std::move(pieces));
}

// The XML declaration every part starts with.
inline const std::string kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

inline const std::string kPackageRelationshipsNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline const std::string kRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A relationship part: (id, type suffix, target) triples.
inline std::string relationships_xml(
    const std::vector<std::tuple<std::string, std::string, std::string>>& entries) {
  std::string xml = kXmlDeclaration + "<Relationships xmlns=\"" + kPackageRelationshipsNs + "\">";
  for (const auto& [id, type, target] : entries) {
    xml += "<Relationship Id=\"" + id + "\" Type=\"" + kRelationshipType + type + "\" Target=\"" +
           target + "\"/>";
  }
  return xml + "</Relationships>";
}

inline ZipMember package_root_relationships(const std::string& main_part) {
  return {"_rels/.rels", relationships_xml({{"rId1", "officeDocument", main_part}})};
}

inline const std::string kWordprocessingNs =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A Word package whose main part holds `body` inside <w:body>.
inline std::vector<ZipMember> docx_members(const std::string& body) {
  return {
      package_root_relationships("word/document.xml"),
      {"word/document.xml", kXmlDeclaration + "<w:document xmlns:w=\"" + kWordprocessingNs +
                                "\" xmlns:mc=\"http://schemas.openxmlformats.org/"
                                "markup-compatibility/2006\"><w:body>" +
                                body + "</w:body></w:document>"},
  };
}

inline const std::string kSpreadsheetNs =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const std::string kOfficeRelationshipsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A worksheet part with `sheet_data` inside <sheetData> and `after` behind it
// (merge cells, for example).
inline std::string worksheet_xml(const std::string& sheet_data, const std::string& after = "") {
  return kXmlDeclaration + "<worksheet xmlns=\"" + kSpreadsheetNs + "\"><sheetData>" + sheet_data +
         "</sheetData>" + after + "</worksheet>";
}

struct SheetSpec {
  std::string title;
  std::string xml;        // the worksheet part
  std::string part = {};  // its member name; "" for xl/worksheets/sheet{n}.xml
};

struct WorkbookSpec {
  std::vector<SheetSpec> sheets;
  std::string shared_strings = {};  // the whole part, or "" for none
  std::string styles = {};          // the whole part, or "" for none
  bool date1904 = false;
};

// An .xlsx package: sheet i is xl/worksheets/sheet{i+1}.xml.
inline std::vector<ZipMember> xlsx_members(const WorkbookSpec& spec) {
  std::string workbook = kXmlDeclaration + "<workbook xmlns=\"" + kSpreadsheetNs + "\" xmlns:r=\"" +
                         kOfficeRelationshipsNs + "\">" +
                         (spec.date1904 ? "<workbookPr date1904=\"1\"/>" : "") + "<sheets>";
  std::vector<std::tuple<std::string, std::string, std::string>> relationships;
  std::vector<ZipMember> members = {package_root_relationships("xl/workbook.xml")};
  for (size_t i = 0; i < spec.sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    workbook += "<sheet name=\"" + spec.sheets[i].title + "\" sheetId=\"" + n + "\" r:id=\"rId" +
                n + "\"/>";
    const std::string part =
        spec.sheets[i].part.empty() ? "xl/worksheets/sheet" + n + ".xml" : spec.sheets[i].part;
    relationships.emplace_back("rId" + n, "worksheet", "/" + part);
    members.push_back({part, spec.sheets[i].xml});
  }
  workbook += "</sheets></workbook>";
  if (!spec.shared_strings.empty()) {
    relationships.emplace_back("rIdS", "sharedStrings", "sharedStrings.xml");
    members.push_back({"xl/sharedStrings.xml", spec.shared_strings});
  }
  if (!spec.styles.empty()) {
    relationships.emplace_back("rIdT", "styles", "styles.xml");
    members.push_back({"xl/styles.xml", spec.styles});
  }
  members.push_back({"xl/workbook.xml", workbook});
  members.push_back({"xl/_rels/workbook.xml.rels", relationships_xml(relationships)});
  return members;
}

inline const std::string kPresentationNs =
    "http://schemas.openxmlformats.org/presentationml/2006/main";
inline const std::string kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";

// A slide part whose shape tree holds `shapes`.
inline std::string slide_xml(const std::string& shapes) {
  return kXmlDeclaration + "<p:sld xmlns:p=\"" + kPresentationNs + "\" xmlns:a=\"" + kDrawingNs +
         "\" xmlns:r=\"" + kOfficeRelationshipsNs +
         "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
         "<p:cSld><p:spTree><p:nvGrpSpPr/><p:grpSpPr/>" +
         shapes + "</p:spTree></p:cSld></p:sld>";
}

// A .pptx package with one slide part per entry, in order.
inline std::vector<ZipMember> pptx_members(const std::vector<std::string>& slides) {
  std::string presentation = kXmlDeclaration + "<p:presentation xmlns:p=\"" + kPresentationNs +
                             "\" xmlns:r=\"" + kOfficeRelationshipsNs + "\"><p:sldIdLst>";
  std::vector<std::tuple<std::string, std::string, std::string>> relationships;
  std::vector<ZipMember> members = {package_root_relationships("ppt/presentation.xml")};
  for (size_t i = 0; i < slides.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    presentation += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + n + "\"/>";
    relationships.emplace_back("rId" + n, "slide", "slides/slide" + n + ".xml");
    members.push_back({"ppt/slides/slide" + n + ".xml", slides[i]});
  }
  presentation += "</p:sldIdLst></p:presentation>";
  members.push_back({"ppt/presentation.xml", presentation});
  members.push_back({"ppt/_rels/presentation.xml.rels", relationships_xml(relationships)});
  return members;
}

// Shapes for slides.
inline std::string text_shape(const std::string& text) {
  return "<p:sp><p:nvSpPr/><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>" + text +
         "</a:t></a:r></a:p></p:txBody></p:sp>";
}
inline std::string picture_shape() { return "<p:pic><p:nvPicPr/><p:blipFill/><p:spPr/></p:pic>"; }

// A table frame: each row a list of cell texts.
inline std::string table_shape(const std::vector<std::vector<std::string>>& rows) {
  std::string xml =
      "<p:graphicFrame><p:nvGraphicFramePr/><p:xfrm/><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblGrid/>";
  for (const auto& row : rows) {
    xml += "<a:tr h=\"1\">";
    for (const std::string& cell : row) {
      xml += "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>" + cell +
             "</a:t></a:r></a:p></a:txBody></a:tc>";
    }
    xml += "</a:tr>";
  }
  return xml + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}
inline std::string chart_shape() {
  return "<p:graphicFrame><p:nvGraphicFramePr/><p:xfrm/><a:graphic><a:graphicData "
         "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
         "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
         "r:id=\"rId9\"/></a:graphicData></a:graphic></p:graphicFrame>";
}
inline std::string group_shape(const std::string& inner) {
  return "<p:grpSp><p:nvGrpSpPr/><p:grpSpPr/>" + inner + "</p:grpSp>";
}

}  // namespace quorvane::testing

#endif  // QUORVANE_TESTS_PARSERS_PACKAGE_BUILDER_H_
