#pragma once
// The moment "now" for the order rules, handed in so that tests can fix it.
#include "Rtl.DateTime.h"

#include <functional>

using TRelogio = std::function<TDateTime()>;

inline TRelogio RelogioDoSistema() { return [] { return Rtl::Now(); }; }
