// The occasions' pictures: a background and six photos each.
#include <algorithm>
#include <cmath>  // sqrt, floor and fabs only: see occasions.h on determinism

#include "greeting/greeting_rules.h"  // the pictures' sizes
#include "greeting/occasions/occasions.h"
#include "greeting/occasions/painting.h"

Picture OccasionBackground(int occasion) {
    if (occasion <= kOccasionBirthday || occasion >= kOccasionCount) return DefaultBackground();
    Picture picture = NewPicture(kBackgroundWidth, kBackgroundHeight);
    Canvas canvas{&picture, 1.0};
    VerticalGradient(canvas, {{0, {double(occasion) * 20, 10, 40}}, {1, {5, 5, 10}}});
    return picture;
}

Picture OccasionPhoto(int occasion, int slot) {
    if (occasion <= kOccasionBirthday || occasion >= kOccasionCount) return DefaultPhoto(slot);
    Picture picture = NewPicture(kPhotoSize, kPhotoSize);
    Canvas canvas{&picture, double(kPhotoSlotDrawnHeight[slot]) / double(kPhotoSize)};
    VerticalGradient(canvas, {{0, {double(occasion) * 20, double(slot) * 30, 40}}, {1, {5, 5, 10}}});
    return picture;
}
