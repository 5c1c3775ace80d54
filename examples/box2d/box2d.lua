-- Box2D's hello world from Lua, through the binding of the installed headers:
-- a box falls on the ground, 60 steps of 1/60 s with 6 and 2 iterations.
-- The fixture definition's shape (a const b2Shape* member) cannot be assigned
-- from Lua yet, so the box takes its fixture from the shape and a density.
local world = b2World:new(b2Vec2:new(0, -10))

local groundDef = b2BodyDef:new()
groundDef.position:Set(0, -10)
local ground = world:CreateBody(groundDef)
local groundBox = b2PolygonShape:new()
groundBox:SetAsBox(50, 10)
ground:CreateFixture(groundBox, 0)

local bodyDef = b2BodyDef:new()
bodyDef.type = b2_dynamicBody
bodyDef.position:Set(0, 4)
local body = world:CreateBody(bodyDef)
local box = b2PolygonShape:new()
box:SetAsBox(1, 1)
body:CreateFixture(box, 1)

local y = {}
for i = 1, 60 do
  world:Step(1 / 60, 6, 2)
  y[i] = body:GetPosition().y
  assert(math.abs(body:GetAngle()) < 1e-3, "the box does not turn")
end
-- the box falls, then rests on the ground's top face (y = 0) with its half height 1
assert(y[1] < 4 and y[30] < y[1], "the box falls")
assert(math.abs(y[60] - 1) < 0.02, "the box rests on the ground: " .. y[60])
assert(math.abs(body:GetPosition().x) < 1e-3, "the box falls straight")
print(string.format("box at %4.2f %4.2f, angle %4.2f", body:GetPosition().x, y[60], body:GetAngle()))
world:delete()
