// Measurements of the software mixer's output for visual effects: the peak
// and average level of an output channel's current block, and the strength
// of a frequency band of that block through a fast Fourier transform. They
// read the mixer's blocks, so they only give values while it runs.
#pragma once

// Peak and average absolute value (each at most 1.0) of the channel's
// current block; either output may be null. 0 without mix buffers.
void getSfxChannelLevel(int channel, float* peak, float* average);
// The strength of the loHz..hiHz band of the channel's current block; 0
// without mix buffers or when the band lies outside the spectrum.
float getSfxChannelSpectrum(int channel, float loHz, float hiHz);
// The forward discrete Fourier transform of count complex values into
// outReal and outImag; the imaginary parts come as whole numbers (imag null:
// all 0). A count that is not a power of two is rounded up to one (the input
// padded with zeros); the first count values of that spectrum are given.
void fftComplex(const float* real, const int* imag, float* outReal, float* outImag, int count);
// The same on count real values.
void fftReal(const float* input, int count, float* outReal, float* outImag);
