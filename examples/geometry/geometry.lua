-- Exercises the geometry binding: run by examples/CMakeLists.txt against the
-- compiled library, under sanitizers in CI and once under valgrind.

local function fails (pattern, f, ...)
  local ok, msg = pcall(f, ...)
  assert(not ok, "expected an error matching " .. pattern)
  assert(string.find(msg, pattern, 1, true), "unexpected error: " .. tostring(msg))
end

local function near (a, b)
  return math.abs(a - b) < 1e-9
end

-- Objects made by constructors belong to C++ until Lua takes them.
local function vec (x, y)
  local v = Vec2:new(x, y)
  assert(ombix.takeownership(v))
  return v
end

-- The demo scene's shapes are static objects of the library; everything the
-- script makes is counted from here.
local scene = shapes.Scene:demo()
collectgarbage("collect")
local vectors, shapes_alive = Census.vectors, Census.shapes

-- Vectors: constructors, fields, methods, operators and indexing.
do
  local a = Vec2:new(3, 4)
  local b = Vec2:new(1, 2)
  assert(a.x == 3 and a.y == 4 and a:length() == 5)
  local s = a + b
  assert(s.x == 4 and s.y == 6)
  local d = a - b
  assert(d.x == 2 and d.y == 2)
  assert(a * b == 11, "dot product: the second overload of operator*")
  local k = a * 2
  assert(k.x == 6 and k.y == 8, "scaling: the first overload of operator*")
  assert(b < a and b <= a and not (a < b))
  assert(a == vec(3, 4):scale(1), "equal components compare equal")
  assert(a[1] == 3 and a[2] == 4, "obj[i] reaches operator[] with i-1")
  a[1] = 30
  assert(a.x == 30, "obj[i] = v writes through the reference operator[] returns")
  a.y = -1
  assert(a.y == -1)
  fails("value is 'string'; 'number' expected", function () a.x = "east" end)

  -- scale returns a reference to the object itself: the same box comes back
  local r = a:scale(2)
  assert(rawequal(r, a) and a.x == 60)

  local p = Vec2:polar(2, 90)
  assert(near(p.x, 0) and near(p.y, 2))
  assert(ombix.type(p) == "Vec2" and ombix.type(Vec2) == "class Vec2")

  -- peer fields belong to one object
  a.tag = "first"
  assert(a.tag == "first" and b.tag == nil)

  a:delete()
  b:delete()
  fails("invalid 'self' in function 'length'", function () return a:length() end)
end

-- The shape hierarchy: virtual methods through three levels of inheritance.
do
  local sq = shapes.Square:new(3)
  assert(sq:area() == 9 and sq:perimeter() == 12, "Polygon's methods on a Square")
  assert(sq:kind() == "square", "the virtual call reaches the most derived class")
  assert(sq:width() == 3 and sq:height() == 3 and sq:sides() == 4)
  assert(sq.count == 4 and sq.id > 0)
  assert(ombix.type(sq) == "Square")

  -- members: an object field, a char array, member arrays of objects
  sq:moveBy(vec(1, 1))
  assert(sq.center.x == 1 and sq.center.y == 1)
  assert(rawequal(sq:position(), sq.center), "one box per address")
  local c = sq:centroid()
  assert(not rawequal(c, sq.center) and c.x == 1, "a value result is a copy")
  c.x = 100
  assert(sq.center.x == 1)
  sq:position().x = 5
  assert(sq.center.x == 5, "a reference result reaches the member itself")

  assert(sq.label == "shape")
  sq.label = "a label longer than the sixteen bytes"
  assert(sq.label == "a label longer ", "the text is cut and stays terminated")
  sq.label = nil
  assert(sq.label == "", "nil stores the empty text")

  local v = sq.vertices
  assert(rawequal(v, sq.vertices), "the array proxy is made once per object")
  assert(v[3].x == 3 and v[3].y == 3)
  v[1] = vec(-1, -1)
  assert(sq.vertices[1].x == -1, "storing copies the object into the element")
  fails("array indexing out of range.", function () return v[0] end)
  fails("array indexing out of range.", function () return v[POLYGON_MAX + 1] end)
  fails("value is 'nil'; 'Vec2' expected", function () v[2] = nil end)
  fails("value is 'number'; 'Vec2' expected", function () v[2] = 7 end)

  sq.center = vec(2, 2)
  assert(sq.center.x == 2, "assigning an object member copies the value")
  fails("value is 'nil'; 'Vec2' expected", function () sq.center = nil end)

  -- const results: an existing box keeps its label, a new one is const, and
  -- a const object reaches const methods only
  local center = sq.center
  assert(rawequal(sq:anchor(), center) and ombix.type(center) == "Vec2")
  local circle = shapes.Circle:new(1)
  local anchor = circle:anchor()
  assert(ombix.type(anchor) == "const Vec2" and anchor:length() == 0)
  fails("argument #1 is 'const Vec2'; 'Vec2' expected", function () anchor:scale(2) end)
  assert(near(circle:area(), math.pi) and circle:kind() == "circle")
  assert(circle.radius == 1 and circle.sides == nil, "Polygon's method is not a Circle's")

  -- static members and arrays through the class table
  assert(shapes.Shape.created >= 2)
  local w = shapes.Scene.weights
  assert(w[1] == 1 and w[3] == 0.25)
  w[2] = 0.75
  assert(shapes.Scene.weights[2] == 0.75)

  sq:delete()
  circle:delete()
end

-- Ownership: objects made by constructors are not Lua's until it takes them.
do
  local sq = shapes.Square:new(1)
  assert(ombix.takeownership(sq) == true, "Square has a collector")
  local live = Census.shapes
  sq = nil
  collectgarbage("collect")
  assert(Census.shapes == live - 1, "the collector runs when the box goes")

  local s = vec(1, 1) + vec(2, 2)
  assert(ombix.releaseownership(s) == true)
  assert(ombix.releaseownership(s) == false, "only the first release counts")
  s:delete()

  -- a value result is owned: deleting it first must not free it again
  local owned = vec(5, 5) * 1
  owned:delete()
  owned = nil
  collectgarbage("collect")
  fails("invalid 'self' in function 'scale'", function () local x = vec(0, 0) * 1; x:delete(); x:scale(2) end)

  local u = shapes.Square:unit()
  assert(u:width() == 1)
  u:delete()
end

-- Boxes of shapes that C++ made: labels, cast and identity.
do
  local first = scene:at(0)
  assert(ombix.type(first) == "Shape", "a pointer result is labelled by its type")
  assert(first.width == nil, "a Shape has no width")
  local sq = ombix.cast(first, "Square")
  assert(rawequal(sq, first), "cast relabels the same box")
  assert(ombix.type(sq) == "Square" and sq:width() == 2)
  assert(rawequal(scene:at(0), sq), "the box keeps the derived label")
  assert(ombix.cast(sq, "Shape") == sq and ombix.type(sq) == "Square")
  assert(ombix.cast(sq) == nil)
  assert(rawequal(sq:self(), sq))
  assert(near(scene:totalArea(), 4 + math.pi))
  assert(scene.items[2]:kind() == "circle")
  assert(scene:at(7) == nil)
  assert(scene:add(sq) and scene.count == 3)
end

-- The namespace: variables, enumerators and a class declared in it.
do
  assert(units.METRE == 2 and units.MILLIMETRE == 0)
  assert(units.convert(1, units.METRE, units.CENTIMETRE) == 100)
  assert(units.scale == 1 and units.precision == 3 and units.suffix == "m")
  units.scale = 2
  assert(units.scale == 2)
  units.suffix = "cm"
  assert(units.suffix == "cm")
  local ruler = units.Ruler:new(units.CENTIMETRE)
  assert(ruler.unit == units.CENTIMETRE)
  assert(ruler:measure(vec(0, 0), vec(3, 4)) == 1000)
  ruler.unit = units.METRE
  assert(ruler:measure(vec(0, 0), vec(3, 4)) == 10)
  assert(ombix.type(ruler) == "units::Ruler")
  assert(ombix.takeownership(ruler) == true)
  units.scale = 1
end

-- Every object the script made is gone, each destroyed once.
collectgarbage("collect")
collectgarbage("collect")
assert(Census.shapes == shapes_alive, "shapes alive: " .. Census.shapes)
assert(Census.vectors == vectors, "vectors alive: " .. Census.vectors .. ", expected " .. vectors)
