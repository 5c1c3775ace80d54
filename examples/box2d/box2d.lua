-- Box2D's hello world from Lua, through the binding of the installed headers:
-- a box falls on the ground, 60 steps of 1/60 s with 6 and 2 iterations.
local world = b2World(b2Vec2(0, -10))

local groundDef = b2BodyDef()
groundDef.position:Set(0, -10)
local ground = world:CreateBody(groundDef)
local groundBox = b2PolygonShape()
groundBox:SetAsBox(50, 10)
ground:CreateFixture(groundBox, 0)

local bodyDef = b2BodyDef()
bodyDef.type = b2_dynamicBody
bodyDef.position:Set(0, 4)
local body = world:CreateBody(bodyDef)
local box = b2PolygonShape()
box:SetAsBox(1, 1)
local fixtureDef = b2FixtureDef()
fixtureDef.shape = box
fixtureDef.density = 1
fixtureDef.friction = 0.3
body:CreateFixture(fixtureDef)

local lines = {}
for i = 1, 60 do
  world:Step(1 / 60, 6, 2)
  local position = body:GetPosition()
  lines[i] = string.format("%.9g %.9g %.9g", position.x, position.y, body:GetAngle())
end

-- the same program in C++ (its path in BOX2D_HELLO, when the test gives it)
-- prints the same positions and angles, digit for digit
local hello = os.getenv("BOX2D_HELLO")
if hello then
  local cxx = io.popen(hello)
  local i = 0
  for line in cxx:lines() do
    i = i + 1
    assert(line == lines[i], "step " .. i .. ": C++ " .. line .. ", Lua " .. tostring(lines[i]))
  end
  cxx:close()
  assert(i == 60, "C++ printed " .. i .. " lines")
end
print(lines[60])
