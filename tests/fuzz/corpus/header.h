%%file header.h
/* a plain header with marks */
#ifndef HEADER_H
#define HEADER_H
int internal_only (void);
/* ombix_begin */
#define HEADER_LIMIT 100
typedef struct Queue Queue;
Queue* queue_new (int capacity);
int queue_push (Queue* q, double v);
double queue_pop (Queue* q, int* ok);
/* ombix_end */
void queue_free (Queue* q); /* ombix_export */
#endif
