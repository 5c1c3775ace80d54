/* Names that other names begin with, and functions that get odd Lua names. */
#ifndef NAMES_H
#define NAMES_H

#ifdef __cplusplus
extern "C" {
#endif

#define QUOTED 1
#define SLASHED 2
#define TRIGRAPH 3
#define CLOSER 4
#define ACCENT 5

enum Odd { ODD_A, ODD_B };

int operator_count (int i);
int operators (int i);
int my_operator (int i);
int quote_f (int i);
int slash_g (int i);
int tri_h (int i);
int c (void);
int b_c (void);

#ifdef __cplusplus
}
#endif

#endif
