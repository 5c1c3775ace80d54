/* A small particle simulation in plain C: structs, functions and globals. */
#include "particles.h"

#include <stdlib.h>
#include <string.h>

/* Heap particles pass through particle_new and particle_free, which keep particles_live in step;
   the fixed pool is separate and starts zeroed. Pushes change velocity, and steps then move a
   particle under the shared gravity and wind. */
double gravity = -9.8;
double wind[2] = { 0, 0 };
char world[16] = "earth";
const int pool_size = POOL_SIZE;
Particle pool[POOL_SIZE];
int particles_live = 0;

static int next_id = 0;

Particle* particle_new (const char* name, double mass)
{
  Particle* p = (Particle*)calloc(1, sizeof(Particle));
  if (p == NULL)
    return NULL;
  /* The zeroed block keeps the last byte 0, so a 20-character name is cut to 11 and stays
     terminated. */
  strncpy(p->name, name, PARTICLE_NAME - 1);
  p->mass = mass;
  p->id = ++next_id;
  particles_live++;
  return p;
}

void particle_free (Particle* p)
{
  if (p != NULL) {
    particles_live--;
    free(p);
  }
}

void particle_push (Particle* p, double fx, double fy)
{
  p->vel[0] += fx / p->mass;
  p->vel[1] += fy / p->mass;
}

void particle_step (Particle* p, double dt)
{
  p->vel[0] += wind[0] * dt;
  p->vel[1] += (gravity + wind[1]) * dt;
  /* Position uses the velocity just updated: from rest, without wind, dt 0.5 gives vel[1] -4.9 and
     moves pos[1] by -2.45. */
  p->pos[0] += p->vel[0] * dt;
  p->pos[1] += p->vel[1] * dt;
}

double particle_energy (const Particle* p)
{
  return 0.5 * p->mass * (p->vel[0] * p->vel[0] + p->vel[1] * p->vel[1]);
}

Particle particle_mirror (const Particle* p)
{
  Particle m = *p;
  m.pos[0] = -p->pos[0];
  m.vel[0] = -p->vel[0];
  return m;
}

Particle* pool_get (int i)
{
  return i >= 0 && i < POOL_SIZE ? &pool[i] : NULL;
}

/* Untouched slots have mass 0, so a min_mass of 0 counts them too. */
int pool_count (double min_mass)
{
  int i, n = 0;
  for (i = 0; i < POOL_SIZE; i++)
    if (pool[i].mass >= min_mass)
      n++;
  return n;
}

Sample sample_make (double v)
{
  Sample s;
  s.value = v;
  return s;
}

double sample_value (Sample s)
{
  return s.value;
}
