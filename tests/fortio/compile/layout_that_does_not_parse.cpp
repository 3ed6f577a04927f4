// Compiled, not linked, by the tests CompiledLayout.*Compile* (tests/CMakeLists.txt): a layout
// that parses compiles, one that does not is a compile error naming the reason.
#include "fortio/format.hpp"

#ifdef TELWORN_BAD_LAYOUT
constexpr const fortio::Format& kLayout = fortio::layout<"(I3,Q2)">;
#else
constexpr const fortio::Format& kLayout = fortio::layout<"(I3,2(1X,F5.2))">;
#endif

std::string_view layoutText() { return kLayout.text(); }
