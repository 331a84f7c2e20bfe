// The program's extended-precision floating type, shared by every unit that computes with angles and dates.
#pragma once

namespace stelo {
using Extended = long double;
} // namespace stelo
