/*
 * Runs arena-sim through RunSim with chosen arguments, and in places shell redirections, then
 * judges it by exit status, output and error text. Status 2 is expected for refused arguments and
 * scripts, 1 for faulty content and for a report or log that could not be written. The groups of
 * bad input are tables: a struct describes a case, a parameterised fixture carries it, and one
 * test body runs each row, so a new case is usually just a new row. Tests share no files, as those
 * that need some make a TempDir of their own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/SimRun.h"

namespace {

using arena::testing::RunSim;
using arena::testing::TempDir;

// Both runs get the same arguments, prefs file included. The second therefore starts from whatever
// the first left in that file and still has to print the same bytes.
TEST(SimCommandLine, ReportFollowsTheLogAndRepeatsByteForByte) {
  TempDir dir;
  const std::vector<std::string> args = {"--content", ARENA_CONTENT_DIR,
                                         "--prefs",   dir.File("prefs.sqlite"),
                                         "--seed",    "3",
                                         "--seconds", "1",
                                         "--report",  "-"};
  const auto first = RunSim(args);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // The report is found by its opening brace at a line's end. Parsing from there to the end of the
  // output also proves that nothing follows it, since the parser throws on trailing text.
  const size_t reportStart = first.out.find("{\n");
  ASSERT_NE(reportStart, std::string::npos) << first.out;
  const auto report = nlohmann::json::parse(first.out.substr(reportStart));
  // One second makes 60 frames, so a frame lasts a sixtieth of a second when --dt is not given.
  EXPECT_EQ(report["frames"], 60);
  EXPECT_TRUE(report.contains("stateHash"));
  // Everything before the report is the scene's own log, one line each.
  for (size_t pos = 0; pos < reportStart;) {
    // With the output "a\nb\n{\n" the report starts at 4, and pos goes 0, 2, 4 and stops. A blank
    // log line would show up as an empty piece.
    const size_t end = first.out.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(first.out.substr(pos, end - pos), "");
    pos = end + 1;
  }
  const auto second = RunSim(args);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.out, first.out);
}

TEST(SimCommandLine, ReportsItsSeedWhichIsOneUnlessGiven) {
  TempDir dir;
  // The empty list stands for a run without --seed. Both runs write the same report.json, so the
  // second passes only if it replaces the first one's seed of 1 with 9.
  for (const auto& [given, reported] :
       std::vector<std::pair<std::vector<std::string>, int>>{{{}, 1}, {{"--seed", "9"}, 9}}) {
    std::vector<std::string> args = {"--content", ARENA_CONTENT_DIR,
                                     "--prefs",   dir.File("prefs.sqlite"),
                                     "--seconds", "0.1",
                                     "--report",  dir.File("report.json")};
    args.insert(args.end(), given.begin(), given.end());
    const auto run = RunSim(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A run that succeeds leaves the error stream empty.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(nlohmann::json::parse(arena::testing::ReadFile(dir.File("report.json")))["seed"],
              reported);
  }
}

// A message quotes what it was given cut short: an argument or a script line may be megabytes.
constexpr size_t kLongestMessage = 1000;

// The name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores. The message is a piece of the expected error text, not all of
// it.
struct BadUsage {
  const char* name;
  std::vector<std::string> args;
  std::string message;
};

class SimBadUsage : public ::testing::TestWithParam<BadUsage> {};

TEST_P(SimBadUsage, ExitsTwoWithAMessage) {
  const auto r = RunSim(GetParam().args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("usage: arena-sim"), std::string::npos);
  // The limit covers the whole error text, usage included. Quoting a 100000-character argument in
  // full would break it.
  EXPECT_LT(r.err.size(), kLongestMessage);
  EXPECT_EQ(r.out, "");
}

// A quoted argument is cut to 60 characters and then gets three dots: two dashes and 58 x's in one
// row, 60 nines in another. The value 1e-50 is a well-formed number above zero, yet it is refused
// with the same words as "fast".
INSTANTIATE_TEST_SUITE_P(
    Cases, SimBadUsage,
    ::testing::Values(
        BadUsage{"UnknownOption", {"--bogus"}, "unknown option '--bogus'"},
        BadUsage{"MissingValue", {"--seed"}, "--seed needs a value"},
        BadUsage{"BadNumber", {"--dt", "fast"}, "--dt needs seconds"},
        BadUsage{"FrameTooShortToAdvanceTime", {"--dt", "1e-50"}, "--dt needs seconds"},
        BadUsage{"NegativeSeconds", {"--seconds", "-1"}, "--seconds needs"},
        BadUsage{"ZeroMatches", {"--matches", "0"}, "--matches needs"},
        BadUsage{"MissingScript", {"--script", "/nonexistent/script"}, "cannot read the script"},
        BadUsage{"HugeUnknownOption",
                 {"--" + std::string(100000, 'x')},
                 "unknown option '--" + std::string(58, 'x') + "...'"},
        BadUsage{"HugeNumber",
                 {"--seconds", std::string(100000, '9')},
                 "--seconds needs seconds of 0 or more, not '" + std::string(60, '9') + "...'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The text and message are std::string, not const char* like the name, because the huge cases
// build theirs at run time.
struct BadScript {
  const char* name;
  std::string text;
  std::string message;
};

class SimBadScript : public ::testing::TestWithParam<BadScript> {};

// Unlike a bad option, a bad script is not required to bring up the usage text. The length limit
// on the message holds here as well.
TEST_P(SimBadScript, ExitsTwoNamingTheLine) {
  TempDir dir;
  const auto r = RunSim({"--script", dir.Write("s.txt", GetParam().text)});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_LT(r.err.size(), kLongestMessage);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimBadScript,
    ::testing::Values(
        BadScript{"UnknownCommand", "0.5 fly\n", "script line 1: unknown command 'fly'"},
        BadScript{"BadTime", "# comment\nsoon findgame\n", "script line 2: bad time 'soon'"},
        BadScript{"TimeGoesBack", "2 win\n1 defeat\n", "script line 2: time 1 is earlier"},
        BadScript{"BadTouchPhase", "1 touch pressed 1 2\n", "unknown touch phase 'pressed'"},
        BadScript{"TouchWithoutPosition", "1 touch began 5\n", "touch needs PHASE X Y"},
        BadScript{"BadKill", "1 kill everyone\n", "kill needs 'local' or 'enemy I'"},
        BadScript{"ExtraArguments", "1 win now\n", "win takes no arguments"},
        BadScript{"HugeCommand", "1 " + std::string(10 << 20, 'x') + "\n",
                  "script line 1: unknown command '" + std::string(60, 'x') + "...'"},
        BadScript{"HugeTime", std::string(1 << 20, '1') + " win\n",
                  "script line 1: bad time '" + std::string(60, '1') + "...'"},
        BadScript{"HugeTouchPosition", "1 touch began 5 " + std::string(1 << 20, '7') + "\n",
                  "bad touch position '" + std::string(60, '7') + "...'"}),
    [](const auto& info) { return std::string(info.param.name); });

// A script that is no regular file of a bounded size: made in a folder, then named.
struct BadScriptFile {
  const char* name;
  // A function rather than a path, because the folder exists only once the test body has made it.
  std::function<std::string(const TempDir&)> make;  // the --script value
  // Handed to RunSim as shell text, such as "</dev/zero"; empty leaves the streams alone.
  const char* redirections;
  const char* message;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as the
// struct. Without it a case would be shown as raw bytes.
void PrintTo(const BadScriptFile& c, std::ostream* os) {
  *os << c.name;
}

class SimBadScriptFile : public ::testing::TestWithParam<BadScriptFile> {};

// Reading one of these to its end could block or go on for ever, so the refusal has to come from
// the file's kind or from a bound on the bytes read.
TEST_P(SimBadScriptFile, ExitsTwoWithAMessageInsteadOfReadingIt) {
  TempDir dir;
  const auto r = RunSim({"--script", GetParam().make(dir)}, GetParam().redirections);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimBadScriptFile,
    ::testing::Values(
        BadScriptFile{"Folder", [](const TempDir& d) { return d.Path(); }, "",
                      "it is not a regular file"},
        BadScriptFile{"EndlessDevice", [](const TempDir&) { return std::string("/dev/zero"); }, "",
                      "cannot read the script /dev/zero: it is not a regular file"},
        BadScriptFile{"Fifo",
                      [](const TempDir& d) {
                        // Opening a FIFO for reading normally waits until someone opens it for
                        // writing, and nobody does so here.
                        mkfifo(d.File("fifo").c_str(), 0644);
                        return d.File("fifo");
                      },
                      "", "it is not a regular file"},
        BadScriptFile{"TooLarge",
                      [](const TempDir& d) {
                        // The file begins with a valid command, which leaves its size as the
                        // reason to refuse it.
                        const std::string path = d.Write("big.txt", "0 quit\n");
                        // Growing the file fills it with zero bytes up to 17825792, which is 17
                        // MiB and so one more than the limit.
                        std::filesystem::resize_file(path, size_t{17} << 20);
                        return path;
                      },
                      "", "it holds more than 16 MiB"},
        BadScriptFile{"EndlessStandardInput", [](const TempDir&) { return std::string("-"); },
                      "</dev/zero",
                      "cannot read the script from standard input: it holds more than 16 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

// A report, or the log, that does not get through.
struct LostOutput {
  const char* name;
  // Null leaves --report out altogether, so that the log is the output being lost.
  const char* report;  // the --report value, or none
  const char* redirections;
  const char* message;
};

void PrintTo(const LostOutput& c, std::ostream* os) {
  *os << c.name;
}

class SimLostOutput : public ::testing::TestWithParam<LostOutput> {};

TEST_P(SimLostOutput, ExitsOneNamingWhatWasLost) {
  const LostOutput& c = GetParam();
  TempDir dir;
  std::vector<std::string> args = {
      "--content", ARENA_CONTENT_DIR, "--prefs", dir.File("prefs.sqlite"), "--seconds", "0.5"};
  // A std::string must not be made from a null pointer, so the row without a report skips both
  // arguments.
  if (c.report) {
    args.push_back("--report");
    args.push_back(c.report);
  }
  const auto r = RunSim(args, c.redirections);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

// On Linux /dev/full can be opened, but writes to it fail for lack of space, so success can be
// known only after the data has been written out. The redirection ">&-" closes standard output
// before the program starts, hence the bad descriptor.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimLostOutput,
    ::testing::Values(
        LostOutput{"ReportToAFullDisk", "/dev/full", "",
                   "cannot write the report to /dev/full: No space left on device"},
        LostOutput{"ReportToAFolder", "/", "", "cannot write the report to /: Is a directory"},
        LostOutput{"ReportToAClosedOutput", "-", ">&-",
                   "cannot write the report to standard output: Bad file descriptor"},
        LostOutput{"ReportToAFullOutput", "-", ">/dev/full",
                   "cannot write the report to standard output: No space left on device"},
        LostOutput{"LogToAFullOutput", nullptr, ">/dev/full",
                   "cannot write the log to standard output"}),
    [](const auto& info) { return std::string(info.param.name); });

// The place is a path into the JSON with indexes from 0: first object, first component, field fov.
// The message must name the scene file relative to the content folder as well.
TEST(SimCommandLine, ContentFaultExitsOneNamingTheFileAndPlace) {
  TempDir dir;
  dir.Write("content/scenes/main.json",
            R"({"objects": [{"name": "A", "components": [{"type": "Camera", "fov": 3}]}]})");
  const auto r =
      RunSim({"--content", dir.File("content"), "--prefs", dir.File("p.sqlite"), "--seconds", "1"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("scenes/main.json: /objects/0/components/0/fov: unknown field"),
            std::string::npos)
      << r.err;
}

}  // namespace
