// An outcome dropped unread must not compile in any build of ours. Built
// with KEPT, the same call with its outcome looked at must compile: the
// control that the refusal is for the drop and nothing else.
#include "settings/disk/Outcome.h"

settings::Outcome<> step() { return {}; }

int main() {
#ifdef KEPT
  return step().has_value() ? 0 : 1;
#else
  step();
  return 0;
#endif
}
