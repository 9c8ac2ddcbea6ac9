// Sound synthesis of the content tool: instruments rendered into mono float
// buffers, and the WAV and Ogg Vorbis files made from them. Everything is
// computed from the arguments (noise comes from a seeded generator), so the
// same build makes the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace q2content {

// Every sound of the tree is mono at this rate: small files, and the game
// converts any rate to the device format.
constexpr int kSampleRate = 22050;

using Samples = std::vector<float>;

// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz).
double NoteFrequency(int midi);

// Instruments. `seconds` is the whole length of the rendered sound,
// including its decay; velocity 0..1.
Samples RenderPiano(int midi, double seconds, double velocity);  // FM electric piano
Samples RenderBell(int midi, double seconds, double velocity);   // bright FM bell
Samples RenderPluck(int midi, double seconds, double velocity);  // plucked string
Samples RenderBass(int midi, double seconds, double velocity);
Samples RenderPad(const std::vector<int>& chord, double seconds, double velocity);
Samples RenderKick(double velocity);
Samples RenderSnare(double velocity);
Samples RenderHat(double velocity, bool open);
Samples RenderCrash(double velocity);
Samples RenderClap(double velocity);

// Adds `part` into `mix` starting at sample `offset`, scaled by `gain`
// (the mix grows as needed).
void MixInto(Samples* mix, const Samples& part, size_t offset, double gain = 1.0);
// Scales `samples` so that the largest magnitude is `peak`.
void Normalise(Samples* samples, double peak);
// Short fades at both ends so that cut sounds do not click.
void FadeEdges(Samples* samples, double fade_in_seconds, double fade_out_seconds);

// A RIFF WAVE file: 16-bit PCM, mono, kSampleRate.
std::string EncodeWav(const Samples& samples);
// An Ogg Vorbis file (mono, kSampleRate, VBR at `quality` -0.1..1); empty on
// failure.
std::string EncodeOgg(const Samples& samples, float quality = 0.1f);

}  // namespace q2content
