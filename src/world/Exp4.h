// The exponential of floats four at a time, each exactly what std::exp gives for it.
#pragma once

namespace rc::world {

// out[i] = std::exp(in[i]) to the bit for i < 4 * groups, for every float (NaN, infinities and
// subnormal results included). On a processor with fused multiply-add and AVX2, where the C
// library's expf takes its fused variant, that variant is worked out for four values at once in
// vector instructions: its arithmetic step by step, the same table and cubic, so the same
// roundings. Anywhere else, or should the library disagree on any of a spread of probe values,
// each value is handed to std::exp.
void Exp4(const float* in, float* out, int groups);

// Whether Exp4 takes the vector path on this machine.
bool Exp4Vectorised();

}  // namespace rc::world
