// Package relationships: how the parts of an OOXML package find each other.
//
// Every part may have a relationship part beside it ("word/document.xml" has
// "word/_rels/document.xml.rels"; the package itself has "_rels/.rels"). Each
// relationship has an id, a type URI and a target, a URI relative to the
// directory of its source part. Readers find their parts only through these
// relationships, never by guessing member names.

#ifndef QUORVANE_PARSERS_OOXML_RELATIONSHIPS_H_
#define QUORVANE_PARSERS_OOXML_RELATIONSHIPS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quorvane/parsers/ooxml/zip_archive.h"

namespace quorvane::parsers::ooxml {

// Relationship parts and the other small parts held whole in memory are
// refused beyond this inflated size.
inline constexpr uint64_t kMaxMetadataPartBytes = 64ull << 20;

struct Relationship {
  std::string id;
  std::string type;    // the full type URI
  std::string target;  // the resolved part name, or the URI itself when external
  bool external = false;

  bool operator==(const Relationship&) const = default;
};

// The relationship part of part `part_name` ("" for the package itself).
std::string relationships_part_name(std::string_view part_name);

// Resolves `target`, relative to the directory of part `source_part` (""
// for the package), to a part name without leading "/": "." and ".."
// segments are applied, "%XX" escapes decoded, and a target starting with
// "/" is taken from the package root; ".." never climbs above the root and
// backslashes count as slashes.
std::string resolve_part_name(std::string_view source_part, std::string_view target);

// The relationships of part `source_part` ("" for the package), in file
// order. A missing relationship part yields none when `required` is false
// and throws KeyError otherwise.
std::vector<Relationship> read_relationships(const ZipArchive& archive,
                                             std::string_view source_part, bool required);

// The last path segment of a relationship type URI ("officeDocument",
// "worksheet", "slide"...), which is the same in the transitional and the
// strict spelling of each type.
std::string_view relationship_kind(std::string_view type);

// The first internal relationship of kind `kind`, or nothing.
const Relationship* find_relationship_of_kind(const std::vector<Relationship>& relationships,
                                              std::string_view kind);

// The internal relationship with id `id`; throws KeyError when there is none.
const Relationship& relationship_by_id(const std::vector<Relationship>& relationships,
                                       std::string_view id);

// Internal relationships by id, each id mapped to its first relationship in
// file order (the one relationship_by_id finds). For callers that look up
// one id per sheet or slide: a package may list hundreds of thousands, and a
// search through the list for each would take hours. Valid while
// `relationships` is.
using RelationshipIndex = std::unordered_map<std::string_view, const Relationship*>;
RelationshipIndex index_by_id(const std::vector<Relationship>& relationships);

// The internal relationship with id `id` in `index`; throws KeyError when
// there is none.
const Relationship& relationship_by_id(const RelationshipIndex& index, std::string_view id);

// The package's main part (the target of its "officeDocument" relationship).
// Throws KeyError when the package has no relationships or no main part.
std::string main_part_name(const ZipArchive& archive);

}  // namespace quorvane::parsers::ooxml

#endif  // QUORVANE_PARSERS_OOXML_RELATIONSHIPS_H_
