// The project's exception hierarchy.
//
// Every failure is an exception derived from Error. Each kind carries a short
// UpperCamelCase name, used in user-facing failure texts such as
// "文件可能损坏或格式异常（BadZipFile）". The message is the human-readable
// detail; it never contains document text.

#ifndef QUORVANE_ERRORS_H_
#define QUORVANE_ERRORS_H_

#include <stdexcept>
#include <string>

namespace quorvane {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
  // The short name of the most specific kind of this failure.
  virtual const char* error_name() const noexcept { return "Error"; }
};

// NOLINTBEGIN(bugprone-macro-parentheses): Name and Base are type names.
#define QUORVANE_DEFINE_ERROR(Name, Base)                              \
  class Name : public Base {                                           \
   public:                                                             \
    explicit Name(const std::string& message) : Base(message) {}       \
    const char* error_name() const noexcept override { return #Name; } \
  }

// Operating-system and input/output failures. The file-status error of a
// record that cannot be built is an OSError (or one of its kinds).
QUORVANE_DEFINE_ERROR(OSError, Error);
QUORVANE_DEFINE_ERROR(FileNotFoundError, OSError);
QUORVANE_DEFINE_ERROR(NotADirectoryError, OSError);
QUORVANE_DEFINE_ERROR(IsADirectoryError, OSError);
// The operating system refused access (permissions, or a lock by another
// program).
QUORVANE_DEFINE_ERROR(PermissionError, OSError);
// A device, pipe or socket where a document was expected; it is never read.
QUORVANE_DEFINE_ERROR(SpecialFileError, OSError);
// The storage did not answer in time (a network share that stopped
// answering); the call was given up on.
QUORVANE_DEFINE_ERROR(TimeoutError, OSError);

// An invalid value: bad arguments, or invalid data met while decoding.
QUORVANE_DEFINE_ERROR(ValueError, Error);
QUORVANE_DEFINE_ERROR(UnicodeDecodeError, ValueError);
QUORVANE_DEFINE_ERROR(XmlSyntaxError, ValueError);
QUORVANE_DEFINE_ERROR(PdfReadError, ValueError);

// A missing entry looked up by key, such as a missing part in a package.
QUORVANE_DEFINE_ERROR(KeyError, Error);
// Data that ends before it should.
QUORVANE_DEFINE_ERROR(EOFError, Error);
// A container that is not a valid ZIP archive.
QUORVANE_DEFINE_ERROR(BadZipFile, Error);
// A component needed to read a format is not available in this program.
QUORVANE_DEFINE_ERROR(MissingComponentError, Error);
// A pattern match gave up on its resource limits instead of finishing.
QUORVANE_DEFINE_ERROR(PatternLimitError, Error);
// A text too large to process: a document whose text passes the readers'
// limit, or a stretch of text that cannot be cut into the pieces the
// Unicode library accepts.
QUORVANE_DEFINE_ERROR(TextLimitError, Error);
// The Unicode library failed to normalise or case-map a text.
QUORVANE_DEFINE_ERROR(UnicodeProcessingError, Error);
// A workbook could not be built or written.
QUORVANE_DEFINE_ERROR(WorkbookError, Error);

#undef QUORVANE_DEFINE_ERROR
// NOLINTEND(bugprone-macro-parentheses)

}  // namespace quorvane

#endif  // QUORVANE_ERRORS_H_
