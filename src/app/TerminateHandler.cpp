// What runs if an exception ever escaped everything: the program ends at
// once. The toolchain's default prints the exception's demangled type name
// to the standard error stream, which a GUI program does not have; linking
// it would also bring the whole C++ name demangler (about a fifth of the
// program's size) into the file.
#include <cstdlib>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
