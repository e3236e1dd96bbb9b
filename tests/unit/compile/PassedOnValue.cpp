// A call's outcome of a value passed on as it comes must not compile: its
// value would be thrown away unsaid. Built with KEPT, the same outcome held
// first and then passed on must compile: the control that the refusal is
// for the dropped value and nothing else.
#include "settings/disk/Outcome.h"

settings::Outcome<int> number() { return 7; }

settings::Outcome<> step() {
#ifdef KEPT
  const settings::Outcome<int> held = number();
  PASS_ON_FAILURE(held);
  return *held == 7 ? settings::Outcome<>() : settings::Outcome<>();
#else
  PASS_ON_FAILURE(number());
  return {};
#endif
}

int main() { return step().has_value() ? 0 : 1; }
