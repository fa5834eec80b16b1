// video/video_internal.h: for video/'s own files and its tests, not for the layers above.
#pragma once

#include <cstdint>
#include <string>

#include "video/video.h"

struct VideoSummary {
    int64_t frames;       // pictures
    int64_t soundFrames;  // at kVideoSoundRate
    double seconds;       // the sound's length
    uint64_t bytes;       // the file's size
    bool noEndFound;      // the song never ended: the longest natural length was used
};

// Before any work: the options fit together and the output may be written
// (not an existing file without force, not a folder). False with one line.
bool CheckVideoRequest(const VideoRequest& request, std::string* error);
// Makes the video. False with one line in *error; nothing is then left
// under the output name or beside it.
bool MakeVideo(const VideoRequest& request, VideoSummary* summary, std::string* error);
// "wrote FILE: 60.0 s, 1800 frames at 30 fps, 800 x 600, 9.4 MB"
std::string VideoSummaryLine(const VideoRequest& request, const VideoSummary& summary);
