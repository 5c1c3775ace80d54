/* cheader.h: a C library's header as it is installed, bound whole */
#ifndef CHEADER_H
#define CHEADER_H
#include "cheader_conf.h"

struct ch_point { int x, y; };
enum ch_mode { CH_PLAIN = 1, CH_DOUBLE = 2 };
/* data holds 7 characters and a terminator; ch_fill points name at a literal, so it must not be
   freed. */
typedef struct ch_buffer { int size; const char* name; char data[8]; } ch_buffer;
struct ch_list;
/* Users see only an incomplete type, so they must get lists from ch_list_new. */
typedef struct ch_list* ch_list_t;

CH_API(int) ch_sum OF((const struct ch_point* p, enum ch_mode m));
CH_API(ch_list_t) ch_list_new OF((void));
CH_API(int) ch_list_push OF((ch_list_t l, int v));
CH_API(int) ch_list_total OF((ch_list_t l));
CH_API(void) ch_list_free OF((ch_list_t l));
/* *rest points into text itself, at the first character not copied. */
CH_API(int) ch_fill OF((ch_buffer* b, const char* text, const char** rest));
CH_API(unsigned) ch_checksum OF((const ch_byte* data, unsigned n));
CH_EXTERN const char ch_version[];
#endif
