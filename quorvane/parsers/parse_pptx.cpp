// Placeholder until the streaming OOXML reader lands.

#include "quorvane/errors.h"
#include "quorvane/parsers/parse_document.h"

namespace quorvane {

ParseResult parse_pptx(const std::filesystem::path& /*path*/) {
  throw MissingComponentError("reader not built");
}

}  // namespace quorvane
