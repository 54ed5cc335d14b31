/*
 * Turns script text into checked commands. ReadScript loads the text, ParseScript splits it into
 * lines and words, and CheckScriptCommand judges each command's name and arguments. The first bad
 * line ends the parse and drops the commands read so far, so a result with an error holds no
 * commands to run.
 */
#include "app/runner/Script.h"

#include <sstream>

#include "app/runner/Options.h"
#include "app/runner/TextFiles.h"
#include "engine/content/ContentJson.h"

namespace arena {

using engine::Shortened;

// Session::Frame parses touch positions and finger counts again and uses the results without a
// check, so the number rules here must stay at least as strict as what it needs.
std::string CheckScriptCommand(const ScriptCommand& c) {
  const std::string& n = c.command;
  const size_t argc = c.args.size();
  if (n == "findgame" || n == "win" || n == "defeat" || n == "gotomenu" || n == "quit") {
    return argc == 0 ? "" : n + " takes no arguments";
  }
  if (n == "touch") {
    if (argc != 3)
      return "touch needs PHASE X Y";
    const std::string& phase = c.args[0];
    if (phase != "began" && phase != "moved" && phase != "stationary" && phase != "ended" &&
        phase != "cancelled") {
      return "unknown touch phase '" + Shortened(phase) +
             "' (began, moved, stationary, ended, cancelled)";
    }
    // Argument 0 is the phase; 1 and 2 are X and Y, each allowed from -100000 to 100000 inclusive.
    for (size_t i = 1; i < 3; ++i) {
      const auto v = ParseNumber(c.args[i]);
      if (!v || *v < -100000 || *v > 100000)
        return "bad touch position '" + Shortened(c.args[i]) + "'";
    }
    return "";
  }
  if (n == "fingers") {
    // A wrong argument count becomes an empty value, so "fingers", "fingers 1 2" and "fingers 11"
    // all get the same message.
    const auto v = argc == 1 ? ParseInteger(c.args[0]) : std::nullopt;
    return v && *v >= 0 && *v <= 10 ? "" : "fingers needs a count from 0 to 10";
  }
  if (n == "kill") {
    if (argc == 1 && c.args[0] == "local")
      return "";
    if (argc == 2 && c.args[0] == "enemy") {
      const auto v = ParseInteger(c.args[1]);
      return v && *v >= 0 && *v < 1000000 ? "" : "kill enemy needs an index of 0 or more";
    }
    return "kill needs 'local' or 'enemy I'";
  }
  return "unknown command '" + Shortened(n) + "'";
}

ParsedScript ParseScript(const std::string& text) {
  ParsedScript out;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  double last = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    // The cut is made anywhere in the line, so "5 win # note" still runs win. Lines left empty are
    // skipped below but already counted, which keeps the numbers in errors true to the file.
    if (const size_t hash = raw.find('#'); hash != std::string::npos)
      raw.erase(hash);
    // Words split at any whitespace, including the '\r' of a CRLF line. "2.5 touch began 100 200"
    // gives time 2.5, command touch and three arguments.
    std::istringstream words(raw);
    std::string timeText;
    if (!(words >> timeText))
      continue;
    auto fail = [&](const std::string& message) {
      out.error = "script line " + std::to_string(lineNo) + ": " + message;
      out.commands.clear();
      return out;
    };
    const auto t = ParseNumber(timeText);
    if (!t || *t < 0 || *t > 1e7)
      return fail("bad time '" + Shortened(timeText) + "'");
    // Equal times pass and keep their file order. Session::Frame stops at the first command that
    // is not yet due, so an earlier time placed after a later one would run late.
    if (*t < last)
      return fail("time " + Shortened(timeText) + " is earlier than the line before");
    last = *t;
    ScriptCommand c;
    c.time = *t;
    c.line = lineNo;
    if (!(words >> c.command))
      return fail("missing command after the time");
    for (std::string w; words >> w;)
      c.args.push_back(w);
    if (const std::string problem = CheckScriptCommand(c); !problem.empty())
      return fail(problem);
    out.commands.push_back(std::move(c));
  }
  return out;
}

// A run without a script gets an empty result with no error, the same as an empty script.
ParsedScript ReadScript(const std::optional<std::string>& scriptFile) {
  if (!scriptFile)
    return {};
  std::string text;
  std::string error;
  if (!ReadTextFile(*scriptFile, kMaxScriptBytes, text, error))
    return {{},
            "cannot read the script " +
                (*scriptFile == "-" ? std::string("from standard input") : *scriptFile) + ": " +
                error};
  return ParseScript(text);
}

}  // namespace arena
