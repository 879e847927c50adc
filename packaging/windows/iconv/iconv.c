/* UTF-8 <-> UTF-16LE behind the iconv interface: see iconv.h. */
#include "iconv.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

struct quorvane_iconv {
  int to_utf16; /* 1: UTF-8 to UTF-16LE, 0: UTF-16LE to UTF-8 */
};

static int same_name(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 32) : *a;
    if (x != *b) return 0;
  }
  return *a == *b;
}

iconv_t iconv_open(const char* to_code, const char* from_code) {
  int to_utf16;
  iconv_t cd;
  if (same_name(to_code, "UTF-16LE") && same_name(from_code, "UTF-8")) {
    to_utf16 = 1;
  } else if (same_name(to_code, "UTF-8") && same_name(from_code, "UTF-16LE")) {
    to_utf16 = 0;
  } else {
    errno = EINVAL;
    return (iconv_t)-1;
  }
  cd = (iconv_t)malloc(sizeof *cd);
  if (!cd) {
    errno = ENOMEM;
    return (iconv_t)-1;
  }
  cd->to_utf16 = to_utf16;
  return cd;
}

int iconv_close(iconv_t cd) {
  free(cd);
  return 0;
}

/* Decodes one UTF-8 character from in[0..len): returns its length, 0 when
 * the input ends inside it, -1 when it is invalid (overlong, surrogate, past
 * U+10FFFF or a bad continuation byte). */
static int decode_utf8(const unsigned char* in, size_t len, uint32_t* cp) {
  unsigned char b = in[0];
  int n, i;
  uint32_t c, min;
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, c = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, c = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, c = b & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  for (i = 1; i < n; ++i) {
    if ((size_t)i >= len) return 0;
    if ((in[i] & 0xC0) != 0x80) return -1;
    c = (c << 6) | (in[i] & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  *cp = c;
  return n;
}

/* Decodes one UTF-16LE character: returns the bytes it took, 0 when the input
 * ends inside it, -1 for an unpaired surrogate. */
static int decode_utf16(const unsigned char* in, size_t len, uint32_t* cp) {
  uint32_t hi, lo;
  if (len < 2) return 0;
  hi = (uint32_t)in[0] | ((uint32_t)in[1] << 8);
  if (hi < 0xD800 || hi > 0xDFFF) {
    *cp = hi;
    return 2;
  }
  if (hi > 0xDBFF) return -1;
  if (len < 4) return 0;
  lo = (uint32_t)in[2] | ((uint32_t)in[3] << 8);
  if (lo < 0xDC00 || lo > 0xDFFF) return -1;
  *cp = 0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00);
  return 4;
}

static size_t encode_utf16(uint32_t cp, unsigned char* out) {
  if (cp < 0x10000) {
    out[0] = (unsigned char)cp, out[1] = (unsigned char)(cp >> 8);
    return 2;
  }
  cp -= 0x10000;
  uint32_t hi = 0xD800 + (cp >> 10), lo = 0xDC00 + (cp & 0x3FF);
  out[0] = (unsigned char)hi, out[1] = (unsigned char)(hi >> 8);
  out[2] = (unsigned char)lo, out[3] = (unsigned char)(lo >> 8);
  return 4;
}

static size_t encode_utf8(uint32_t cp, unsigned char* out) {
  if (cp < 0x80) {
    out[0] = (unsigned char)cp;
    return 1;
  }
  if (cp < 0x800) {
    out[0] = (unsigned char)(0xC0 | (cp >> 6));
    out[1] = (unsigned char)(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = (unsigned char)(0xE0 | (cp >> 12));
    out[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
    out[2] = (unsigned char)(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = (unsigned char)(0xF0 | (cp >> 18));
  out[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
  out[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
  out[3] = (unsigned char)(0x80 | (cp & 0x3F));
  return 4;
}

size_t iconv(iconv_t cd, char** inbuf, size_t* inbytesleft, char** outbuf, size_t* outbytesleft) {
  if (!inbuf || !*inbuf) return 0; /* no shift state to reset */
  while (*inbytesleft > 0) {
    const unsigned char* in = (const unsigned char*)*inbuf;
    unsigned char encoded[4];
    uint32_t cp = 0;
    int used = cd->to_utf16 ? decode_utf8(in, *inbytesleft, &cp) : decode_utf16(in, *inbytesleft, &cp);
    size_t written;
    if (used < 0) {
      errno = EILSEQ;
      return (size_t)-1;
    }
    if (used == 0) {
      errno = EINVAL;
      return (size_t)-1;
    }
    written = cd->to_utf16 ? encode_utf16(cp, encoded) : encode_utf8(cp, encoded);
    if (written > *outbytesleft) {
      errno = E2BIG;
      return (size_t)-1;
    }
    memcpy(*outbuf, encoded, written);
    *outbuf += written, *outbytesleft -= written;
    *inbuf += used, *inbytesleft -= (size_t)used;
  }
  return 0;
}
