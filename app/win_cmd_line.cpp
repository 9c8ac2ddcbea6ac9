/*
 * Turns process arguments into one command text and splits such a text back into tokens.
 * CommandTextFromArgs quotes what the CWinCmdLine constructor would otherwise split or lose, so
 * the two must keep the same quoting rules.
 */
#include "app/win_cmd_line.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/trace.h"

namespace q2 {

namespace {

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  // The cast matters because toupper is undefined for negative values, which bytes of UTF-8 paths
  // can be where char is signed.
  for (char& c : out) c = char(std::toupper(uint8_t(c)));
  return out;
}

}  // namespace

CWinCmdLine::CWinCmdLine(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::string token;
    // A quote groups only at the start of a token: a"b c" splits into a"b and c". An empty pair of
    // quotes still yields an empty token.
    if (text[i] == '"') {
      // Quoted: to the next double quote (not kept) or the end of the text.
      ++i;
      while (i < text.size() && text[i] != '"') {
        token.push_back(text[i++]);
      }
      if (i < text.size() && text[i] == '"') ++i;
    } else {
      while (i < text.size() && text[i] != ' ') {
        token.push_back(text[i++]);
      }
    }
    DebugTrace("%s\n", token.c_str());
    args_.push_back(std::move(token));
  }
  if (!args_.empty()) {
    const std::string& program = args_[0];
    const size_t separator = program.find_last_of("/\\");
    // "/opt/game/run" gives "/opt/game", while "/run" leaves the directory empty.
    if (separator != std::string::npos && separator > 0) module_dir_ = program.substr(0, separator);
  }
}

const std::string* CWinCmdLine::FindOption(std::string_view option, int flags) const {
  const std::string wanted = (flags & kIgnoreCase) ? UpperAscii(option) : std::string(option);
  for (const std::string& arg : args_) {
    const std::string token = (flags & kIgnoreCase) ? UpperAscii(arg) : arg;
    const bool match =
        (flags & kWholeToken) ? token == wanted : token.find(wanted) != std::string::npos;
    // Points into args_, so the result is valid only as long as this object.
    if (match) return &arg;
  }
  return nullptr;
}

bool IsGameOption(std::string_view token) {
  const std::string upper = UpperAscii(token);
  return upper == "/A" || upper == "/F" || upper == "/-F" || upper == "--AUTOPLAY";
}

std::string CommandTextFromArgs(int argc, const char* const* argv) {
  auto quoted = [](std::string_view arg) {
    if (!arg.empty() && arg.find(' ') == std::string_view::npos) return std::string(arg);
    std::string text(1, '"');
    text.append(arg).push_back('"');
    return text;
  };
  std::error_code ec;
  std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec || program.empty()) program = argc > 0 && argv[0] ? argv[0] : "";
  std::string text = quoted(program);
  const std::filesystem::path start_dir = std::filesystem::current_path(ec);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i] ? argv[i] : "";
    // The option test is needed for "--autoplay", which has no leading slash and would otherwise
    // become a path. Started in /music, "a b/c.bms" becomes "/music/a b/c.bms" and is then quoted
    // for its blank.
    if (!arg.empty() && arg[0] != '/' && !IsGameOption(arg) && !start_dir.empty()) {
      arg = (start_dir / arg).string();
    }
    text += ' ';
    text += quoted(arg);
  }
  return text;
}

}  // namespace q2
