// The play modes of the scene machine. The values are the mode numbers the
// shell has always used; keep them as they are.
#pragma once

namespace q2 {

enum class PlayMode : int {
  kStandard = 0,  // a course of stages with forced options
  kFree = 1,      // free choice of charts and options
  kDirect = 2,    // one chart named on the command line; no score is kept
};

}  // namespace q2
