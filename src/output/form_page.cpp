#include "output/form_page.hpp"

namespace telworn {

void printFormPage(Run&) {
}

}  // namespace telworn
