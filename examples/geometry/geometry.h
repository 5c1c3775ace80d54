/* A small geometry library: vectors, a shape hierarchy, a scene and units. */
#ifndef GEOMETRY_H
#define GEOMETRY_H

/* Polygon::add ignores vertices past this limit, whereas Scene::add reports a full scene by
   returning false. */
#define POLYGON_MAX 8
#define SCENE_MAX 4

/* Live instance counts, so that scripts can check that every object is
   destroyed exactly once. */
struct Census {
  /* Includes vectors held inside other objects: a Circle adds one for its center, a Polygon nine,
     its center plus POLYGON_MAX slots, however many are in use. */
  static int vectors;
  static int shapes;
};

class Vec2 {
public:
  double x;
  double y;
  Vec2 ();
  Vec2 (double x, double y);
  Vec2 (const Vec2& v);
  ~Vec2 ();
  Vec2& operator= (const Vec2& v);
  Vec2 operator+ (const Vec2& v) const;
  Vec2 operator- (const Vec2& v) const;
  Vec2 operator* (double k) const;
  double operator* (const Vec2& v) const;
  bool operator== (const Vec2& v) const;
  bool operator< (const Vec2& v) const;
  bool operator<= (const Vec2& v) const;
  double& operator[] (int i);
  double length () const;
  Vec2& scale (double k);
  static Vec2 polar (double r, double degrees);
};

class Shape {
public:
  Vec2 center;
  char label[16];
  int id;
  static int created;
  Shape ();
  /* Virtual, so that deleting through a Shape* also destroys the derived part, such as a Polygon's
     vertices, and their census count drops with it. */
  virtual ~Shape ();
  virtual double area () const = 0;
  virtual double perimeter () const = 0;
  virtual const char* kind () const;
  void moveBy (const Vec2& d);
  Vec2 centroid () const;
  /* Returns a live reference: writing through it moves the shape, whereas centroid() hands out a
     copy. */
  Vec2& position ();
  const Vec2& anchor () const;
  Shape* self ();
};

class Circle : public Shape {
public:
  double radius;
  explicit Circle (double r);
  ~Circle ();
  double area () const;
  double perimeter () const;
  const char* kind () const;
};

class Polygon : public Shape {
public:
  Vec2 vertices[POLYGON_MAX];
  /* The first count vertices form the outline; the slots after them start as (0, 0) and are not
     read by area() or perimeter(). */
  int count;
  Polygon ();
  ~Polygon ();
  void add (const Vec2& v);
  int sides () const;
  double area () const;
  double perimeter () const;
  const char* kind () const;
};

class Rectangle : public Polygon {
public:
  Rectangle (double w, double h);
  ~Rectangle ();
  double width () const;
  double height () const;
  const char* kind () const;
};

class Square : public Rectangle {
public:
  explicit Square (double side);
  ~Square ();
  const char* kind () const;
  static Square* unit ();
};

/* A scene refers to shapes it does not own. */
class Scene {
public:
  Shape* items[SCENE_MAX];
  int count;
  static double weights[3];
  Scene ();
  ~Scene ();
  bool add (Shape* s);
  Shape* at (int i);
  double totalArea () const;
  static Scene* demo ();
};

namespace units {
  enum Length { MILLIMETRE, CENTIMETRE, METRE };
  /* Read on each Ruler::measure call, so a change also affects rulers that already exist;
     convert() does not use it. */
  extern double scale;
  extern int precision;
  extern char suffix[4];
  double convert (double value, Length from, Length to);

  class Ruler {
  public:
    Length unit;
    explicit Ruler (Length u);
    ~Ruler ();
    double measure (const Vec2& a, const Vec2& b) const;
  };
}

#endif
