// Streaming XML reading of package parts, on expat.
//
// A part is inflated and parsed piece by piece and its elements are pushed
// to a handler, so that memory stays bounded whatever the part's size: only
// what the handler keeps grows. Element and attribute names arrive with
// their namespace reduced to a small vocabulary (`Ns`), the transitional and
// strict spellings of each OOXML namespace meeting in one value.
//
// Markup-compatibility blocks are resolved: of an mc:AlternateContent only
// the content of its first mc:Choice is reported, as if it stood in the
// block's place; other choices and the mc:Fallback are skipped.
//
// Refused as damaged, with XmlSyntaxError: malformed XML, any document type
// declaration (no package part has one; refusing it closes every
// entity-expansion attack), nesting deeper than `kMaxXmlDepth` elements and
// a single piece of markup longer than `kMaxXmlTokenBytes`. Handler
// exceptions pass through unchanged, except that after malformed XML or a
// ValueError or KeyError from the handler the rest of the member is read
// (up to 64 MiB): when its checksum does not match, the BadZipFile (or the
// EOFError of data ending early) of the damaged member is thrown instead.

#ifndef QUORVANE_PARSERS_OOXML_XML_READER_H_
#define QUORVANE_PARSERS_OOXML_XML_READER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "quorvane/parsers/ooxml/zip_archive.h"

namespace quorvane::parsers::ooxml {

inline constexpr int kMaxXmlDepth = 1000;
inline constexpr uint64_t kMaxXmlTokenBytes = 32ull << 20;

// The namespaces the readers tell apart.
enum class Ns : uint8_t {
  kNone,                  // no namespace (unprefixed attributes)
  kOther,                 // any namespace not listed here
  kXml,                   // the xml: prefix
  kPackageRelationships,  // relationship parts
  kRelationships,         // r: attributes (officeDocument relationships)
  kMarkupCompatibility,   // mc:
  kWordprocessing,        // w:
  kSpreadsheet,           // main spreadsheet namespace
  kPresentation,          // p:
  kDrawing,               // a:
};

struct XmlName {
  Ns ns = Ns::kNone;
  std::string_view local;

  bool is(Ns n, std::string_view l) const { return ns == n && local == l; }
};

// The attributes of one start tag, valid during the start_element call.
class XmlAttributes {
 public:
  explicit XmlAttributes(const char** attributes) : attributes_(attributes) {}
  // The value of attribute `local` in namespace `ns` (Ns::kNone for an
  // unprefixed attribute), or nothing.
  std::optional<std::string_view> get(Ns ns, std::string_view local) const;

 private:
  const char** attributes_;
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start_element(const XmlName& name, const XmlAttributes& attributes) = 0;
  virtual void end_element(const XmlName& name) = 0;
  // A piece of character data; one text may arrive in several pieces.
  virtual void characters(std::string_view text) = 0;
};

struct XmlParseState;

// Parses one member of an archive incrementally.
class XmlPartParser {
 public:
  // Prepares to parse member `member` of `archive` into `handler`; both must
  // outlive the parser. Throws KeyError when the member is missing. When
  // `max_bytes` is given, a member inflating to more bytes is refused with
  // ValueError (used for parts that are held whole in memory).
  XmlPartParser(const ZipArchive& archive, std::string_view member, XmlHandler& handler,
                std::optional<uint64_t> max_bytes = std::nullopt);
  XmlPartParser(const XmlPartParser&) = delete;
  XmlPartParser& operator=(const XmlPartParser&) = delete;
  ~XmlPartParser();

  // Parses the next piece of the member. Returns false once the whole
  // member has been parsed (and checked to be well-formed).
  bool advance();

  // Parses the rest of the member.
  void finish();

 private:
  std::unique_ptr<XmlParseState> state_;
};

// Parses the whole of member `member` of `archive` into `handler`.
void parse_xml_part(const ZipArchive& archive, std::string_view member, XmlHandler& handler,
                    std::optional<uint64_t> max_bytes = std::nullopt);

}  // namespace quorvane::parsers::ooxml

#endif  // QUORVANE_PARSERS_OOXML_XML_READER_H_
