/*
 * Passes strings in and out by value, reference and pointer; echo stores its argument in kept and
 * last exposes that same object, so a later echo changes what an earlier reference reads.
 */
#include "stdstring.h"

static std::string kept;

std::string echo (const std::string& s) { kept = s; return s; }
size_t length (std::string s) { return s.size(); }
const std::string& last () { return kept; }
std::string greet (const std::string& name) { return "hello " + name; }
void append (std::string& s, const std::string& tail) { s += tail; }
void fill (std::string* out, int n) { out->assign((size_t)n, '*'); }
std::string describe (const std::string& s) { return "string " + s; }
std::string describe (int n) { return "int " + std::to_string(n); }
std::string describe (const char* s, int n) { return std::string("chars ") + s + " " + std::to_string(n); }

std::string motto = "carpe diem";
