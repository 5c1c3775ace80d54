/*
 * Throws standard exceptions, an int and a plain struct from functions, constructors, operators
 * and a destructor. Account keeps a count of its live objects in step with its constructors and
 * destructor, even when they throw. call_lua puts a local object on the stack around a Lua call,
 * and unwound tells how many such objects were destroyed.
 */
#include <new>
#include <stdexcept>

#include "exceptions.h"

int checked_div (int a, int b)
{
  if (b == 0)
    throw std::domain_error("division by zero");
  return a / b;
}

void throw_int () { throw 42; }
void throw_oops () { throw Oops{7}; }

std::string shout (const std::string& s)
{
  if (s.empty())
    throw std::invalid_argument("nothing to shout");
  return s + "!";
}

void rename (std::string& s, int fail)
{
  // The string changes before the throw, so the caller sees the new text even on failure.
  s = "renamed to a name long enough to live on the heap";
  if (fail)
    throw std::runtime_error("rename failed");
}

double average (int n, const double v[])
{
  if (n == 0)
    throw std::length_error("average of nothing");
  double sum = 0;
  for (int i = 0; i < n; i++)
    sum += v[i];
  return sum / n;
}

void* Huge::operator new (size_t) { throw std::bad_alloc(); }
void Huge::operator delete (void* p) { ::operator delete(p); }
// Returning by value does not use the class's operator new; only a heap copy of the result runs
// into it.
Huge make_huge () { Huge h; h.v = 1; return h; }

Guard& Guard::operator= (const Guard& o)
{
  // The check comes before the assignment, so a failed one leaves v unchanged.
  if (o.v < 0)
    throw std::range_error("negative guard");
  v = o.v;
  return *this;
}

Guard make_guard (int v) { Guard g; g.v = v; return g; }

int Account::live = 0;

Account::Account (int b) : balance(b), explode(false)
{
  // Throwing before the increment keeps live right, since no destructor runs for an object whose
  // constructor failed.
  if (b < 0)
    throw std::invalid_argument("negative balance");
  live++;
}

Account::Account (const Account& o) : balance(o.balance), explode(o.explode), guard(o.guard)
{
  live++;
}

// Destructors are noexcept by default, and without noexcept(false) the throw would terminate the
// program. live drops first, so it counts the object as gone either way.
Account::~Account () noexcept(false)
{
  live--;
  if (explode)
    throw std::logic_error("destructor failed");
}

int Account::withdraw (int n)
{
  if (n > balance)
    throw std::runtime_error("insufficient funds");
  return balance -= n;
}

Account Account::operator+ (const Account& o) const
{
  // Subtracting from the limit tests the sum without forming it: 600000 and 500000 throw, as
  // 600000 exceeds 500000.
  if (balance > 1000000 - o.balance)
    throw std::overflow_error("balance overflow");
  return Account(balance + o.balance);
}

Account* Account::open (const std::string& owner)
{
  if (owner.empty())
    throw std::invalid_argument("no owner");
  return new Account(0);
}

static int unwinds = 0;

struct Sentinel {
  ~Sentinel () { unwinds++; }
};

int call_lua (lua_State* L, lua_Function f)
{
  // Destroyed on normal return as well as on C++ unwinding, so both raise the count.
  Sentinel s;
  lua_pushvalue(L, f);
  lua_call(L, 0, 1);
  return (int)lua_tointeger(L, -1);
}

int unwound () { return unwinds; }

int lua_is_cxx ()
{
#ifdef EXCEPTIONS_LUA_CXX
  return 1;
#else
  return 0;
#endif
}
