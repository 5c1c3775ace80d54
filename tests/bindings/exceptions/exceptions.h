// exceptions: C++ that throws from every kind of bound entity, and user code
// that calls back into Lua.
#ifndef EXCEPTIONS_H
#define EXCEPTIONS_H

#include <cstddef>
#include <string>

#include "ombix.h"

struct Oops { int code; };

int checked_div (int a, int b);
void throw_int ();
void throw_oops ();
std::string shout (const std::string& s);
void rename (std::string& s, int fail);
double average (int n, const double v[]);

// a copy the binding makes of a result fails: the class's own operator new
struct Huge {
  int v;
  static void* operator new (size_t size);
  static void operator delete (void* p);
};
Huge make_huge ();

// its assignment throws for a negative value
struct Guard {
  int v;
  Guard () : v(0) {}
  Guard (const Guard& o) : v(o.v) {}
  Guard& operator= (const Guard& o);
};
Guard make_guard (int v);

class Account {
public:
  Account (int balance);
  Account (const Account& o);
  ~Account () noexcept(false);
  int balance;
  bool explode;
  Guard guard;
  int withdraw (int n);
  Account operator+ (const Account& o) const;
  static Account* open (const std::string& owner);
  static int live;
};

// Lua code called from C++, and the C++ objects that were alive then
int call_lua (lua_State* L, lua_Function f);
int unwound ();
int lua_is_cxx ();

#endif
