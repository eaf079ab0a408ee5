#include "cpu_features.hpp"

namespace ky {

const bool cpu_avx2 = cpu_has_avx2();

}  // namespace ky
