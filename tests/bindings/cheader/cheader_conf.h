/* cheader_conf.h: the configuration header the library's header includes */
#ifndef CHEADER_CONF_H
#define CHEADER_CONF_H
#define CH_EXTERN extern
#define CH_API(type) CH_EXTERN type
typedef unsigned char ch_byte;
#ifndef OF
#  define OF(args) args
#endif
#endif
