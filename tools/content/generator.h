// Generators of the runtime tree's content. Each content family (pictures,
// skins, sounds, settings, the default package) lives in its own source file
// and registers itself:
//
//   static bool MakeInputLayout(const std::string& dist_dir);
//   Q2CONTENT_GENERATOR(input_layout, MakeInputLayout);
//
// A generator writes its files under `dist_dir` (the staged tree that holds
// the game executable) and returns false on failure. Output must be
// deterministic: the same build makes the same bytes.
#pragma once

#include <string>
#include <vector>

namespace q2content {

using GeneratorFunction = bool (*)(const std::string& dist_dir);

struct Generator {
  const char* name;
  GeneratorFunction run;
};

bool RegisterGenerator(const Generator& generator);
const std::vector<Generator>& Generators();

// Writes `bytes` to dist_dir/relative (creating directories) only when the
// file is missing or differs, so a rebuild leaves unchanged files alone.
bool WriteContentFile(const std::string& dist_dir, const std::string& relative,
                      const std::string& bytes);

}  // namespace q2content

#define Q2CONTENT_GENERATOR(ident, fn)             \
  static const bool q2content_registered_##ident = \
      ::q2content::RegisterGenerator(::q2content::Generator{#ident, fn})
