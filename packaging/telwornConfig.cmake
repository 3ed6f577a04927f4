# find_package(telworn): the library of an installed TELWORN, telworn::telworn, whose header is
# <telworn/telworn.hpp>. It is static: telworn::core, telworn::export and telworn::import are
# the libraries it links, exported for that alone.
include("${CMAKE_CURRENT_LIST_DIR}/telwornTargets.cmake")
