// Inside common/ only: the hook every tavrin::net call runs first.
#pragma once

namespace tavrin::net {

void check(const char* what);

}  // namespace tavrin::net
