// The class that the run-time micro-benchmark binds twice: with ombix and by hand.
#ifndef COUNTER_H
#define COUNTER_H

class Counter {
public:
  int value;
  Counter () : value(0) {}
  ~Counter () {}
  int add (int k) { value += k; return value; }
};

#endif
