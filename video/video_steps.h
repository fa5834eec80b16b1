// The steps of making a greeting video, shared by the files of
// video/ only (the public calls are in video.h): the sound
// (sound.cpp), the encoder process (encoder.cpp) and the frames drawn into it
// (frames.cpp); video.cpp runs them in that order between its temporary files.
#pragma once

#include <signal.h>     // sig_atomic_t
#include <sys/types.h>  // pid_t

#include <string>

#include "video/video.h"
#include "video/video_internal.h"

// Set by the signal handler while a video is made (video.cpp); every step
// stops when it turns 1.
extern volatile sig_atomic_t videoInterrupted;

// The text of an errno value.
std::string VideoReason(int error);
// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path);

// Renders the tune into a 16-bit stereo WAV file at kVideoSoundRate, the way
// `wobix-xm render` takes the ring, and fades the last part out in place;
// fills summary's sound length and noEndFound.
bool RenderSound(const VideoRequest& request, const std::string& wavPath, VideoSummary* summary, std::string* error);

// Starts the encoder reading raw RGB frames from a pipe (*pipeFd) and the
// sound from the WAV file, writing the MP4 to mp4Path; its messages go to logFd.
bool StartEncoder(const VideoRequest& request, const std::string& wavPath, const std::string& mp4Path, int logFd,
                  pid_t* child, int* pipeFd, std::string* error);
// Waits for the encoder; false with its last message when it failed (a
// reason already in *error comes first).
bool FinishEncoder(pid_t child, int logFd, std::string* error);
// What the frame loop says when the encoder stopped reading its pictures.
std::string EncoderStoppedReading();

// Draws every picture and writes it to the encoder's pipe.
bool EncodeFrames(const VideoRequest& request, const VideoSummary& summary, int pipeFd, std::string* error);
