// Content folders a hostile user or an unlucky machine may hand the loader: records that lead
// back to themselves, nesting deep enough to overflow a stack, numbers that would ask for all
// memory or all time, files that are no files, files too large to hold. Each case is a small
// folder the test makes; each ends in a content fault naming the file and the JSON pointer, or,
// for what is legal, loads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentError.h"
#include "engine/content/ContentLimits.h"
#include "engine/content/TypeBuilder.h"
#include "tests/fixtures/LoadOutcome.h"
#include "tests/fixtures/SimRun.h"

namespace {

namespace fs = std::filesystem;
using arena::testing::TempDir;
using engine::content_limits::kMaxDepth;

// A record that may name another, with a count and a time the limits hold.
class Note : public engine::Record {
 public:
  int count = 0;
  float seconds = 0;
  // A path to another record file. This is the link that lets records form chains and loops.
  std::shared_ptr<Note> next;
  static void Describe(engine::TypeBuilder<Note>& t) {
    // Limits the top only: 1000 loads and 2000000000 is refused, while -5 passes.
    t.Field("count", &Note::count).Count();
    // Also an upper limit only: 3600 loads and 3e38 is refused, while zero and negative times
    // pass.
    t.Field("seconds", &Note::seconds).Seconds();
    t.Field("next", &Note::next);
  }
};

// A component with the same fields and a template to name.
class Gauge : public engine::Component {
 public:
  int count = 0;
  float seconds = 0;
  float level = 0;
  engine::TemplateRef<engine::SceneObject> prefab;
  static void Describe(engine::TypeBuilder<Gauge>& t) {
    t.Field("count", &Gauge::count).Count();
    t.Field("seconds", &Gauge::seconds).Seconds();
    // Has no limit of its own, so the number cases on it meet the range of the type itself: 1e39
    // is a fine double but does not fit a float.
    t.Field("level", &Gauge::level);
    t.Field("prefab", &Gauge::prefab);
  }
};

// The content folder of one case, inside a temporary folder that also holds what lies outside.
class Folder {
 public:
  // A folder below the temporary one, so that files written by Outside lie next to it and a link
  // can lead out to them.
  std::string Root() const { return dir_.File("content"); }
  void Write(const std::string& path, const std::string& text) const {
    dir_.Write("content/" + path, text);
  }
  std::string Outside(const std::string& name, const std::string& text) const {
    return dir_.Write(name, text);
  }
  // The target is stored as given. A relative one is resolved from the folder of the link, so
  // "real.json" in templates/t.json means templates/real.json. The parent folders are made first
  // because create_symlink does not make them.
  void Link(const std::string& path, const std::string& target) const {
    fs::create_directories(fs::path(Root() + "/" + path).parent_path());
    fs::create_symlink(target, Root() + "/" + path);
  }
  // Makes the parent folders but not the entry itself, for cases that create something other than
  // a plain text file there.
  std::string Path(const std::string& path) const {
    fs::create_directories(fs::path(Root() + "/" + path).parent_path());
    return Root() + "/" + path;
  }

 private:
  TempDir dir_;
};

std::string Repeat(const std::string& s, int times) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i)
    out += s;
  return out;
}

// `levels` objects nested through "children", the innermost holding `inner`.
std::string NestedChildren(int levels, const std::string& inner = "{}") {
  // Each level opens two containers, an object and its list, so a limit of 256 containers is
  // reached after 128 levels. NestedChildren(1) gives {"children": [{}]}, which is three
  // containers deep.
  return Repeat(R"({"children": [)", levels) + inner + Repeat("]}", levels);
}

std::string GaugeWith(const std::string& fields) {
  return R"({"components": [{"type": "Gauge", )" + fields + "}]}";
}

struct HostileCase {
  const char* name;
  // A function rather than a text, since some cases need several files, a link, a pipe or a sparse
  // file.
  std::function<void(const Folder&)> make;
  std::string load;  // records/... loads a Note record, anything else a template
  std::string file;  // the file the fault names; empty: the folder loads
  std::string pointer;
  std::string problem;  // a part of the message
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

// The first place past the depth limit in NestedChildren: 128 objects and their lists.
const std::string kDeepChildrenPointer = Repeat("/children/0", kMaxDepth / 2);

// Faults and legal neighbours stand side by side: a loop of records next to a chain that ends, a
// value past a limit next to one exactly at it. The legal ones guard against a check that refuses
// too much.
const HostileCase kCases[] = {
    // Records that lead back to themselves.
    {"RecordNamingItself",
     [](const Folder& f) { f.Write("records/a.json", R"("records/a.json")"); }, "records/a.json",
     "records/a.json", "", "record \"records/a.json\" contains itself"},
    {"RecordsNamingEachOther",
     [](const Folder& f) {
       // A file that holds just a string stands for the record at that path. Loading a leads to b
       // and back to a, and the fault is placed in b, the file that closes the loop. The pointer
       // is empty because the string is the whole document.
       f.Write("records/a.json", R"("records/b.json")");
       f.Write("records/b.json", R"("records/a.json")");
     },
     "records/a.json", "records/b.json", "", "record \"records/a.json\" contains itself"},
    {"RecordWhoseFieldNamesItself",
     [](const Folder& f) {
       f.Write("records/a.json", R"({"count": 1, "next": "records/a.json"})");
     },
     "records/a.json", "records/a.json", "/next", "contains itself"},
    {"RecordNamingAnother",
     [](const Folder& f) {
       // Goes on through a field, then through a file that is only a string, and ends at an
       // object, so both kinds of link are followed without a fault.
       f.Write("records/a.json", R"({"next": "records/b.json"})");
       f.Write("records/b.json", R"("records/c.json")");
       f.Write("records/c.json", R"({"count": 2})");
     },
     "records/a.json", "", "", ""},
    // Nesting.
    {"DeepArraysWhereAnObjectBelongs",
     [](const Folder& f) {
       // The root array is container 1, so 256 steps of "/0" lead to container 257, the first one
       // past the limit.
       f.Write("templates/deep.json", Repeat("[", 100000) + Repeat("]", 100000));
     },
     "templates/deep.json", "templates/deep.json", Repeat("/0", kMaxDepth), "nest more than 256"},
    {"DeepArraysInAFaultyField",
     [](const Folder& f) {
       // The root object, the component list, the component and the outer array of "level" are
       // containers 1 to 4. Another 253 steps reach container 257.
       f.Write("templates/deep.json",
               GaugeWith(R"("level": )" + Repeat("[", 100000) + Repeat("]", 100000)));
     },
     "templates/deep.json", "templates/deep.json", "/components/0/level" + Repeat("/0", 253),
     "nest more than 256"},
    {"DeepChildren", [](const Folder& f) { f.Write("templates/deep.json", NestedChildren(20000)); },
     "templates/deep.json", "templates/deep.json", kDeepChildrenPointer, "nest more than 256"},
    {"ChildrenAtTheDepthLimit",
     [](const Folder& f) {
       // 127 levels make 254 containers, and the innermost object with its empty list adds two,
       // for exactly 256.
       f.Write("templates/deep.json", NestedChildren(kMaxDepth / 2 - 1, R"({"children": []})"));
     },
     "templates/deep.json", "", "", ""},
    {"DeepAcrossTemplates",
     [](const Folder& f) {
       // Neither file is too deep alone. The outer one has 100 * 2 + 1 = 201 containers around the
       // reference, and the step into the inner file counts as one more. The object 27 levels down
       // the inner file is its container 55, and 202 + 55 = 257 is the first past the limit.
       f.Write("templates/outer.json",
               NestedChildren(100, R"({"template": "templates/inner.json"})"));
       f.Write("templates/inner.json", NestedChildren(30));
     },
     "templates/outer.json", "templates/inner.json", Repeat("/children/0", 27),
     "counting from the file that names this one"},
    {"LongChainOfRecords",
     [](const Folder& f) {
       // These files nest nothing themselves, so only the steps from file to file add up. r257 is
       // the first record reached by more than 256 steps. The last record ends the chain, so
       // length is its only fault.
       for (int i = 0; i < 300; ++i)
         f.Write("records/r" + std::to_string(i) + ".json",
                 "\"records/r" + std::to_string(i + 1) + ".json\"");
       f.Write("records/r300.json", "{}");
     },
     "records/r0.json", "records/r257.json", "", "the files that lead here nest more than 256"},
    // Values quoted in messages.
    {"HugeTextWhereAnObjectBelongs",
     [](const Folder& f) {
       // One MiB of text stays below the 4 MiB file limit, so the load gets as far as the wrong
       // value.
       f.Write("templates/t.json", R"({"children": [")" + std::string(1 << 20, 'a') + R"("]})");
     },
     "templates/t.json", "templates/t.json", "/children/0", "found \"aaaaaaaaaa"},
    {"HugeKey",
     [](const Folder& f) {
       // The pointer keeps only the first 60 characters of the key and then "...", so a huge key
       // does not make a huge message.
       f.Write("templates/t.json", "{\"" + std::string(1 << 20, 'k') + "\": 1}");
     },
     "templates/t.json", "templates/t.json", "/" + std::string(60, 'k') + "...",
     "unknown key \"kkkkk"},
    // Numbers.
    {"CountAboveTheLimit",
     [](const Folder& f) { f.Write("templates/t.json", GaugeWith(R"("count": 2000000000)")); },
     "templates/t.json", "templates/t.json", "/components/0/count",
     "count 2000000000 is above the limit of 1000"},
    {"CountAtTheLimit",
     [](const Folder& f) { f.Write("templates/t.json", GaugeWith(R"("count": 1000)")); },
     "templates/t.json", "", "", ""},
    {"NegativeCount",
     [](const Folder& f) { f.Write("templates/t.json", GaugeWith(R"("count": -5)")); },
     "templates/t.json", "", "", ""},
    {"TimeAboveTheLimit",
     [](const Folder& f) { f.Write("records/a.json", R"({"seconds": 3e38})"); }, "records/a.json",
     "records/a.json", "/seconds", "time 3e+38 is above the limit of 3600 seconds"},
    {"TimeAtTheLimit", [](const Folder& f) { f.Write("records/a.json", R"({"seconds": 3600})"); },
     "records/a.json", "", "", ""},
    {"TimeOfNoLength", [](const Folder& f) { f.Write("records/a.json", R"({"seconds": 0})"); },
     "records/a.json", "", "", ""},
    {"TimeFarBelowZero",
     [](const Folder& f) { f.Write("records/a.json", R"({"seconds": -3e38})"); }, "records/a.json",
     "", "", ""},
    {"NumberBeyondAnyDouble",
     [](const Folder& f) { f.Write("templates/t.json", GaugeWith(R"("level": 1e999)")); },
     "templates/t.json", "templates/t.json", "/components/0/level", "number overflow"},
    {"NumberBeyondAFloat",
     [](const Folder& f) { f.Write("templates/t.json", GaugeWith(R"("level": 1e39)")); },
     "templates/t.json", "templates/t.json", "/components/0/level", "does not fit a 32-bit float"},
    {"BadJsonNamesThePlace",
     [](const Folder& f) { f.Write("templates/t.json", R"({"children": [{"name": }]})"); },
     "templates/t.json", "templates/t.json", "/children/0/name", "bad JSON"},
    // Files that are no files.
    {"Fifo",
     [](const Folder& f) { ASSERT_EQ(mkfifo(f.Path("templates/pipe.json").c_str(), 0644), 0); },
     "templates/pipe.json", "templates/pipe.json", "", "not a regular file"},
    {"Folder", [](const Folder& f) { fs::create_directories(f.Path("templates/dir.json")); },
     "templates/dir.json", "templates/dir.json", "", "not a regular file"},
    {"LinkToDevZero", [](const Folder& f) { f.Link("templates/zero.json", "/dev/zero"); },
     "templates/zero.json", "templates/zero.json", "", "leads outside the content folder"},
    {"LinkToDevUrandom", [](const Folder& f) { f.Link("templates/random.json", "/dev/urandom"); },
     "templates/random.json", "templates/random.json", "", "leads outside the content folder"},
    {"LinkToAFileOutside",
     [](const Folder& f) { f.Link("templates/t.json", f.Outside("secret.json", "{}")); },
     "templates/t.json", "templates/t.json", "", "leads outside the content folder"},
    {"LinkClimbingOut",
     [](const Folder& f) {
       // The target has to exist, so that the refusal is about where the link leads and not about
       // a missing file. From content/templates, two steps up reach the temporary folder.
       f.Outside("secret.json", "{}");
       f.Link("templates/t.json", "../../secret.json");
     },
     "templates/t.json", "templates/t.json", "", "leads outside the content folder"},
    {"LinkInside",
     [](const Folder& f) {
       f.Write("templates/real.json", R"({"name": "Real"})");
       f.Link("templates/t.json", "real.json");
     },
     "templates/t.json", "", "", ""},
    {"LinkToAFifoInside",
     [](const Folder& f) {
       // The link stays inside the content folder, so the kind of file must be judged on what the
       // link leads to. Opening a pipe that nobody writes to would normally block the load.
       ASSERT_EQ(mkfifo(f.Path("templates/pipe").c_str(), 0644), 0);
       f.Link("templates/t.json", "pipe");
     },
     "templates/t.json", "templates/t.json", "", "not a regular file"},
    {"ZeroByteInAPath",
     [](const Folder& f) {
       // The system would read "templates/a" for this path.
       f.Write("templates/a", R"({"name": "A"})");
       f.Write("templates/t.json", GaugeWith(R"("prefab": "templates/a\u0000.json")"));
     },
     "templates/t.json", "templates/t.json", "/components/0/prefab", "the path holds a zero byte"},
    {"HugeLevelFile",
     [](const Folder& f) {
       // Sparse: 500 MB that take no room on the disk.
       std::ofstream(f.Path("templates/huge.json")) << "[";
       // The message must speak of the size, although the content is bad JSON too, so the size has
       // to be checked before the text is parsed.
       fs::resize_file(f.Path("templates/huge.json"), 500u << 20);
     },
     "templates/huge.json", "templates/huge.json", "", "larger than 4 MiB"},
};

class HostileContentFolders : public ::testing::TestWithParam<HostileCase> {
 protected:
  // Runs once before the first case. The registry outlives the cases, while each of them builds
  // its own folder and database.
  static void SetUpTestSuite() {
    auto& r = engine::TypeRegistry::Instance();
    r.Register<Note>("Note");
    r.Register<Gauge>("Gauge");
  }
};

TEST_P(HostileContentFolders, EndInAFaultNamingTheFileAndPlaceOrLoad) {
  const HostileCase& c = GetParam();
  Folder folder;
  fs::create_directories(folder.Root());
  c.make(folder);
  // An ASSERT inside `make` returns only from that lambda, so the test has to stop here itself
  // when the folder could not be prepared.
  if (HasFatalFailure())
    return;
  // A new database for each case, so nothing loaded by an earlier one can answer for a file of the
  // same name.
  engine::AssetDatabase assets(std::make_unique<engine::DirectorySource>(folder.Root()));
  arena::testing::ExpectLoadOutcome(
      [&] {
        // The JSON of a record does not say its type, so the caller passes it; components in a
        // template name theirs.
        if (c.load.starts_with("records/"))
          assets.LoadRecord(c.load, *engine::TypeRegistry::Instance().Of<Note>());
        else
          assets.LoadTemplate(c.load);
      },
      c.file, c.pointer, c.problem);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileContentFolders, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileContent, AFailedLoadKeepsNothingHalfBuilt) {
  // The outer template fails ("zoom" is read last) after its inner one, which names it back,
  // has loaded: neither
  // stays behind, so a later load reads them afresh instead of copying a template never built.
  Folder folder;
  folder.Write("templates/outer.json", R"({"components": [{"type": "Gauge",
      "prefab": "templates/inner.json", "zoom": 1}]})");
  folder.Write("templates/inner.json",
               R"({"components": [{"type": "Gauge", "prefab": "templates/outer.json"}]})");
  // This test does not use the fixture above, so it registers Gauge itself and also works when run
  // alone.
  engine::TypeRegistry::Instance().Register<Gauge>("Gauge");
  engine::AssetDatabase assets(std::make_unique<engine::DirectorySource>(folder.Root()));
  EXPECT_THROW(assets.LoadTemplate("templates/outer.json"), engine::ContentError);
  // Mends the file between the loads. The new text has a name that the first one lacked, so
  // finding "Outer" below proves that the file was read again.
  folder.Write("templates/outer.json", R"({"name": "Outer"})");
  // Enters from the inner file this time, the one that had loaded before the outer one failed. Had
  // it been kept, its prefab would still lead to the outer template that was never built.
  auto inner = assets.LoadTemplate("templates/inner.json");
  ASSERT_TRUE(inner->IsBuilt());
  const auto& prefab = inner->Root().GetComponent<Gauge>()->prefab;
  ASSERT_TRUE(prefab.Get()->IsBuilt());
  EXPECT_EQ(prefab.Get()->Root().name, "Outer");
}

}  // namespace
