// Software double-precision math functions that give the same bits on every
// machine and compiler: the classic freely distributable algorithms with
// their argument reductions and polynomial kernels, never the platform's
// math library. Every Lua math function and the power operator use these.
#pragma once

namespace rw_lua::fdlibm {

double sin(double x);
double cos(double x);
double tan(double x);
double asin(double x);
double acos(double x);
double atan(double x);
double atan2(double y, double x);
double exp(double x);
double log(double x);
double log2(double x);
double log10(double x);
double pow(double x, double y);

}  // namespace rw_lua::fdlibm
