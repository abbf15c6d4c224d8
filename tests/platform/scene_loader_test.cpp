// Building objects from scene documents: strict errors that say where, and templates.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "platform/resources.h"
#include "probe.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The folders are made first because ofstream does not create them. The stream is a temporary, so
// the file is flushed and closed when the statement ends and can be read at once.
void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// A world that sees the fixtures and an overlay of broken files.
class LoaderWorld : public ProbeWorld {
 public:
  // Two content folders: the broken files are found in one and ProbeCrate in the other, so a
  // single world can serve both kinds of case.
  explicit LoaderWorld(const std::string& broken)
      : ProbeWorld(Options{.gameTypes = false, .content = {broken, SHELLWALK_TEST_FIXTURES}}) {}
};

// Returns only the path and leaves ownership with the caller. The TempDir must outlive the world
// that reads from it, which is why the tests declare it before the world.
std::string MakeBrokenOverlay(const TempDir& dir) {
  WriteFile(dir.path() + "/templates/Truncated.json", R"({"format": 1, "objects": [ {"name": )");
  // Valid JSON with a single bad field on the child Lid. The error should name this file and the
  // path Crate/Lid, not the object that uses the template.
  WriteFile(dir.path() + "/templates/BadCrate.json",
            R"({"format": 1, "objects": [{"name": "Crate", "children": [{"name": "Lid",
                "components": [{"type": "BoxCollider2D", "sise": [1, 1]}]}]}]})");
  // Shares its name with the broken template, so the messages differ by folder: screens/ here,
  // templates/ there.
  WriteFile(dir.path() + "/screens/Truncated.json", "{\"format\": 1, \"objects\": [");
  // This parses as JSON, but a state's name must be a string, so the failure comes from reading
  // the controller and not from the parser.
  WriteFile(dir.path() + "/animations/NamedByNumber.json", R"({"states": [{"name": 3}]})");
  return dir.path();
}

// One row of the table. The objects text is either a bare array, which the test wraps in a
// document, or a whole document when the case is about the document's own keys.
struct ErrorCase {
  const char* name;
  const char* objects;
  const char* expected;  // file: object path: field: message (a prefix of it)
};

class LoaderErrors : public ::testing::TestWithParam<ErrorCase> {};

// Each case holds exactly one mistake and must give exactly one error, so a mistake that set off
// follow-up errors would fail here too.
TEST_P(LoaderErrors, NameTheFileTheObjectAndTheField) {
  TempDir dir;
  LoaderWorld w(MakeBrokenOverlay(dir));
  const ErrorCase& c = GetParam();
  nlohmann::json doc = nlohmann::json::parse(c.objects);
  // NewerFormat passes an object, so its own format 2 reaches the loader untouched. BuildErrors
  // does no wrapping itself, unlike Build.
  if (doc.is_array()) doc = {{"format", 1}, {"objects", doc}};
  auto errors = w.BuildErrors(doc);
  // Stops the test here, since the next check reads errors[0].
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_THAT(errors[0], HasSubstr(c.expected));
}

// Expected paths join parent and child names with a slash, as in Shelf/Box. An object whose name
// cannot be used appears as GameObject, and a template that fails to load appears under the
// template's name. The Probe cases cover a whole number (count), an object reference (target) and
// a component reference (peer). The last argument turns the name of each row into the test's name,
// so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderErrors,
    ::testing::Values(
        ErrorCase{"UnknownType", R"([{"name": "Box", "components": [{"type": "Crate"}]}])",
                  "test layout: Box: components: unknown component type \"Crate\""},
        ErrorCase{"UnknownField",
                  R"([{"name": "Box", "components": [{"type": "BoxCollider2D", "sise": [1, 1]}]}])",
                  "test layout: Box: BoxCollider2D.sise: unknown field \"sise\""},
        ErrorCase{"WrongValueType",
                  R"([{"name": "Shelf", "children": [{"name": "Box", "components": [
                      {"type": "BoxCollider2D", "size": "big"}]}]}])",
                  "test layout: Shelf/Box: BoxCollider2D.size: expected [x, y]"},
        ErrorCase{"FractionForAWholeNumber",
                  R"([{"name": "A", "components": [{"type": "Probe", "count": 2.5}]}])",
                  "test layout: A: Probe.count: expected a whole number"},
        ErrorCase{"NumberTooLargeForAWholeNumber",
                  R"([{"name": "A", "components": [{"type": "Probe", "count": 1e12}]}])",
                  "test layout: A: Probe.count: expected a whole number"},
        ErrorCase{"DanglingReference",
                  R"([{"name": "A", "children": [{"name": "B", "components": [
                      {"type": "Probe", "target": {"ref": "ghost"}}]}]}])",
                  "test layout: A/B: Probe.target: reference to unknown id \"ghost\""},
        ErrorCase{"ReferenceToAMissingComponent",
                  R"([{"id": "a", "name": "A", "components": [{"type": "Probe",
                      "peer": {"ref": "b"}}]}, {"id": "b", "name": "B"}])",
                  "test layout: A: Probe.peer: object \"b\" has no component"},
        ErrorCase{"ComponentOfAReferenceNotAName",
                  R"([{"id": "a", "name": "A", "components": [{"type": "Probe",
                      "peer": {"ref": "a", "component": 7}}]}])",
                  "test layout: A: Probe.peer: expected {\"ref\""},
        ErrorCase{"DuplicateId", R"([{"id": "a", "name": "A"}, {"id": "a", "name": "B"}])",
                  "test layout: B: id: duplicate id \"a\""},
        ErrorCase{"UnknownObjectKey", R"([{"name": "A", "colour": [1, 0, 0]}])",
                  "test layout: A: colour: unknown key \"colour\""},
        ErrorCase{"NameNotAString", R"([{"name": 5}])",
                  "test layout: GameObject: name: expected a string"},
        ErrorCase{"LayerOutOfRange", R"([{"name": "A", "layer": 40}])",
                  "test layout: A: layer: expected a layer from 0 to 31"},
        ErrorCase{"NewerFormat", R"({"format": 2, "objects": []})",
                  "test layout: format: format 2 is newer"},
        ErrorCase{"MissingTemplate", R"([{"template": "NoSuchCrate"}])",
                  "test layout: NoSuchCrate: template: templates/NoSuchCrate.json: no such"},
        ErrorCase{"MalformedTemplate", R"([{"template": "Truncated"}])",
                  "test layout: Truncated: template: templates/Truncated.json: malformed JSON"},
        ErrorCase{"ErrorInsideATemplate", R"([{"template": "BadCrate", "name": "Crate7"}])",
                  "templates/BadCrate.json: Crate/Lid: BoxCollider2D.sise: unknown field"},
        ErrorCase{"OverrideOfAMissingChild",
                  R"([{"template": "ProbeCrate", "set": {"Handle:Probe.count": 1}}])",
                  "test layout: Crate: set.Handle:Probe.count: no child \"Handle\""},
        ErrorCase{"FieldSetTwice",
                  R"([{"template": "ProbeCrate", "set": {"Probe.count": 1, "Probe[0].count": 2}}])",
                  "test layout: Crate: set.Probe[0].count: the field is set twice"},
        ErrorCase{"OverrideOfAnUnknownField",
                  R"([{"template": "ProbeCrate", "set": {"Lid:Probe.colour": 1}}])",
                  "test layout: Crate: set.Lid:Probe.colour: unknown field \"colour\""},
        ErrorCase{"BrokenAnimationController",
                  R"([{"name": "Lamp", "components": [{"type": "Animator",
                      "controller": "NamedByNumber"}]}])",
                  "test layout: Lamp: Animator.controller: animations/NamedByNumber.json: "
                  "malformed controller"}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed load must leave the running screen as it was: Keeper was built before the request and
// must still be found after it.
TEST(Loader, AMalformedScreenIsReportedAndTheCurrentOneStays) {
  TempDir dir;
  LoaderWorld w(MakeBrokenOverlay(dir));
  w.Build1(R"({"name": "Keeper"})");
  w.engine().LoadScreen("Truncated");
  // A full frame runs before the checks, so a switch put off until the frame would be noticed as
  // well.
  w.Step();
  // Exactly one line: the failure is logged, and not repeated.
  EXPECT_EQ(w.CountLog("cannot load screen \"Truncated\": screens/Truncated.json: malformed JSON"),
            1);
  EXPECT_NE(w.Find("Keeper"), nullptr);
}

// Two copies of one template and a plain object refer to each other, to show which ids belong to a
// copy and which to the level.
TEST(Loader, TemplatesTakeOverridesAndKeepTheirOwnIds) {
  ProbeWorld w(TestWorld::Options{.gameTypes = false, .content = {SHELLWALK_TEST_FIXTURES}});
  // In "set", "Probe.count" is a field of the copy's root, "Lid:Probe.count" one of its child Lid,
  // and "Lid:position" a key of the child object itself. The ids "other" and "second" are used
  // before the entries that declare them, so references have to be resolved after all objects
  // exist.
  auto roots = w.BuildAll(R"([
    {"template": "ProbeCrate", "name": "Crate1", "position": [3, 1], "set": {
       "Probe.count": 5, "Lid:Probe.count": 7, "Lid:position": [0, 2], "Lid:active": false,
       "Lid:BoxCollider2D.enabled": false, "Probe.peer": {"ref": "other", "component": "Probe"},
       "Probe.links": [{"ref": "other"}, {"ref": "other"}, {"ref": "second"}]}},
    {"template": "ProbeCrate", "name": "Crate2", "id": "second"},
    {"id": "other", "name": "Other", "components": [{"type": "Probe", "label": "other",
       "target": {"ref": "second"}}]}
  ])");
  ASSERT_EQ(roots.size(), 3u);
  GameObject* crate = roots[0];
  GameObject* lid = crate->transform.Find("Lid")->gameObject;
  EXPECT_EQ(crate->name, "Crate1");
  // The layout gives two numbers, and z stays 0.
  EXPECT_EQ(crate->transform.position(), (Vec3{3, 1, 0}));
  EXPECT_EQ(crate->GetComponent<Probe>()->count, 5);
  EXPECT_EQ(lid->GetComponent<Probe>()->count, 7);
  EXPECT_EQ(lid->transform.localPosition(), (Vec3{0, 2, 0}));
  EXPECT_FALSE(lid->activeSelf());
  EXPECT_FALSE(lid->GetComponent<BoxCollider2D>()->enabled());
  // References inside the template stay inside each copy; "set" references the level's ids.
  EXPECT_EQ(crate->GetComponent<Probe>()->target.get(), lid);
  // The reference names a component, so it gives the Probe on Other and not the object.
  EXPECT_EQ(crate->GetComponent<Probe>()->peer.get(), roots[2]->GetComponent<Probe>());
  // The second copy points to its own Lid. With ids shared between copies, both targets would be
  // the same object.
  EXPECT_EQ(roots[1]->GetComponent<Probe>()->target.get(),
            roots[1]->transform.Find("Lid")->gameObject);
  // An id given to a template entry stands for the root of that copy.
  EXPECT_EQ(roots[2]->GetComponent<Probe>()->target.get(), roots[1]);
  // A list replaced by "set" holds only the new references.
  EXPECT_THAT(crate->GetComponent<Probe>()->links, ElementsAre(roots[2], roots[2], roots[1]));
  // Crate2 has no "set", so it keeps the template's own list, a single link to its Lid.
  EXPECT_THAT(roots[1]->GetComponent<Probe>()->links,
              ElementsAre(roots[1]->transform.Find("Lid")->gameObject));
}

// Loading by an unknown name is an ordinary result: null, false or a zero size, with no exception.
TEST(Resources, MissingNamesGiveNothing) {
  TempDir dir;
  LoaderWorld w(MakeBrokenOverlay(dir));
  Resources& r = *w.engine().resources;
  EXPECT_EQ(r.LoadClip("no_such_sound"), nullptr);
  EXPECT_EQ(r.LoadClip("ProbeCrate"), nullptr);  // a template is not a sound
  EXPECT_EQ(r.LoadTemplate("click"), nullptr);   // nor a sound a template
  EXPECT_EQ(r.LoadLevel("World_9/9"), nullptr);
  // ProbeCrate does exist as a template, but a screen name may not climb out of its folder to
  // reach it.
  EXPECT_EQ(r.LoadScreen("../templates/ProbeCrate"), nullptr);
  EXPECT_EQ(r.LoadAnimator("NoSuchAnimation"), nullptr);
  EXPECT_FALSE(r.HasSprite("no_such_sprite"));
  // An absolute path outside the content folders gives no text, even where the file exists.
  EXPECT_FALSE(r.LoadText("/etc/passwd"));
  EXPECT_EQ(r.SpriteSize("no_such_sprite"), (Vec2{0, 0}));
  // These two names do exist, so the nulls for them above come from asking for the wrong kind.
  EXPECT_NE(r.LoadClip("click"), nullptr);
  EXPECT_NE(r.LoadTemplate("ProbeCrate"), nullptr);
}

}  // namespace
