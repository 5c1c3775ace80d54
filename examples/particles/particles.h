/* A small particle simulation in plain C: structs, functions and globals. */
#ifndef PARTICLES_H
#define PARTICLES_H

/* Declares plain structs that can be copied whole, and the global state shared with the functions
   that work on them. */
#define PARTICLE_NAME 12
#define POOL_SIZE 4

typedef struct Particle {
  double pos[2];
  double vel[2];
  double mass;
  char name[PARTICLE_NAME];
  int id;
} Particle;

/* The members overlap, so storing one overwrites the other; sample_make and sample_value both use
   value. */
typedef union Sample {
  double value;
  long bits;
} Sample;

extern double gravity;
extern double wind[2];
extern char world[16];
extern const int pool_size;
extern Particle pool[POOL_SIZE];
extern int particles_live;

Particle* particle_new (const char* name, double mass);
/* Takes a pointer from particle_new, not one from pool_get; null does nothing. */
void particle_free (Particle* p);
void particle_push (Particle* p, double fx, double fy);
void particle_step (Particle* p, double dt);
double particle_energy (const Particle* p);
Particle particle_mirror (const Particle* p);
Particle* pool_get (int i);
int pool_count (double min_mass);
Sample sample_make (double v);
double sample_value (Sample s);

#endif
