// The loops of idea_exposure for AVX-512.  Compiled with -mavx512f; run
// only where the processor supports it.

#include "idea_exposure_walks.h"

namespace cubecases::internal {

#if defined(__AVX512F__)
exposure_walks avx512_exposure_walks() { return exposure_walks_of_this_build(); }
#else
exposure_walks avx512_exposure_walks() { return {nullptr, nullptr, nullptr}; }
#endif

}  // namespace cubecases::internal
