#include "quorvane/parsers/ooxml/relationships.h"

#include <utility>

#include "quorvane/errors.h"
#include "quorvane/parsers/ooxml/xml_reader.h"

namespace quorvane::parsers::ooxml {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

class RelationshipsHandler : public XmlHandler {
 public:
  explicit RelationshipsHandler(std::string_view source_part) : source_part_(source_part) {}

  void start_element(const XmlName& name, const XmlAttributes& attributes) override {
    if (!name.is(Ns::kPackageRelationships, "Relationship")) {
      return;
    }
    const auto id = attributes.get(Ns::kNone, "Id");
    const auto type = attributes.get(Ns::kNone, "Type");
    const auto target = attributes.get(Ns::kNone, "Target");
    if (!id || !target) {
      return;
    }
    Relationship relationship;
    relationship.id = std::string(*id);
    relationship.type = std::string(type.value_or(""));
    relationship.external = attributes.get(Ns::kNone, "TargetMode") == "External";
    relationship.target =
        relationship.external ? std::string(*target) : resolve_part_name(source_part_, *target);
    relationships_.push_back(std::move(relationship));
  }
  void end_element(const XmlName&) override {}
  void characters(std::string_view) override {}

  std::vector<Relationship> take() { return std::move(relationships_); }

 private:
  std::string_view source_part_;
  std::vector<Relationship> relationships_;
};

}  // namespace

std::string relationships_part_name(std::string_view part_name) {
  const size_t slash = part_name.rfind('/');
  const std::string_view directory =
      slash == std::string_view::npos ? std::string_view() : part_name.substr(0, slash + 1);
  const std::string_view file =
      slash == std::string_view::npos ? part_name : part_name.substr(slash + 1);
  return std::string(directory) + "_rels/" + std::string(file) + ".rels";
}

std::string resolve_part_name(std::string_view source_part, std::string_view target) {
  std::string path = percent_decode(target);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::string combined;
  if (!path.empty() && path.front() == '/') {
    combined = path;
  } else {
    const size_t slash = source_part.rfind('/');
    if (slash != std::string_view::npos) {
      combined.assign(source_part.substr(0, slash + 1));
    }
    combined += path;
  }
  // Apply "." and ".." segment by segment.
  std::vector<std::string_view> segments;
  const std::string_view all(combined);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find('/', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view segment = all.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string resolved;
  for (const std::string_view segment : segments) {
    if (!resolved.empty()) resolved.push_back('/');
    resolved.append(segment);
  }
  return resolved;
}

std::vector<Relationship> read_relationships(const ZipArchive& archive,
                                             std::string_view source_part, bool required) {
  const std::string part = relationships_part_name(source_part);
  if (!archive.find(part)) {
    if (required) {
      throw KeyError("压缩包中没有成员 " + part);
    }
    return {};
  }
  RelationshipsHandler handler(source_part);
  parse_xml_part(archive, part, handler, kMaxMetadataPartBytes);
  return handler.take();
}

std::string_view relationship_kind(std::string_view type) {
  const size_t slash = type.rfind('/');
  return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

const Relationship* find_relationship_of_kind(const std::vector<Relationship>& relationships,
                                              std::string_view kind) {
  for (const Relationship& relationship : relationships) {
    if (!relationship.external && relationship_kind(relationship.type) == kind) {
      return &relationship;
    }
  }
  return nullptr;
}

const Relationship& relationship_by_id(const std::vector<Relationship>& relationships,
                                       std::string_view id) {
  for (const Relationship& relationship : relationships) {
    if (!relationship.external && relationship.id == id) {
      return relationship;
    }
  }
  throw KeyError("找不到关系 " + std::string(id));
}

RelationshipIndex index_by_id(const std::vector<Relationship>& relationships) {
  RelationshipIndex index;
  for (const Relationship& relationship : relationships) {
    if (!relationship.external) index.emplace(relationship.id, &relationship);
  }
  return index;
}

const Relationship& relationship_by_id(const RelationshipIndex& index, std::string_view id) {
  const auto found = index.find(id);
  if (found == index.end()) throw KeyError("找不到关系 " + std::string(id));
  return *found->second;
}

std::string main_part_name(const ZipArchive& archive) {
  const std::vector<Relationship> relationships = read_relationships(archive, "", true);
  const Relationship* main = find_relationship_of_kind(relationships, "officeDocument");
  if (main == nullptr) {
    throw KeyError("文件包缺少主文档部件");
  }
  return main->target;
}

}  // namespace quorvane::parsers::ooxml
