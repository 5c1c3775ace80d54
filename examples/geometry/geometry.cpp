// A small geometry library: vectors, a shape hierarchy, a scene and units.
#include "geometry.h"

#include <cmath>
#include <cstring>

static const double PI = 3.14159265358979323846;

int Census::vectors = 0;
int Census::shapes = 0;

// The copy constructor has to count as well, because the destructor also runs for copies and
// temporaries; a constructor that did not count would leave the total too low.
Vec2::Vec2 () : x(0), y(0) { Census::vectors++; }
Vec2::Vec2 (double x, double y) : x(x), y(y) { Census::vectors++; }
Vec2::Vec2 (const Vec2& v) : x(v.x), y(v.y) { Census::vectors++; }
Vec2::~Vec2 () { Census::vectors--; }

Vec2& Vec2::operator= (const Vec2& v)
{
  x = v.x;
  y = v.y;
  return *this;
}

Vec2 Vec2::operator+ (const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
Vec2 Vec2::operator- (const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
Vec2 Vec2::operator* (double k) const { return Vec2(x * k, y * k); }
double Vec2::operator* (const Vec2& v) const { return x * v.x + y * v.y; }
bool Vec2::operator== (const Vec2& v) const { return x == v.x && y == v.y; }
// Orders by length while == compares components: (3, 4) and (5, 0) both have length 5, so neither
// is less than the other, yet they are not equal.
bool Vec2::operator< (const Vec2& v) const { return length() < v.length(); }
bool Vec2::operator<= (const Vec2& v) const { return length() <= v.length(); }

// Component 0 is x; every other index is y.
double& Vec2::operator[] (int i) { return i == 0 ? x : y; }

double Vec2::length () const { return std::sqrt(x * x + y * y); }

Vec2& Vec2::scale (double k)
{
  x *= k;
  y *= k;
  return *this;
}

Vec2 Vec2::polar (double r, double degrees)
{
  double a = degrees * PI / 180.0;
  return Vec2(r * std::cos(a), r * std::sin(a));
}

int Shape::created = 0;

// The increment comes first, so the first shape gets id 1. The destructor does not lower created,
// so the id of a destroyed shape is not handed out again.
Shape::Shape () : id(++created)
{
  std::strcpy(label, "shape");
  Census::shapes++;
}

Shape::~Shape () { Census::shapes--; }
const char* Shape::kind () const { return "shape"; }
// Moves center alone; a polygon's vertices are stored separately, and its area and perimeter do
// not read center.
void Shape::moveBy (const Vec2& d) { center = center + d; }
Vec2 Shape::centroid () const { return center; }
Vec2& Shape::position () { return center; }
const Vec2& Shape::anchor () const { return center; }
Shape* Shape::self () { return this; }

Circle::Circle (double r) : radius(r) {}
Circle::~Circle () {}
double Circle::area () const { return PI * radius * radius; }
double Circle::perimeter () const { return 2 * PI * radius; }
const char* Circle::kind () const { return "circle"; }

Polygon::Polygon () : count(0) {}
Polygon::~Polygon () {}

void Polygon::add (const Vec2& v)
{
  if (count < POLYGON_MAX)
    vertices[count++] = v;
}

int Polygon::sides () const { return count; }

// Shoelace formula: for a 2 by 3 rectangle the edges add 0, 6, 6 and 0, and 12 / 2 gives 6. fabs
// makes the winding order irrelevant. With no vertices the loop is skipped, so % count never
// divides by zero.
double Polygon::area () const
{
  double twice = 0;
  for (int i = 0; i < count; i++) {
    const Vec2& a = vertices[i];
    const Vec2& b = vertices[(i + 1) % count];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2;
}

double Polygon::perimeter () const
{
  double sum = 0;
  for (int i = 0; i < count; i++)
    sum += (vertices[(i + 1) % count] - vertices[i]).length();
  return sum;
}

const char* Polygon::kind () const { return "polygon"; }

// The corner order matters: width() subtracts corner 0 from corner 1, and height() corner 1 from
// corner 2.
Rectangle::Rectangle (double w, double h)
{
  add(Vec2(0, 0));
  add(Vec2(w, 0));
  add(Vec2(w, h));
  add(Vec2(0, h));
}

Rectangle::~Rectangle () {}
double Rectangle::width () const { return vertices[1].x - vertices[0].x; }
double Rectangle::height () const { return vertices[2].y - vertices[1].y; }
const char* Rectangle::kind () const { return "rectangle"; }

Square::Square (double side) : Rectangle(side, side) {}
Square::~Square () {}
const char* Square::kind () const { return "square"; }
// The caller owns the new square and must delete it.
Square* Square::unit () { return new Square(1); }

double Scene::weights[3] = { 1, 0.5, 0.25 };

Scene::Scene () : count(0)
{
  for (int i = 0; i < SCENE_MAX; i++)
    items[i] = 0;
}

Scene::~Scene () {}

// s must be non-null and stay alive while the scene is in use, since totalArea() calls through the
// stored pointer.
bool Scene::add (Shape* s)
{
  if (count == SCENE_MAX)
    return false;
  items[count++] = s;
  return true;
}

Shape* Scene::at (int i) { return i >= 0 && i < count ? items[i] : 0; }

double Scene::totalArea () const
{
  double sum = 0;
  for (int i = 0; i < count; i++)
    sum += items[i]->area();
  return sum;
}

// The demo scene and its shapes live for the whole program.
Scene* Scene::demo ()
{
  static Scene scene;
  static Square square(2);
  static Circle circle(1);
  // The statics are built on the first call; this test keeps later calls from adding the two
  // shapes again.
  if (scene.count == 0) {
    scene.add(&square);
    scene.add(&circle);
  }
  return &scene;
}

namespace units {
  double scale = 1;
  int precision = 3;
  char suffix[4] = "m";

  static double metres (Length u)
  {
    return u == MILLIMETRE ? 0.001 : u == CENTIMETRE ? 0.01 : 1;
  }

  double convert (double value, Length from, Length to)
  {
    // Goes through metres: 5 centimetres to millimetres is 5 * 0.01 / 0.001 = 50.
    return value * metres(from) / metres(to);
  }

  Ruler::Ruler (Length u) : unit(u) {}
  Ruler::~Ruler () {}

  double Ruler::measure (const Vec2& a, const Vec2& b) const
  {
    // The scaled distance is taken as metres: from (0, 0) to (3, 4) at scale 1 it is 5, which a
    // CENTIMETRE ruler reports as 500.
    return convert((b - a).length() * scale, METRE, unit);
  }
}
