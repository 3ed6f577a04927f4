# find_package(telworn): the library targets of an installed TELWORN. telworn::telworn is the
# evaluation itself (static, standard library only); telworn::export writes the entry as CIF, JSON
# and SVG, telworn::import makes a deck from a CIF. Their headers are found as "driver/...",
# "export/...", "import/..." below PREFIX/include/telworn.
include("${CMAKE_CURRENT_LIST_DIR}/telwornTargets.cmake")
