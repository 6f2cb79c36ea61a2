// The sounds the program plays, by file name, and their mix (mixer.cpp).
// A backend with an audio device calls PlaySoundFile and StopSoundFile
// for the MCI commands and MixSounds from its device's callback.
#pragma once

#include <cstddef>
#include <cstdint>

namespace layer {

// Where a sound not found under its own name is looked for next (the
// installed game's data folder); empty for nowhere.
void SetSoundFolder(const char* folder);

// Starts the sound of the file on a voice of its own, at once if the file
// has been read, else as soon as it has been (off this thread); a file that
// cannot be played is silent and said so once on standard error.
void PlaySoundFile(const char* name);
// Silences every voice playing the file, and a play still waiting for it.
void StopSoundFile(const char* name);

// The audio thread: `count` interleaved 16-bit stereo samples at 44.1 kHz,
// the sum of every voice, clipped.
void MixSounds(int16_t* out, size_t count);

// Whether nothing plays and no play waits for its file: the device may
// rest.
bool SoundsQuiet();

// Back to no sounds and no voices (the headless backend's Install, and the
// end of the program's audio).
void ResetSounds();

// For tests: waits until no file is being read, at most timeoutMs; false
// if one still is. And the bytes of samples every sound holds.
bool WaitForSoundLoads(int timeoutMs);
size_t SoundBytesHeld();

}  // namespace layer
