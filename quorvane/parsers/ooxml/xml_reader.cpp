#include "quorvane/parsers/ooxml/xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "quorvane/errors.h"

namespace quorvane::parsers::ooxml {

namespace {

// Expat joins a name's namespace and local part with this character, which
// can appear in neither.
constexpr char kSeparator = '\x01';

// Inflated bytes handed to expat at a time. Expat scans an unfinished piece
// of markup again from its start on every call, so while one piece keeps
// growing the chunks grow too, keeping the work linear.
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kMaxChunkBytes = 4 * 1024 * 1024;

// After invalid data, how much more of a member is read to find out whether
// its bytes are damaged.
constexpr uint64_t kMaxMemberCheckBytes = 64ull << 20;

struct NamespaceEntry {
  std::string_view uri;
  Ns ns;
};

// Transitional and strict spellings of the namespaces the readers use.
constexpr NamespaceEntry kNamespaces[] = {
    {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", Ns::kSpreadsheet},
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", Ns::kWordprocessing},
    {"http://schemas.openxmlformats.org/presentationml/2006/main", Ns::kPresentation},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", Ns::kDrawing},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", Ns::kRelationships},
    {"http://schemas.openxmlformats.org/package/2006/relationships", Ns::kPackageRelationships},
    {"http://schemas.openxmlformats.org/markup-compatibility/2006", Ns::kMarkupCompatibility},
    {"http://www.w3.org/XML/1998/namespace", Ns::kXml},
    {"http://purl.oclc.org/ooxml/spreadsheetml/main", Ns::kSpreadsheet},
    {"http://purl.oclc.org/ooxml/wordprocessingml/main", Ns::kWordprocessing},
    {"http://purl.oclc.org/ooxml/presentationml/main", Ns::kPresentation},
    {"http://purl.oclc.org/ooxml/drawingml/main", Ns::kDrawing},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships", Ns::kRelationships},
};

Ns namespace_of(std::string_view uri) {
  for (const NamespaceEntry& entry : kNamespaces) {
    if (entry.uri == uri) {
      return entry.ns;
    }
  }
  return Ns::kOther;
}

// Splits an expat name "uri<sep>local" (or "local") into its URI and local
// part.
void split_name(const char* raw, std::string_view& uri, std::string_view& local) {
  const std::string_view name(raw);
  const size_t sep = name.rfind(kSeparator);
  if (sep == std::string_view::npos) {
    uri = {};
    local = name;
  } else {
    uri = name.substr(0, sep);
    local = name.substr(sep + 1);
  }
}

// What an open element is to the markup-compatibility filter.
enum class Frame : uint8_t {
  kReported,           // passed to the handler
  kAlternate,          // mc:AlternateContent, no choice taken yet
  kAlternateResolved,  // mc:AlternateContent whose first choice was taken
  kChoice,             // the taken mc:Choice: transparent
};

// True for failures caused by invalid data: malformed XML or values.
bool is_invalid_data(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ValueError&) {
    return true;
  } catch (const KeyError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Rethrows `failure`, met while parsing member `stream`. A member whose
// bytes are damaged breaks its XML or its values before its end, where its
// checksum is checked; so after invalid data the rest of the member is read
// first (up to kMaxMemberCheckBytes), and a checksum mismatch or data ending
// early found there is thrown instead, as the damaged archive it is.
[[noreturn]] void fail_after_member_check(ZipMemberStream& stream,
                                          const std::exception_ptr& failure) {
  if (is_invalid_data(failure)) {
    std::vector<char> buffer(kChunkBytes);
    uint64_t checked = 0;
    while (checked < kMaxMemberCheckBytes) {
      const size_t n = stream.read(buffer.data(), buffer.size());
      if (n == 0) break;
      checked += n;
    }
  }
  std::rethrow_exception(failure);
}

}  // namespace

std::optional<std::string_view> XmlAttributes::get(Ns ns, std::string_view local) const {
  if (ns == Ns::kNone) {
    // An unprefixed attribute's name is its local name alone.
    for (const char** a = attributes_; a != nullptr && a[0] != nullptr; a += 2) {
      if (std::strncmp(a[0], local.data(), local.size()) == 0 && a[0][local.size()] == '\0') {
        return std::string_view(a[1]);
      }
    }
    return std::nullopt;
  }
  for (const char** a = attributes_; a != nullptr && a[0] != nullptr; a += 2) {
    std::string_view uri;
    std::string_view name;
    split_name(a[0], uri, name);
    if (name != local) {
      continue;
    }
    const Ns attribute_ns = uri.empty() ? Ns::kNone : namespace_of(uri);
    if (attribute_ns == ns) {
      return std::string_view(a[1]);
    }
  }
  return std::nullopt;
}

struct XmlParseState {
  XmlParseState(ZipMemberStream s, XmlHandler& h, std::optional<uint64_t> max)
      : stream(std::move(s)), handler(h), max_bytes(max) {}
  ~XmlParseState() {
    if (parser != nullptr) {
      XML_ParserFree(parser);
    }
  }

  ZipMemberStream stream;
  XmlHandler& handler;
  std::optional<uint64_t> max_bytes;
  XML_Parser parser = nullptr;

  // Set when a callback stopped the parse; later callbacks are ignored.
  bool stopped = false;
  std::exception_ptr failure;
  bool finished = false;

  int depth = 0;
  int skip_depth = 0;
  std::vector<Frame> frames;

  uint64_t total_bytes = 0;
  size_t chunk_bytes = kChunkBytes;
  uint64_t bytes_without_event = 0;
  bool saw_event = false;

  // The last namespace URI met and its value: consecutive elements nearly
  // always share one.
  std::string last_uri;
  Ns last_ns = Ns::kNone;

  Ns element_namespace(std::string_view uri) {
    if (uri.empty()) {
      return Ns::kNone;
    }
    if (uri != last_uri) {
      last_uri.assign(uri);
      last_ns = namespace_of(uri);
    }
    return last_ns;
  }

  XmlName element_name(const char* raw) {
    std::string_view uri;
    XmlName name;
    split_name(raw, uri, name.local);
    name.ns = element_namespace(uri);
    return name;
  }

  void stop_with(std::exception_ptr error) {
    if (!stopped) {
      failure = std::move(error);
      stopped = true;
      XML_StopParser(parser, XML_FALSE);
    }
  }

  void fail(const std::string& message) {
    stop_with(std::make_exception_ptr(XmlSyntaxError(stream.name() + "：" + message)));
  }

  void on_start(const char* raw, const char** attributes) {
    saw_event = true;
    if (++depth > kMaxXmlDepth) {
      fail("XML嵌套层数过多");
      return;
    }
    if (skip_depth > 0) {
      ++skip_depth;
      return;
    }
    const XmlName name = element_name(raw);
    Frame* parent = frames.empty() ? nullptr : &frames.back();
    const bool in_alternate =
        parent != nullptr && (*parent == Frame::kAlternate || *parent == Frame::kAlternateResolved);
    if (name.is(Ns::kMarkupCompatibility, "AlternateContent") && !in_alternate) {
      frames.push_back(Frame::kAlternate);
      return;
    }
    if (in_alternate) {
      if (*parent == Frame::kAlternate && name.is(Ns::kMarkupCompatibility, "Choice")) {
        *parent = Frame::kAlternateResolved;
        frames.push_back(Frame::kChoice);
      } else {
        skip_depth = 1;  // a later choice, the fallback, or stray content
      }
      return;
    }
    frames.push_back(Frame::kReported);
    handler.start_element(name, XmlAttributes(attributes));
  }

  void on_end(const char* raw) {
    saw_event = true;
    --depth;
    if (skip_depth > 0) {
      --skip_depth;
      return;
    }
    const Frame frame = frames.back();
    frames.pop_back();
    if (frame == Frame::kReported) {
      handler.end_element(element_name(raw));
    }
  }

  void on_characters(const char* text, int length) {
    saw_event = true;
    if (skip_depth == 0) {
      handler.characters(std::string_view(text, static_cast<size_t>(length)));
    }
  }
};

namespace {

using State = XmlParseState;

State& state_of(void* user_data) { return *static_cast<State*>(user_data); }

// Runs `step` on the parse state unless the parse has stopped. Exceptions
// never cross expat's C frames: one stops the parse and is kept, to be raised
// again once the parse call has returned.
template <typename Step>
void guarded(void* user_data, Step step) {
  State& state = state_of(user_data);
  if (state.stopped) return;
  try {
    step(state);
  } catch (...) {
    state.stop_with(std::current_exception());
  }
}

// The expat callbacks.
void XMLCALL start_callback(void* user_data, const XML_Char* name, const XML_Char** attributes) {
  guarded(user_data, [&](State& state) { state.on_start(name, attributes); });
}

void XMLCALL end_callback(void* user_data, const XML_Char* name) {
  guarded(user_data, [&](State& state) { state.on_end(name); });
}

void XMLCALL characters_callback(void* user_data, const XML_Char* text, int length) {
  guarded(user_data, [&](State& state) { state.on_characters(text, length); });
}

void XMLCALL doctype_callback(void* user_data, const XML_Char*, const XML_Char*, const XML_Char*,
                              int) {
  State& state = state_of(user_data);
  if (state.stopped) return;
  state.fail("不允许文档类型声明（DOCTYPE）");
}

// Comments and processing instructions are ignored, but they show that the
// parse is moving on.
void XMLCALL comment_callback(void* user_data, const XML_Char*) {
  state_of(user_data).saw_event = true;
}

void XMLCALL instruction_callback(void* user_data, const XML_Char*, const XML_Char*) {
  state_of(user_data).saw_event = true;
}

}  // namespace

XmlPartParser::XmlPartParser(const ZipArchive& archive, std::string_view member,
                             XmlHandler& handler, std::optional<uint64_t> max_bytes)
    : state_(std::make_unique<XmlParseState>(archive.open(member), handler, max_bytes)) {
  state_->parser = XML_ParserCreateNS(nullptr, kSeparator);
  if (state_->parser == nullptr) {
    throw std::bad_alloc();
  }
  XML_Parser parser = state_->parser;
  XML_SetUserData(parser, state_.get());
  XML_SetElementHandler(parser, start_callback, end_callback);
  XML_SetCharacterDataHandler(parser, characters_callback);
  XML_SetStartDoctypeDeclHandler(parser, doctype_callback);
  XML_SetCommentHandler(parser, comment_callback);
  XML_SetProcessingInstructionHandler(parser, instruction_callback);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlPartParser::~XmlPartParser() = default;

bool XmlPartParser::advance() {
  State& state = *state_;
  if (state.finished) {
    return false;
  }
  void* buffer = XML_GetBuffer(state.parser, static_cast<int>(state.chunk_bytes));
  if (buffer == nullptr) {
    throw std::bad_alloc();
  }
  const size_t n = state.stream.read(static_cast<char*>(buffer), state.chunk_bytes);
  state.total_bytes += n;
  if (state.max_bytes && state.total_bytes > *state.max_bytes) {
    throw ValueError(state.stream.name() + "：部件过大");
  }
  const bool last = n == 0;
  state.saw_event = false;
  const XML_Status status = XML_ParseBuffer(state.parser, static_cast<int>(n), last);
  if (state.failure) {
    fail_after_member_check(state.stream, state.failure);
  }
  if (status != XML_STATUS_OK) {
    fail_after_member_check(
        state.stream,
        std::make_exception_ptr(XmlSyntaxError(
            state.stream.name() + "：XML格式错误（第" +
            std::to_string(XML_GetCurrentLineNumber(state.parser)) + "行第" +
            std::to_string(XML_GetCurrentColumnNumber(state.parser)) + "列，代码" +
            std::to_string(static_cast<int>(XML_GetErrorCode(state.parser))) + "）")));
  }
  // Expat holds an unfinished piece of markup whole; refuse one that keeps
  // growing without ever completing.
  state.bytes_without_event = state.saw_event ? 0 : state.bytes_without_event + n;
  if (state.bytes_without_event > kMaxXmlTokenBytes) {
    throw XmlSyntaxError(state.stream.name() + "：XML标记过长");
  }
  state.chunk_bytes =
      state.saw_event ? kChunkBytes : std::min(state.chunk_bytes * 2, kMaxChunkBytes);
  if (last) {
    state.finished = true;
  }
  return !state.finished;
}

void XmlPartParser::finish() {
  while (advance()) {
  }
}

void parse_xml_part(const ZipArchive& archive, std::string_view member, XmlHandler& handler,
                    std::optional<uint64_t> max_bytes) {
  XmlPartParser(archive, member, handler, max_bytes).finish();
}

}  // namespace quorvane::parsers::ooxml
