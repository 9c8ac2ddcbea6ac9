#include "play/play_option.h"

namespace q2 {

PlayOption::PlayOption() {}

}  // namespace q2
