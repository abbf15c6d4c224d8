// Registration of the engine's own component types.
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"

// Pairs the BodyType values with their names as text. A specialisation must be declared before the
// first use that would instantiate the general template, so these tables stand above
// RegisterPlatform.
template <>
struct EnumNames<BodyType> {
  static const std::vector<std::pair<std::string, BodyType>>& Get() {
    // Built on the first call and then shared, so the returned reference stays good for later
    // calls and no table is copied.
    static const std::vector<std::pair<std::string, BodyType>> v = {
        {"Dynamic", BodyType::Dynamic}, {"Kinematic", BodyType::Kinematic}, {"Static", BodyType::Static}};
    return v;
  }
};
// A value added to SleepMode needs its pair here too; the compiler does not check that the table
// is complete.
template <>
struct EnumNames<SleepMode> {
  static const std::vector<std::pair<std::string, SleepMode>>& Get() {
    static const std::vector<std::pair<std::string, SleepMode>> v = {
        {"NeverSleep", SleepMode::NeverSleep}, {"StartAwake", SleepMode::StartAwake},
        {"StartAsleep", SleepMode::StartAsleep}};
    return v;
  }
};
// Each pair carries its own value, so the order of the pairs need not follow the order in the
// enum.
template <>
struct EnumNames<CapsuleDirection> {
  static const std::vector<std::pair<std::string, CapsuleDirection>>& Get() {
    static const std::vector<std::pair<std::string, CapsuleDirection>> v = {
        {"Vertical", CapsuleDirection::Vertical}, {"Horizontal", CapsuleDirection::Horizontal}};
    return v;
  }
};
// Tiled is the value that lets SpriteRenderer::SpriteWorldSize use the renderer's own size instead
// of the sprite's.
template <>
struct EnumNames<SpriteDrawMode> {
  static const std::vector<std::pair<std::string, SpriteDrawMode>>& Get() {
    static const std::vector<std::pair<std::string, SpriteDrawMode>> v = {
        {"Simple", SpriteDrawMode::Simple}, {"Tiled", SpriteDrawMode::Tiled}};
    return v;
  }
};
// The names are plain strings: renaming an enumerator in C++ leaves the text as it was until the
// string is edited too.
template <>
struct EnumNames<ImageType> {
  static const std::vector<std::pair<std::string, ImageType>>& Get() {
    static const std::vector<std::pair<std::string, ImageType>> v = {{"Simple", ImageType::Simple},
                                                                      {"Filled", ImageType::Filled}};
    return v;
  }
};

namespace {

// Registers what the five collider types share. Each type gets its own copy in its own TypeInfo,
// so a field added here reaches all five. The builder comes in by non-const reference, which a
// temporary cannot bind to; that is why callers keep the result of Add in a variable.
template <class T>
void ColliderFields(TypeBuilder<T>& b) {
  // The strings are the names that FindField compares exactly, so changing one changes what the
  // data has to say, while renaming the C++ member alone does not.
  b.Field("offset", &T::offset)
      .Field("isTrigger", &T::isTrigger)
      .Field("friction", &T::friction)
      .Field("bounciness", &T::bounciness)
      .Field("density", &T::density);
}

// Shared by the sprite, line, particle and text mesh renderers. SpriteMask is left out because it
// derives from Component directly and has no sorting members.
template <class T>
void RendererFields(TypeBuilder<T>& b) {
  // The layer is kept as text and turned into an index only when sortingLayerIndex is called, so
  // registering needs no list of layers.
  b.Field("sortingLayerName", &T::sortingLayerName).Field("sortingOrder", &T::sortingOrder);
}

// Shared by Button, Toggle and Slider, which each add their own fields afterwards.
template <class T>
void SelectableFields(TypeBuilder<T>& b) {
  b.Field("interactable", &T::interactable).Field("targetGraphic", &T::targetGraphic);
}

}  // namespace

// Fills the registry with the engine's types, all in the Order::Engine bucket (-1000), ahead of
// the Manager, Controller, Default and Late buckets. Leaving out the order argument would put a
// type at Default, which is 0. Registry::MarkEngineTypes flags whatever is registered when it
// runs, so it belongs after this call and before other types are added.
void RegisterPlatform(Registry& r) {
  // Add has already stored the type when it returns; the builder only edits that stored entry, so
  // nothing has to be committed at the end of a chain.
  auto rb = r.Add<Rigidbody2D>("Rigidbody2D", Order::Engine);
  rb.Field("bodyType", &Rigidbody2D::bodyType)
      .Field("mass", &Rigidbody2D::mass)
      .Field("gravityScale", &Rigidbody2D::gravityScale)
      .Field("drag", &Rigidbody2D::drag)
      .Field("angularDrag", &Rigidbody2D::angularDrag)
      .Field("simulated", &Rigidbody2D::simulated)
      .Field("constraints", &Rigidbody2D::constraints)
      .Field("sleepMode", &Rigidbody2D::sleepMode)
      .Field("continuous", &Rigidbody2D::continuous)
      .Doc("A body moved by the physics. constraints: 1 freeze x, 2 freeze y, 4 freeze rotation.");

  auto box = r.Add<BoxCollider2D>("BoxCollider2D", Order::Engine);
  ColliderFields(box);
  box.Field("size", &BoxCollider2D::size).Field("edgeRadius", &BoxCollider2D::edgeRadius);
  auto circle = r.Add<CircleCollider2D>("CircleCollider2D", Order::Engine);
  ColliderFields(circle);
  circle.Field("radius", &CircleCollider2D::radius);
  auto capsule = r.Add<CapsuleCollider2D>("CapsuleCollider2D", Order::Engine);
  ColliderFields(capsule);
  capsule.Field("size", &CapsuleCollider2D::size).Field("direction", &CapsuleCollider2D::direction);
  // The polygon and edge colliders both have a field called points; the names do not clash because
  // each TypeInfo holds its own list.
  auto poly = r.Add<PolygonCollider2D>("PolygonCollider2D", Order::Engine);
  ColliderFields(poly);
  poly.Field("points", &PolygonCollider2D::points);
  auto edge = r.Add<EdgeCollider2D>("EdgeCollider2D", Order::Engine);
  ColliderFields(edge);
  edge.Field("points", &EdgeCollider2D::points);

  // The size field has an effect on SpriteWorldSize only with drawMode Tiled and both sides above
  // zero.
  auto sr = r.Add<SpriteRenderer>("SpriteRenderer", Order::Engine);
  RendererFields(sr);
  sr.Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY)
      .Field("drawMode", &SpriteRenderer::drawMode)
      .Field("size", &SpriteRenderer::size);
  // positions is bound as a whole vector, so its length comes with it and SetPositionCount is not
  // part of the registration.
  auto lr = r.Add<LineRenderer>("LineRenderer", Order::Engine);
  RendererFields(lr);
  lr.Field("positions", &LineRenderer::positions)
      .Field("startWidth", &LineRenderer::startWidth)
      .Field("endWidth", &LineRenderer::endWidth)
      .Field("startColor", &LineRenderer::startColor)
      .Field("endColor", &LineRenderer::endColor)
      .Field("useWorldSpace", &LineRenderer::useWorldSpace);
  // The start values are copied into a particle when it is emitted, so changing them later affects
  // new particles only. Play and Stop can be called by name; Clear and Simulate are not
  // registered, so FindMethod returns null for them.
  auto ps = r.Add<ParticleSystem>("ParticleSystem", Order::Engine);
  RendererFields(ps);
  ps.Field("rateOverTime", &ParticleSystem::rateOverTime)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("duration", &ParticleSystem::duration)
      .Field("looping", &ParticleSystem::looping)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("gravityModifier", &ParticleSystem::gravityModifier)
      .Field("shapeRadius", &ParticleSystem::shapeRadius)
      .Field("sprite", &ParticleSystem::sprite)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Method("Play", &ParticleSystem::Play)
      .Method("Stop", &ParticleSystem::Stop);
  auto tm = r.Add<TextMesh>("TextMesh", Order::Engine);
  RendererFields(tm);
  tm.Field("text", &TextMesh::text)
      .Field("characterSize", &TextMesh::characterSize)
      .Field("fontSize", &TextMesh::fontSize)
      .Field("color", &TextMesh::color)
      .Field("anchor", &TextMesh::anchor);
  // With no shared helper to call, the chain can run on the temporary builder, which lives until
  // the end of the statement.
  r.Add<SpriteMask>("SpriteMask", Order::Engine).Field("sprite", &SpriteMask::sprite);
  r.Add<Camera>("Camera", Order::Engine)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("depth", &Camera::depth);

  // The operation called Play is bound to PlayByName, so messages use a different name from C++
  // code. Its argument kind, like that of SetTrigger, is worked out from the parameter type by
  // TypeBuilder::Method.
  r.Add<Animator>("Animator", Order::Engine)
      .Field("controller", &Animator::controller)
      .Field("speed", &Animator::speed)
      .Field("unscaledTime", &Animator::unscaledTime)
      .Method("SetTrigger", &Animator::SetTrigger)
      .Method("Play", &Animator::PlayByName);
  r.Add<AudioSource>("AudioSource", Order::Engine)
      .Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("mute", &AudioSource::mute)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop);

  r.Add<Canvas>("Canvas", Order::Engine)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("sortingOrder", &Canvas::sortingOrder);
  r.Add<RectTransform>("RectTransform", Order::Engine)
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
  // The key imageType stands for the member Image::type; data must use the registered name.
  r.Add<Image>("Image", Order::Engine)
      .Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("imageType", &Image::type)
      .Field("fillAmount", &Image::fillAmount)
      .Field("fillHorizontal", &Image::fillHorizontal)
      .Field("preserveAspect", &Image::preserveAspect)
      .Field("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold);
  r.Add<Text>("Text", Order::Engine)
      .Field("text", &Text::text)
      .Field("color", &Text::color)
      .Field("raycastTarget", &Text::raycastTarget)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("bold", &Text::bold);
  // Click is registered as an operation without an argument, so a message or a timed call can
  // trigger it by name.
  auto button = r.Add<Button>("Button", Order::Engine);
  SelectableFields(button);
  button.Field("onClick", &Button::onClick).Method("Click", &Button::Click);
  // Toggle and Slider register fields only, so they offer no operation to call by name.
  auto toggle = r.Add<Toggle>("Toggle", Order::Engine);
  SelectableFields(toggle);
  toggle.Field("isOn", &Toggle::isOn)
      .Field("graphic", &Toggle::graphic)
      .Field("onValueChanged", &Toggle::onValueChanged);
  auto slider = r.Add<Slider>("Slider", Order::Engine);
  SelectableFields(slider);
  slider.Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("value", &Slider::value)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Field("onValueChanged", &Slider::onValueChanged);
}
