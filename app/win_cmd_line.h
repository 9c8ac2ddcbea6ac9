// `CWinCmdLine`: the process command line as one text, split into tokens the
// way the game has always split it (blanks separate tokens, double quotes
// group a token with blanks), with the program directory taken from token 0.
// A token has no length limit: a chart path of any length stays one token.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace q2 {

class CWinCmdLine {
 public:
  // FindOption flags.
  static constexpr int kIgnoreCase = 1;  // compare upper-cased (ASCII letters)
  static constexpr int kWholeToken = 2;  // the token must equal the option, not only contain it

  explicit CWinCmdLine(std::string_view command_text);
  virtual ~CWinCmdLine() = default;

  // Tokens in order; token 0 is the program path.
  const std::vector<std::string>& args() const { return args_; }
  int count() const { return static_cast<int>(args_.size()); }
  // Token 0 up to its last `/` or `\` (position 0 excluded); empty when it
  // has none.
  const std::string& module_dir() const { return module_dir_; }

  // The first token matching `option` under `flags`, or null.
  const std::string* FindOption(std::string_view option, int flags) const;
  // The shell's form: whole token, any case.
  bool HasOption(std::string_view option) const {
    return FindOption(option, kIgnoreCase | kWholeToken) != nullptr;
  }

 private:
  std::vector<std::string> args_;
  std::string module_dir_;
};

// True for the game's options: "/A", "/F", "/-F" and "--autoplay" (any
// case, whole token). Every other token after the program is a chart path.
bool IsGameOption(std::string_view token);

// The command text of this process: the executable's own path as token 0
// (so the program directory is right however the program was started),
// then each argument, in double quotes when it is empty or holds a blank.
// A relative chart path (any argument that is not an option and does not
// start with '/') is made absolute against the current directory here,
// before the game changes into its own directory; either separator may be
// used in it. An argument holding a double quote cannot be represented and
// is passed as it is.
std::string CommandTextFromArgs(int argc, const char* const* argv);

}  // namespace q2
