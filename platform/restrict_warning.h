// GCC 12 with optimisation reports -Wrestrict inside std::string (the copy in
// char_traits.h that _M_replace makes) at some places where a one-character
// literal is assigned to a string or put in front of one: it fears that source
// and target overlap, which they never do (GCC bug 105329). These two bracket
// one such line and silence that one warning there, for GCC alone (clang has
// no -Wrestrict).
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define RVQ_RESTRICT_WARNING_OFF \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define RVQ_RESTRICT_WARNING_ON _Pragma("GCC diagnostic pop")
#else
#define RVQ_RESTRICT_WARNING_OFF
#define RVQ_RESTRICT_WARNING_ON
#endif
