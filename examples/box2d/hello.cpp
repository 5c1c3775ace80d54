// Box2D's hello world in C++: what examples/box2d/box2d.lua must print.
#include <cstdio>

#include <box2d/box2d.h>

int main ()
{
  b2Vec2 gravity(0.0f, -10.0f);
  b2World world(gravity);

  b2BodyDef groundBodyDef;
  groundBodyDef.position.Set(0.0f, -10.0f);
  b2Body* groundBody = world.CreateBody(&groundBodyDef);
  b2PolygonShape groundBox;
  // SetAsBox takes half-extents, so the ground is 100 by 20; centred at y = -10, its top face lies
  // at y = 0.
  groundBox.SetAsBox(50.0f, 10.0f);
  groundBody->CreateFixture(&groundBox, 0.0f);

  b2BodyDef bodyDef;
  bodyDef.type = b2_dynamicBody;
  // The box's half-height is 1, so from y = 4 it has 3 units to fall before it touches the ground.
  bodyDef.position.Set(0.0f, 4.0f);
  b2Body* body = world.CreateBody(&bodyDef);
  b2PolygonShape dynamicBox;
  dynamicBox.SetAsBox(1.0f, 1.0f);
  b2FixtureDef fixtureDef;
  fixtureDef.shape = &dynamicBox;
  fixtureDef.density = 1.0f;
  fixtureDef.friction = 0.3f;
  body->CreateFixture(&fixtureDef);

  float timeStep = 1.0f / 60.0f;
  int32 velocityIterations = 6;
  int32 positionIterations = 2;
  for (int32 i = 0; i < 60; ++i) {
    world.Step(timeStep, velocityIterations, positionIterations);
    b2Vec2 position = body->GetPosition();
    float angle = body->GetAngle();
    // Nine significant digits are enough to tell any two floats apart, so comparing the text
    // compares the exact values.
    std::printf("%.9g %.9g %.9g\n", position.x, position.y, angle);
  }
  return 0;
}
