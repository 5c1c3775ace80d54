// stdstring: std::string parameters, results, out-parameters, members and
// variables, with embedded zeros.
#ifndef STDSTRING_H
#define STDSTRING_H

#include <string>

std::string echo (const std::string& s);
size_t length (std::string s);
// The reference stays valid, but its text changes with the next echo.
const std::string& last ();
std::string greet (const std::string& name = "world");
void append (std::string& s, const std::string& tail);
// Replaces the old content: 3 leaves "***".
void fill (std::string* out, int n);
std::string describe (const std::string& s);
std::string describe (int n);
std::string describe (const char* s, int n);

// A new Person has the name "anon" and two empty tags; the reference from get is good only while
// the Person lives.
struct Person {
  std::string name;
  std::string tags[2];
  Person () : name("anon") {}
  const std::string& get () const { return name; }
  void set (const std::string& n) { name = n; }
};

extern std::string motto;

#endif
