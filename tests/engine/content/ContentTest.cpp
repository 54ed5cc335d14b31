/*
 * Checks how JSON content becomes live objects: which fault a bad file raises, how template copies
 * get their fields and references, when Awake runs, and how nested templates, assets and edits
 * combine. The Content fixture registers the asset and component types and stores two asset files
 * that the JSON of the tests refers to. Bad templates come from a table that feeds one
 * parameterised test, which loads a file and inspects the ContentError. The other tests add their
 * own JSON and load it through Assets(). Thing::awakeLog is static, so a test that sets it must
 * clear it before its log goes out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/ContentError.h"
#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::Ref;
using engine::SceneObject;

// A settings asset and a component with one field of each kind the loader must handle.
class Tuning : public engine::Asset {
 public:
  // The default differs from the 4 in assets/tuning.json, so a test that reads 4 knows the value
  // came from the file.
  float speed = 1;
  static void Describe(engine::TypeBuilder<Tuning>& t) { t.Field("speed", &Tuning::speed); }
};

// A valid asset without fields. Its file loads without a fault of its own, so naming it in a
// Tuning field fails on the type alone.
class OtherAsset : public engine::Asset {
 public:
  static void Describe(engine::TypeBuilder<OtherAsset>&) {}
};

class Thing : public engine::Component {
 public:
  float speed = 0;
  int count = 0;
  std::string label;
  std::vector<int> numbers;
  Ref<SceneObject> target;
  Ref<Thing> peer;
  engine::TemplateRef<Thing> prefab;
  std::shared_ptr<Tuning> tuning;
  std::shared_ptr<Tuning> needed;
  engine::Callbacks<> onDone;
  std::vector<std::string>* calls = nullptr;
  std::vector<std::string> awakeSaw;  // what Awake found already set

  // Records the owner's name, so a test can tell which object a binding reached.
  void Ping() { pings.push_back(Owner().name); }
  // Takes a string, so a binding to it must carry an "arg"; a binding without one is a content
  // fault.
  void Say(std::string word) { pings.push_back(word); }
  // Kept per instance and not described to the loader. Calls made through one copy therefore show
  // up in that copy only.
  std::vector<std::string> pings;

  // The strings given here are the JSON keys, and they reappear as the last part of the pointers
  // that the fault cases expect, such as /components/0/speed.
  static void Describe(engine::TypeBuilder<Thing>& t) {
    t.Field("speed", &Thing::speed);
    t.Field("count", &Thing::count);
    t.Field("label", &Thing::label);
    t.Field("numbers", &Thing::numbers);
    t.Field("target", &Thing::target);
    t.Field("peer", &Thing::peer);
    t.Field("prefab", &Thing::prefab);
    t.Field("tuning", &Thing::tuning);
    // A new Thing that leaves this out is refused, which is why nearly every Thing in the JSON
    // below names assets/tuning.json. An edit of an existing Thing may omit it, because the
    // component already has one.
    t.Field("needed", &Thing::needed).Required();
    t.Field("onDone", &Thing::onDone);
    t.Method("Ping", &Thing::Ping);
    t.Method("Say", &Thing::Say);
  }

  // Static because Awake runs inside Instantiate, before the test holds a pointer to any of the
  // new components. While it is null, Awake records nothing.
  static std::vector<std::string>* awakeLog;

 protected:
  // Writes the owner's name, then "->" and the target's name, then "~" and the name of the peer's
  // owner; an unset reference drops its part. A Thing on A with target C and peer B gives
  // "A->C~B", while one with neither gives just its name. Since the references are read here, the
  // entry shows what was already set when Awake ran.
  void Awake() override {
    if (awakeLog) {
      awakeLog->push_back(Owner().name + (target ? "->" + target->name : "") +
                          (peer ? "~" + peer->Owner().name : ""));
    }
  }
};
std::vector<std::string>* Thing::awakeLog = nullptr;

class Content : public arena::testing::SceneFixture {
 protected:
  // GoogleTest constructs the fixture anew for each test while the registry is reached through
  // Instance(), so the same names are registered again and again in one run. Registration has to
  // come before any load, because the JSON names its types by these strings.
  Content() {
    auto& r = engine::TypeRegistry::Instance();
    r.Register<Tuning>("Tuning");
    r.Register<OtherAsset>("OtherAsset");
    r.Register<Thing>("Thing");
    AddContent("assets/tuning.json", R"({"type": "Tuning", "speed": 4})");
    AddContent("assets/other.json", R"({"type": "OtherAsset"})");
  }
};

struct FaultCase {
  const char* name;
  std::string file;  // the file loaded (templates/bad.json unless the case adds its own)
  // When empty, the test adds no file, which is how the unreadable file case gets a path with
  // nothing behind it.
  std::string text;
  // Differs from `file` when the fault lies in a template that the loaded file refers to.
  std::string expectedFile;
  // A JSON pointer into expectedFile; empty stands for the whole document.
  std::string expectedPointer;
  std::string expectedProblem;  // a part of the message
};

// A component node with everything required, so each case breaks one thing.
std::string ThingWith(const std::string& extra) {
  // The extra text lands inside the only component, next to "needed", so a fault in it has a
  // pointer that starts with /components/0. For example, the extra "count": 1.5 is reported at
  // /components/0/count.
  return R"({"name": "Root", "components": [{"type": "Thing", "needed": "assets/tuning.json")" +
         (extra.empty() ? std::string() : ", " + extra) + "}]}";
}

// The pointer leads to the innermost value at fault: the second element of "numbers" is
// /components/0/numbers/1. Where something is absent, as with a missing "arg" or a missing
// required field, there is no value to point at and the enclosing object is named instead. A
// reference to a file that cannot be read is blamed on the field that names it, but a fault inside
// a readable file is blamed on that file, with a pointer counted from its own root.
const FaultCase kFaults[] = {
    {"UnreadableFile", "templates/missing.json", "", "templates/missing.json", "", "cannot read"},
    {"BadJson", "templates/bad.json", "{ \"name\": ", "templates/bad.json", "/name", "bad JSON"},
    {"NumberBeyondAnyDouble", "templates/bad.json", R"({"position": [1e999, 0, 0]})",
     "templates/bad.json", "/position/0", "bad JSON"},
    {"UnknownType", "templates/bad.json", R"({"components": [{"type": "Nope"}]})",
     "templates/bad.json", "/components/0/type", "unknown type \"Nope\""},
    {"UnknownField", "templates/bad.json", ThingWith(R"("bogus": 1)"), "templates/bad.json",
     "/components/0/bogus", "unknown field \"bogus\""},
    {"WrongValueType", "templates/bad.json", ThingWith(R"("speed": "fast")"), "templates/bad.json",
     "/components/0/speed", "expected a number"},
    {"WholeNumberExpected", "templates/bad.json", ThingWith(R"("count": 1.5)"),
     "templates/bad.json", "/components/0/count", "expected a whole number"},
    {"WrongListElement", "templates/bad.json", ThingWith(R"("numbers": [1, "x"])"),
     "templates/bad.json", "/components/0/numbers/1", "expected a whole number"},
    {"DanglingObject", "templates/bad.json", ThingWith(R"("target": "Nowhere")"),
     "templates/bad.json", "/components/0/target", "no object at path \"Nowhere\""},
    {"ObjectWithoutTheComponent", "templates/bad.json",
     R"({"name": "R", "components": [{"type": "Thing", "needed": "assets/tuning.json",
         "peer": "Plain"}], "children": [{"name": "Plain"}]})",
     "templates/bad.json", "/components/0/peer", "has no Thing"},
    {"DanglingTemplate", "templates/bad.json", ThingWith(R"("prefab": "templates/none.json")"),
     "templates/bad.json", "/components/0/prefab", "cannot read \"templates/none.json\""},
    {"DanglingAsset", "templates/bad.json", ThingWith(R"("tuning": "assets/none.json")"),
     "templates/bad.json", "/components/0/tuning", "cannot read \"assets/none.json\""},
    {"AssetOfAnotherType", "templates/bad.json", ThingWith(R"("tuning": "assets/other.json")"),
     "templates/bad.json", "/components/0/tuning", "expected Tuning"},
    {"BindingToAnUnknownMethod", "templates/bad.json",
     ThingWith(R"("onDone": [{"object": ".", "component": "Thing", "method": "Nope"}])"),
     "templates/bad.json", "/components/0/onDone/0/method", "no bindable method \"Nope\""},
    {"BindingNeedingAnArgument", "templates/bad.json",
     ThingWith(R"("onDone": [{"object": ".", "component": "Thing", "method": "Say"}])"),
     "templates/bad.json", "/components/0/onDone/0", "needs an \"arg\""},
    {"RequiredFieldMissing", "templates/bad.json", R"({"components": [{"type": "Thing"}]})",
     "templates/bad.json", "/components/0", "required field \"needed\""},
    {"UnknownObjectKey", "templates/bad.json", R"({"children": [{"nmae": "typo"}]})",
     "templates/bad.json", "/children/0/nmae", "unknown key \"nmae\""},
    {"EditOfAPlainObject", "templates/bad.json", R"({"edits": [{"path": "A"}]})",
     "templates/bad.json", "/edits", "only an instance of a template"},
    {"EditOfAMissingObject", "templates/bad.json",
     R"({"template": "templates/good.json", "edits": [{"path": "Nope/Arm"}]})",
     "templates/bad.json", "/edits/0/path", "no object at path \"Nope/Arm\""},
    {"EditWithAnUnknownKey", "templates/bad.json",
     R"({"template": "templates/good.json", "edits": [{"path": "", "template": "x"}]})",
     "templates/bad.json", "/edits/0/template", "unknown key \"template\""},
    {"FaultInsideAReferencedTemplate", "templates/bad.json",
     ThingWith(R"("prefab": "templates/inner.json")"), "templates/inner.json",
     "/components/0/speed", "expected a number"},
};

// Derives from Content and adds the parameter interface, instead of using TestWithParam, so that
// the cases also get the registered types and the asset files.
class ContentFaults : public Content, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ContentFaults, NameTheFileThePlaceAndTheProblem) {
  const FaultCase& c = GetParam();
  if (!c.text.empty())
    AddContent(c.file, c.text);
  // Added for every case, though only the one that refers to it meets its bad "speed".
  AddContent("templates/inner.json",
             R"({"components": [{"type": "Thing", "needed": "assets/tuning.json",
                 "speed": "slow"}]})");
  // The base for the edit cases. It has no children, so the path "Nope/Arm" leads to nothing.
  AddContent("templates/good.json", R"({"name": "Good"})");
  try {
    Assets().LoadTemplate(c.file);
    // FAIL records the failure and returns, so a load that wrongly succeeds cannot pass by
    // skipping the checks in the handler.
    FAIL() << "loading did not fail";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(e.File(), c.expectedFile);
    // File and pointer must match exactly, but the problem only has to contain the expected part,
    // which leaves the rest of the wording free to change.
    EXPECT_EQ(e.Pointer(), c.expectedPointer);
    EXPECT_NE(e.Problem().find(c.expectedProblem), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.expectedFile), std::string::npos);
  }
}

// The case name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ContentFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// In a scene the pointer begins at the "objects" list, so the same kind of dangling target is
// reported under /objects/0 rather than directly under /components.
TEST_F(Content, SceneFileFaultsNameTheScene) {
  AddContent("scenes/bad.json", R"({"objects": [{"components": [{"type": "Thing",
      "needed": "assets/tuning.json", "target": "Missing/Path"}]}]})");
  try {
    Assets().LoadScene("scenes/bad.json", *scene);
    FAIL() << "loading did not fail";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(e.File(), "scenes/bad.json");
    EXPECT_EQ(e.Pointer(), "/objects/0/components/0/target");
  }
}

TEST_F(Content, InstancesCopyFieldsAndFollowReferencesIntoTheCopy) {
  AddContent("templates/pair.json", R"({
    "name": "Pair", "position": [1, 2, 3],
    "components": [{"type": "Thing", "needed": "assets/tuning.json", "speed": 2.5,
                    "label": "left", "numbers": [3, 4], "target": "Right", "peer": "Right",
                    "tuning": "assets/tuning.json",
                    "onDone": [{"object": "Right", "component": "Thing", "method": "Ping"},
                               {"object": ".", "component": "Thing", "method": "Say",
                                "arg": "done"}]}],
    "children": [{"name": "Right", "components": [{"type": "Thing",
                  "needed": "assets/tuning.json"}]}]})");
  auto pair = Assets().LoadTemplate("templates/pair.json");
  // Two copies of one template, so that a reference left pointing into the template, or into the
  // other copy, would be noticed.
  SceneObject& a = engine::Instantiate(*scene, *pair);
  SceneObject& b = engine::Instantiate(*scene, *pair);
  Thing* ta = a.GetComponent<Thing>();
  Thing* tb = b.GetComponent<Thing>();
  ASSERT_TRUE(ta && tb);
  EXPECT_EQ(ta->speed, 2.5f);
  EXPECT_EQ(ta->label, "left");
  EXPECT_EQ(ta->numbers, (std::vector<int>{3, 4}));
  EXPECT_EQ(a.LocalPosition(), engine::Vec3(1, 2, 3));
  // "Right" is a path within the template, so each copy must hold its own Right.
  EXPECT_EQ(ta->target.Get(), a.Find("Right"));
  EXPECT_EQ(tb->target.Get(), b.Find("Right"));
  EXPECT_EQ(ta->peer.Get(), a.Find("Right")->GetComponent<Thing>());
  // Assets are shared by reference, with the template and between copies.
  EXPECT_EQ(ta->tuning, tb->tuning);
  EXPECT_EQ(ta->tuning->speed, 4.0f);
  // Runs both bindings in turn: Ping on Right, which records "Right", and Say("done") on the root.
  // The Right of the second copy must stay empty, which shows that bindings are redirected into
  // the copy just as references are.
  ta->onDone.Invoke();
  EXPECT_EQ(a.Find("Right")->GetComponent<Thing>()->pings, (std::vector<std::string>{"Right"}));
  EXPECT_EQ(ta->pings, (std::vector<std::string>{"done"}));
  EXPECT_TRUE(b.Find("Right")->GetComponent<Thing>()->pings.empty());
}

// A refers to C and B, which come after it in the hierarchy, so its entry is complete only if the
// fields of the whole tree are set before the first Awake. The "." on B gives "B->A": a path
// starts at the root of the file, not at the object that holds the component.
TEST_F(Content, InstantiateSetsEveryFieldBeforeAwakeInHierarchyOrder) {
  AddContent("templates/tree.json", R"({
    "name": "A", "components": [{"type": "Thing", "needed": "assets/tuning.json",
                                 "target": "C", "peer": "B"}],
    "children": [{"name": "B", "components": [{"type": "Thing", "needed": "assets/tuning.json",
                                               "target": "."}]},
                 {"name": "C", "components": [{"type": "Thing",
                                               "needed": "assets/tuning.json"}]}]})");
  std::vector<std::string> log;
  Thing::awakeLog = &log;
  // The template is loaded while the log is already set, so the exact list of three entries also
  // shows that building a template wakes none of its components.
  engine::Instantiate(*scene, *Assets().LoadTemplate("templates/tree.json"));
  Thing::awakeLog = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"A->C~B", "B->A", "C"}));
}

TEST_F(Content, CopiesAreMadeInHierarchyOrderAndReferencesOutsideTheTemplateStay) {
  AddContent("templates/tree.json", R"({
    "name": "A", "components": [{"type": "Thing", "needed": "assets/tuning.json", "peer": "B/D"}],
    "children": [{"name": "B", "components": [{"type": "Thing", "needed": "assets/tuning.json"}],
                  "children": [{"name": "D", "components": [
                    {"type": "Thing", "needed": "assets/tuning.json"}]}]},
                 {"name": "C", "components": [{"type": "Thing",
                                               "needed": "assets/tuning.json"}]}]})");
  const engine::TemplateRef<Thing> tree(Assets().LoadTemplate("templates/tree.json"));
  SceneObject& elsewhere = scene->CreateObject("Elsewhere");
  // Changes the template's own component to point at a scene object. That object is no part of the
  // template, so there is nothing in a copy to redirect it to.
  tree.Prototype()->target = &elsewhere;
  // The second round shows that making a copy leaves the template's own references as they were.
  for (int copy = 0; copy < 2; ++copy) {
    SceneObject& a = tree.Instantiate(*scene)->Owner();
    // Each object, then its components, then its children: instance numbers and update order.
    std::vector<int> ids;
    // Parents come before children and siblings keep their file order, so B/D precedes C.
    for (SceneObject* o : {&a, a.Find("B"), a.Find("B/D"), a.Find("C")}) {
      ids.push_back(o->InstanceId());
      ids.push_back(o->GetComponent<Thing>()->InstanceId());
    }
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // Four objects with one component each take eight numbers, so a distance of 7 from first to
    // last means no other number was handed out in between.
    EXPECT_EQ(ids.back() - ids.front(), 7);
    Thing& top = *a.GetComponent<Thing>();
    EXPECT_EQ(top.peer.Get(), a.Find("B/D")->GetComponent<Thing>());
    EXPECT_EQ(top.target.Get(), &elsewhere);
  }
}

TEST_F(Content, NestedTemplatesAndAssetsOfTheSamePathAreShared) {
  AddContent("templates/leaf.json", R"({"name": "Leaf", "tag": "Ground", "components": [
      {"type": "Thing", "needed": "assets/tuning.json", "speed": 7}]})");
  // Keys beside "template" override the root of the instance: name and position change, while the
  // tag and the component still come from the leaf file.
  AddContent("scenes/s.json", R"({"objects": [
      {"template": "templates/leaf.json", "name": "One", "position": [5, 0, 0]},
      {"template": "templates/leaf.json", "name": "Two", "active": false}]})");
  Assets().LoadScene("scenes/s.json", *scene);
  SceneObject* one = scene->Find("One");
  SceneObject* two = scene->Find("Two");
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->tag, "Ground");
  EXPECT_EQ(one->LocalPosition().x, 5.0f);
  EXPECT_EQ(one->GetComponent<Thing>()->speed, 7.0f);
  EXPECT_TRUE(one->GetComponent<Thing>()->HasAwoken());
  // Two is loaded inactive, so its component exists with its fields set but has not been awoken.
  EXPECT_FALSE(two->GetComponent<Thing>()->HasAwoken());
  EXPECT_EQ(one->GetComponent<Thing>()->needed, two->GetComponent<Thing>()->needed);
  // Compares the returned pointers: a second load of the same path gives the same template, not an
  // equal one.
  EXPECT_EQ(Assets().LoadTemplate("templates/leaf.json"),
            Assets().LoadTemplate("templates/leaf.json"));
}

TEST_F(Content, EditsOfAnInstanceChangeItsPartsAndLeaveTheTemplateAlone) {
  AddContent("templates/body.json", R"({"name": "Body", "components": [
      {"type": "Thing", "needed": "assets/tuning.json", "speed": 1, "label": "plain"}],
      "children": [{"name": "Head", "components": [
        {"type": "Thing", "needed": "assets/tuning.json", "speed": 2, "count": 3}]}]})");
  // The first edit names Head/Hat, which only the second edit adds, so references can be resolved
  // only after all edits have been applied. Hat is a new component and must name "needed" itself.
  // The empty path stands for the root of the instance.
  AddContent("templates/variant.json", R"({"template": "templates/body.json", "name": "Variant",
      "children": [{"name": "Marker"}],
      "edits": [
        {"path": "", "components": [{"type": "Thing", "label": "fancy", "target": "Head/Hat"}]},
        {"path": "Head", "scale": [2, 2, 2], "components": [{"type": "Thing", "speed": 9}],
         "children": [{"name": "Hat", "components": [
           {"type": "Thing", "needed": "assets/tuning.json", "peer": "Head"}]}]}]})");
  SceneObject& v = engine::Instantiate(*scene, *Assets().LoadTemplate("templates/variant.json"));
  SceneObject* head = v.Find("Head");
  SceneObject* hat = v.Find("Head/Hat");
  ASSERT_TRUE(head && hat && v.Find("Marker"));
  // An edited component keeps what the edit leaves out; the object gets no second one.
  EXPECT_EQ(v.GetComponents<Thing>().size(), 1u);
  EXPECT_EQ(v.GetComponent<Thing>()->label, "fancy");
  // This is the 1 from body.json; a Thing built from scratch would have 0.
  EXPECT_EQ(v.GetComponent<Thing>()->speed, 1.0f);
  EXPECT_EQ(head->GetComponents<Thing>().size(), 1u);
  EXPECT_EQ(head->GetComponent<Thing>()->speed, 9.0f);
  EXPECT_EQ(head->GetComponent<Thing>()->count, 3);
  EXPECT_EQ(head->LocalScale(), engine::Vec3(2));
  // Paths in the edits name objects from the outer file's root.
  EXPECT_EQ(v.GetComponent<Thing>()->target.Get(), hat);
  EXPECT_EQ(hat->GetComponent<Thing>()->peer.Get(), head->GetComponent<Thing>());
  // Loaded after the variant, so any edit that had leaked into the shared body template would show
  // in this copy.
  SceneObject& plain = engine::Instantiate(*scene, *Assets().LoadTemplate("templates/body.json"));
  EXPECT_EQ(plain.GetComponent<Thing>()->label, "plain");
  EXPECT_EQ(plain.Find("Head")->GetComponent<Thing>()->speed, 2.0f);
  EXPECT_EQ(plain.Find("Head/Hat"), nullptr);
}

}  // namespace
