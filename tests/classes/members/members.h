/* Variables and arrays of a C library: globals and struct members. */
#ifndef MEMBERS_H
#define MEMBERS_H

#ifdef OMBIX_RELEASE
#define CHECKED 0
#else
#define CHECKED 1
#endif

typedef struct Point {
  double x;
  double y;
} Point;

typedef struct Record {
  /* As a C string this holds at most seven characters and the terminating zero. */
  char name[8];
  int scores[3];
  Point origin;
  Point corners[2];
  /* A pointer, not a nested Point: copying a Record copies the address, so both records then share
     one target. */
  Point* link;
  unsigned int flags;
  unsigned char tag[4];
} Record;

extern Record record;
extern char motto[6];
extern const double ratio;
extern int table[4];
extern const int primes[3];

void record_fill_name (char c);
int record_namelen (void);
int motto_len (void);
double record_linkx (void);
double corner_x (int i);

#endif
