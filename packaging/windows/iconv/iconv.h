/* The iconv interface for the Windows build of poppler's C++ interface,
 * which converts only between UTF-8 and UTF-16LE. MinGW has no iconv; this
 * one knows exactly those two encodings and behaves like the C library's for
 * them: invalid input stops with EILSEQ, input cut off inside a character
 * with EINVAL, a full output buffer with E2BIG, each leaving the pointers
 * after the last whole character converted. No byte-order mark is written. */
#ifndef QUORVANE_WINDOWS_ICONV_H_
#define QUORVANE_WINDOWS_ICONV_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct quorvane_iconv* iconv_t;

/* Returns a converter, or (iconv_t)-1 with errno EINVAL for any other pair
 * than "UTF-8" and "UTF-16LE" (names compared without regard to case). */
iconv_t iconv_open(const char* to_code, const char* from_code);
size_t iconv(iconv_t cd, char** inbuf, size_t* inbytesleft, char** outbuf, size_t* outbytesleft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
