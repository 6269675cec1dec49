// The physics, vehicle and navigation components that scene files may name, with their fields.
#include "platform/engine/registry.h"
#include "platform/physics/navigation.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"

namespace mr {

namespace {
// Shared by the four collider types, so that the members they inherit from Collider are described
// once. The template keyword before property is needed because the builder's type depends on T.
// The alias gives the types a common second name, Collider, beside the one each is registered
// under.
template <class T>
void describeCollider(TypeBuilder<T>& t) {
  t.template property<bool>("isTrigger", &Collider::isTrigger, &Collider::setTrigger)
      .template property<Vec3>("center", &Collider::center, &Collider::setCenter)
      .template property<float>("friction", &Collider::friction, &Collider::setFriction)
      .template property<float>("bounciness", &Collider::bounciness, &Collider::setBounciness)
      .alias("Collider");
}
}  // namespace

// Every value goes through a getter and setter instead of a bare member, so a write by name runs
// the same code as a call from C++. Mass and the kinematic flag, for instance, must also reach the
// Bullet body that was built from them. The published method name is WakeUp, while the C++ member
// is wakeUp.
void RigidBody::describe(TypeBuilder<RigidBody>& t) {
  t.property("mass", &RigidBody::mass, &RigidBody::setMass)
      .property("isKinematic", &RigidBody::isKinematic, &RigidBody::setKinematic)
      .property("useGravity", &RigidBody::useGravity, &RigidBody::setUseGravity)
      .property("drag", &RigidBody::drag, &RigidBody::setDrag)
      .property("angularDrag", &RigidBody::angularDrag, &RigidBody::setAngularDrag)
      .property("freezeRotation", &RigidBody::freezeRotation, &RigidBody::setFreezeRotation)
      .property("velocity", &RigidBody::velocity, &RigidBody::setVelocity)
      .property("angularVelocity", &RigidBody::angularVelocity, &RigidBody::setAngularVelocity)
      .method("WakeUp", &RigidBody::wakeUp);
}

// Adds the full edge lengths to the shared collider values; makeShape halves them for Bullet and
// applies the object's scale.
void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
  describeCollider(t);
  t.property("size", &BoxCollider::size, &BoxCollider::setSize);
}

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
  describeCollider(t);
  t.property("radius", &SphereCollider::radius, &SphereCollider::setRadius);
}

// direction picks the long axis, with 0, 1 and 2 for x, y and z, and makeShape clamps other
// numbers into that range. height spans the whole capsule including both round ends.
void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
  describeCollider(t);
  t.property("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius)
      .property("height", &CapsuleCollider::height, &CapsuleCollider::setHeight)
      .property("direction", &CapsuleCollider::direction, &CapsuleCollider::setDirection);
}

// Not a collider but the raw data for one: triangles holds indices into vertices, three to a
// triangle. makeShape skips a triple that names a vertex outside the list, and treats fewer than
// three indices or no vertices as having no mesh.
void MeshShape::describe(TypeBuilder<MeshShape>& t) {
  t.field("vertices", &MeshShape::vertices).field("triangles", &MeshShape::triangles);
}

// convex asks for a hull around the vertices in place of the exact triangles. A mesh that is part
// of a body gets a hull whatever this says, so the flag matters for stand-alone colliders.
void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
  describeCollider(t);
  t.property("convex", &MeshCollider::convex, &MeshCollider::setConvex);
}

// Most values are bound as bare members, so a write by name changes them and nothing else.
// halfTrack, frontAxle, rearAxle and axleHeight are properties with setters: keep them so when
// moving entries about, or a write would bypass the setter.
void CarController::describe(TypeBuilder<CarController>& t) {
  t.field("throttle", &CarController::throttle)
      .field("brake", &CarController::brake)
      .field("steer", &CarController::steer)
      .field("handbrake", &CarController::handbrake)
      .field("maxSpeed", &CarController::maxSpeed)
      .field("maxReverseSpeed", &CarController::maxReverseSpeed)
      .field("steeringWheel", &CarController::steeringWheel)
      .field("isPlayer", &CarController::isPlayer)
      .field("boat", &CarController::boat)
      .field("turnRate", &CarController::turnRate)
      .field("gasPedal", &CarController::gasPedal)
      .field("brakePedal", &CarController::brakePedal)
      .field("handbrakePedal", &CarController::handbrakePedal)
      .field("steerLeftButton", &CarController::steerLeftButton)
      .field("steerRightButton", &CarController::steerRightButton)
      .field("steeringWheelControl", &CarController::steeringWheelControl)
      .field("wheelControls", &CarController::wheelControls)
      .field("buttonControls", &CarController::buttonControls)
      .field("motorForce", &CarController::motorForce)
      .field("coastDeceleration", &CarController::coastDeceleration)
      .field("brakeForce", &CarController::brakeForce)
      .field("handbrakeForce", &CarController::handbrakeForce)
      .field("maxSteerAngle", &CarController::maxSteerAngle)
      .field("steerSpeed", &CarController::steerSpeed)
      .field("yawGrip", &CarController::yawGrip)
      .field("wheelRadius", &CarController::wheelRadius)
      .property("halfTrack", &CarController::halfTrack, &CarController::setHalfTrack)
      .property("frontAxle", &CarController::frontAxle, &CarController::setFrontAxle)
      .property("rearAxle", &CarController::rearAxle, &CarController::setRearAxle)
      .property("axleHeight", &CarController::axleHeight, &CarController::setAxleHeight)
      .field("suspensionRest", &CarController::suspensionRest)
      .field("suspensionStiffness", &CarController::suspensionStiffness)
      .field("suspensionDamping", &CarController::suspensionDamping)
      .field("suspensionCompression", &CarController::suspensionCompression)
      .field("frictionSlip", &CarController::frictionSlip)
      .field("rollInfluence", &CarController::rollInfluence);
}

// Has no values to publish, but is registered all the same so that a scene can name it; the unused
// parameter is left unnamed.
void StartOnGround::describe(TypeBuilder<StartOnGround>&) {}

void Water::describe(TypeBuilder<Water>& t) {
  t.field("size", &Water::size);
}

void Buoyancy::describe(TypeBuilder<Buoyancy>& t) {
  t.field("draft", &Buoyancy::draft)
      .field("heaveDamping", &Buoyancy::heaveDamping)
      .field("waterDrag", &Buoyancy::waterDrag)
      .field("angularDrag", &Buoyancy::angularDrag);
}

void WorldEdge::describe(TypeBuilder<WorldEdge>& t) {
  t.field("size", &WorldEdge::size)
      .field("wallHeight", &WorldEdge::wallHeight)
      .field("wallThickness", &WorldEdge::wallThickness)
      .field("fallDepth", &WorldEdge::fallDepth);
}

void AiDriver::describe(TypeBuilder<AiDriver>& t) {
  t.field("waypoints", &AiDriver::waypoints)
      .field("loop", &AiDriver::loop)
      .field("reachRadius", &AiDriver::reachRadius)
      .field("targetSpeed", &AiDriver::targetSpeed)
      .field("sharpTurn", &AiDriver::sharpTurn)
      .field("index", &AiDriver::index)
      .field("fleeRadius", &AiDriver::fleeRadius)
      .field("fleeSpeed", &AiDriver::fleeSpeed);
}

void PedalButton::describe(TypeBuilder<PedalButton>& t) {
  t.field("pressed", &PedalButton::pressed)
      .field("input", &PedalButton::input)
      .field("sensitivity", &PedalButton::sensitivity)
      .method("PointerDown", &PedalButton::PointerDown)
      .method("PointerUp", &PedalButton::PointerUp);
}

void SteeringWheel::describe(TypeBuilder<SteeringWheel>& t) {
  t.field("input", &SteeringWheel::input)
      .field("pressed", &SteeringWheel::pressed)
      .field("returnSpeed", &SteeringWheel::returnSpeed)
      .method("Steer", &SteeringWheel::Steer)
      .method("Release", &SteeringWheel::Release);
}

void ChaseCamera::describe(TypeBuilder<ChaseCamera>& t) {
  t.field("target", &ChaseCamera::target)
      .field("height", &ChaseCamera::height)
      .field("distance", &ChaseCamera::distance)
      .field("damping", &ChaseCamera::damping)
      .field("lookHeight", &ChaseCamera::lookHeight);
}

// Publishes target, height, distance and damping under the same names as ChaseCamera, plus camera;
// lookHeight is not among them, so it has to be set by name on the ChaseCamera itself.
void ChaseCameraConfig::describe(TypeBuilder<ChaseCameraConfig>& t) {
  t.field("camera", &ChaseCameraConfig::camera)
      .field("target", &ChaseCameraConfig::target)
      .field("height", &ChaseCameraConfig::height)
      .field("distance", &ChaseCameraConfig::distance)
      .field("damping", &ChaseCameraConfig::damping);
}

// Bare members throughout, with no setter to run: driving inputs such as steer and boost are
// published in the same way as tuning values such as grip and stepHeight.
void Motorbike::describe(TypeBuilder<Motorbike>& t) {
  t.field("forwardThrottle", &Motorbike::forwardThrottle)
      .field("reverseThrottle", &Motorbike::reverseThrottle)
      .field("steer", &Motorbike::steer)
      .field("boost", &Motorbike::boost)
      .field("enginePower", &Motorbike::enginePower)
      .field("speedLimit", &Motorbike::speedLimit)
      .field("reverseLimit", &Motorbike::reverseLimit)
      .field("boostFactor", &Motorbike::boostFactor)
      .field("turnRate", &Motorbike::turnRate)
      .field("turnFullSpeed", &Motorbike::turnFullSpeed)
      .field("grip", &Motorbike::grip)
      .field("coastDrag", &Motorbike::coastDrag)
      .field("stepHeight", &Motorbike::stepHeight);
}

// destination is the one value here with a setter, so assigning it runs setDestination, while
// speed and the others are plain writes. ResetPath is the published name of resetPath.
void NavAgent::describe(TypeBuilder<NavAgent>& t) {
  t.field("speed", &NavAgent::speed)
      .field("angularSpeed", &NavAgent::angularSpeed)
      .field("stoppingDistance", &NavAgent::stoppingDistance)
      .field("baseOffset", &NavAgent::baseOffset)
      .field("followGround", &NavAgent::followGround)
      .field("isStopped", &NavAgent::isStopped)
      .property("destination", &NavAgent::destination, &NavAgent::setDestination)
      .method("ResetPath", &NavAgent::resetPath);
}

// The strings are the names scene files use, so renaming a C++ class must leave its string alone
// or saved scenes stop finding the type. A new type whose components should hear no contacts also
// belongs in the list in Physics::Impl's constructor; AiDriver and NavAgent are registered here
// but absent from that list.
void registerPhysicsTypes(TypeRegistry& registry) {
  registry.add<RigidBody>("RigidBody");
  registry.add<BoxCollider>("BoxCollider");
  registry.add<SphereCollider>("SphereCollider");
  registry.add<CapsuleCollider>("CapsuleCollider");
  registry.add<MeshShape>("MeshShape");
  registry.add<MeshCollider>("MeshCollider");
  registry.add<CarController>("CarController");
  registry.add<AiDriver>("AiDriver");
  registry.add<StartOnGround>("StartOnGround");
  registry.add<WorldEdge>("WorldEdge");
  registry.add<Water>("Water");
  registry.add<Buoyancy>("Buoyancy");
  registry.add<PedalButton>("PedalButton");
  registry.add<SteeringWheel>("SteeringWheel");
  registry.add<ChaseCamera>("ChaseCamera");
  registry.add<ChaseCameraConfig>("ChaseCameraConfig");
  registry.add<Motorbike>("Motorbike");
  registry.add<NavAgent>("NavAgent");
}

}  // namespace mr
